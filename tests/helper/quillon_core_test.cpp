/*
 * Tests the plain helpers of the quillon library: CRC16 checksums over a byte range, little-endian
 * reads and writes of integers and floats at any offset, and shifts whose count wraps modulo 32.
 * The last test runs nm on the built libquillon.so. It checks that every exported name outside the
 * Sio serial functions is in the library's table of names.
 */
#include "helper/quillon.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

// Views a C string as the byte pointer the checksum functions take. Each call passes its own
// length, so the terminating zero never counts.
const uint8_t* bytes(const char* s) {
    return reinterpret_cast<const uint8_t*>(s);
}

TEST(QuillonChecksum, knownValuesAndRanges) {
    EXPECT_EQ(auxCRC16(bytes("123456789"), 0, 9), 0x29B1);
    // A carriage return is left out by the skipCR variant only.
    const char withCr[] = {'a', 13, 'b', 'c'};
    EXPECT_EQ(auxCRC16skipCR(bytes(withCr), 0, 4), auxCRC16(bytes("abc"), 0, 3));
    EXPECT_NE(auxCRC16(bytes(withCr), 0, 4), auxCRC16(bytes("abc"), 0, 3));
    // An empty or negative length gives 65535 from both variants.
    for (int len : {0, -5}) {
        EXPECT_EQ(auxCRC16(bytes("abc"), 0, len), 65535);
        EXPECT_EQ(auxCRC16skipCR(bytes("abc"), 0, len), 65535);
    }
    // Only bytes start .. start+length-1 count.
    EXPECT_EQ(auxCRC16(bytes("xyz123456789qq"), 3, 9), 0x29B1);
    // The carriage returns lie outside start 3 and length 9, so skipCR sees the same nine digits
    // and gives the same value.
    EXPECT_EQ(auxCRC16skipCR(bytes("\r\r\r123456789\r"), 3, 9), 0x29B1);
}

// Values are little-endian. 0xFF 0xFF reads as -1 signed and 65535 unsigned, and bytes 05 00 00 00
// taken from offset 1 read as 5.
TEST(QuillonBuffers, getAndSetLittleEndianAtAnyOffset) {
    const uint8_t ff[] = {0xFF, 0xFF};
    EXPECT_EQ(auxGetInt16(ff, 0), -1);
    EXPECT_EQ(auxGetUnsignedInt16(ff, 0), 65535);
    const uint8_t five[] = {0x00, 0x05, 0x00, 0x00, 0x00};
    EXPECT_EQ(auxGetInt32(five, 1), 5);
    const uint8_t minus[] = {0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(auxGetInt32(minus, 0), -2);
    EXPECT_EQ(auxGetUnsignedInt32(minus, 0), 0xFFFFFFFEu);

    std::array<uint8_t, 12> buf{};
    // The setter returns the buffer it was given and writes only the four bytes at the offset.
    // 1.0f lands as 00 00 80 3F, its IEEE-754 bits in little-endian order, and the bytes on each
    // side stay 0.
    EXPECT_EQ(auxSetFloat32(buf.data(), 2, 1.0f), buf.data());
    EXPECT_EQ((std::array<uint8_t, 4>{buf[2], buf[3], buf[4], buf[5]}),
              (std::array<uint8_t, 4>{0, 0, 0x80, 0x3F}));
    EXPECT_EQ(buf[1], 0);
    EXPECT_EQ(buf[6], 0);
    EXPECT_FLOAT_EQ(auxGetFloat32(buf.data(), 2), 1.0f);

    auxSetFloat64(buf.data(), 3, -2.5);
    EXPECT_DOUBLE_EQ(auxGetFloat64(buf.data(), 3), -2.5);
    // A value wider than 16 bits keeps only its low 16 bits, so 0x12345 is stored as 0x2345.
    auxSetInt16(buf.data(), 1, 0x12345);
    EXPECT_EQ(auxGetUnsignedInt16(buf.data(), 1), 0x2345);
    auxSetUnsignedInt32(buf.data(), 5, 0xDEADBEEFu);
    EXPECT_EQ(auxGetUnsignedInt32(buf.data(), 5), 0xDEADBEEFu);

    // A null buffer makes the setters return null.
    EXPECT_EQ(auxSetInt32(nullptr, 0, 5), nullptr);
    EXPECT_EQ(auxSetFloat64(nullptr, 0, 1.0), nullptr);
}

// Only the low five bits of the count matter: 33 acts as 1, 32 as 0 and -1 as 31. The right shift
// keeps the sign, so -8 by 1 is -4 and -1 stays -1. 256 by 31 is 0, and 3 shifted left by 31 keeps
// only its low bit, giving INT32_MIN.
TEST(QuillonShifts, countIsTakenModulo32) {
    struct Case {
        int32_t (*fn)(int32_t, int32_t);
        int32_t value, count, expected;
    };
    const Case cases[] = {
        {auxRshift, -8, 1, -4},        {auxRshift, -8, 33, -4},       {auxRshift, -1, 5, -1},
        {auxRshift, 256, -1, 0},       {auxLshift, 1, 32, 1},         {auxLshift, 1, 31, INT32_MIN},
        {auxLshift, 3, 31, INT32_MIN}, {auxLshift, 1, -1, INT32_MIN}, {auxRshift, 0x40000000, 30, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fn(c.value, c.count), c.expected) << c.value << " by " << c.count;
}

// The library's boundary is exactly its table of names (plus the serial functions).
TEST(QuillonExports, onlyTheTableIsExported) {
    // nm lists the dynamic symbols that the library in the MIRELON_BIN_DIR folder defines.
    const std::string cmd = "nm -D --defined-only " + std::string(MIRELON_BIN_DIR) + "/libquillon.so";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::set<std::string> exported;
    char line[512];
    while (fgets(line, sizeof line, p)) {
        char type = 0;
        char name[400] = {};
        // Each line holds an address, a type letter and a name; the address is skipped. Only code
        // (T), weak (W) and initialized data (D) symbols count as exports.
        if (sscanf(line, "%*s %c %399s", &type, name) == 2 && (type == 'T' || type == 'W' || type == 'D'))
            exported.insert(name);
    }
    pclose(p);
    const std::set<std::string> table = {
        "auxCRC16",
        "auxCRC16skipCR",
        "auxGetInt32",
        "auxGetUnsignedInt32",
        "auxGetInt16",
        "auxGetUnsignedInt16",
        "auxGetFloat32",
        "auxGetFloat64",
        "auxSetInt32",
        "auxSetUnsignedInt32",
        "auxSetInt16",
        "auxSetUnsignedInt16",
        "auxSetFloat32",
        "auxSetFloat64",
        "auxRshift",
        "auxLshift",
        "auxGetRelativeRadiation",
        "auxGetKV",
        "auxGetmAs",
        "auxBinSample2Double",
    };
    // The serial functions, all named from Sio, are set aside before the table check.
    std::set<std::string> ownNames;
    for (const std::string& n : exported)
        if (n.rfind("Sio", 0) != 0) ownNames.insert(n);
    // The analysis exports arrive with the analyses; everything exported must be in the table.
    for (const std::string& n : ownNames)
        EXPECT_TRUE(table.count(n)) << "unexpected export " << n;
    // Only these six must exist, since the analysis entries of the table may not be exported yet.
    for (const char* n :
         {"auxCRC16", "auxCRC16skipCR", "auxGetFloat32", "auxRshift", "auxLshift", "auxSetFloat64"})
        EXPECT_TRUE(exported.count(n)) << "missing export " << n;
}

} // namespace
