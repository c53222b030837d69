/*
 * Checks the frame layer against literal byte tables: the command builders, the checksum, the
 * receive-side sum check and parsers, and the 32-bit shift and byte helpers. Each builder yields a
 * FrameBytes holding LEN ADDR CLASS CODE data CHK, indexed from 1, and wireBytes puts STX in front
 * of that for the line. Results of every kind are widened to vectors of int64, so bytes, counts
 * and signed ids compare in one table and each row names itself on failure. Receive-side cases use
 * a full 256-element buffer, so the parsers are also checked against the zeros left behind a
 * frame.
 */
#include "link/core/commands.h"
#include "link/core/frames.h"
#include "link/core/shift32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using namespace TavoTRX;

namespace {

using Values = std::vector<int64_t>;

// Widens the 1-based elements to int64 so they compare directly with the table's literals.
Values bytesOf(const FrameBytes& b) {
    return Values(b.values().begin(), b.values().end());
}

Values wireOf(const FrameBytes& b) {
    const std::vector<uint8_t> w = wireBytes(b);
    return Values(w.begin(), w.end());
}

// A receive frame buffer (256 elements, zeros behind the frame) holding the given bytes.
FrameBytes rxBuffer(std::initializer_list<uint8_t> frame) {
    // Filling starts at element 1 because FrameBytes is indexed from 1 and element 0 throws.
    FrameBytes rx(ReceiveBufferSize);
    int32_t i = 1;
    for (uint8_t b : frame)
        rx(i++) = b;
    return rx;
}

// ParseLongList's result followed by the list it produced.
Values listOf(const FrameBytes& rx) {
    // The sevens show whether ParseLongList resets the list: the rows expect only the parsed ids,
    // or a single -1 when no whole id is read.
    SensorIdList list{7, 7, 7}; // must be replaced in every case
    const int32_t n = ParseLongList(list, rx);
    Values out{n};
    out.insert(out.end(), list.values().begin(), list.values().end());
    return out;
}

Values checksumOf(std::initializer_list<uint8_t> init) {
    FrameBytes b(init);
    // FrameChecksum both returns the sum and writes it into the last element, so the row holds the
    // return value first and then the array as the call left it.
    const uint8_t r = FrameChecksum(b);
    Values out{r};
    out.insert(out.end(), b.values().begin(), b.values().end());
    return out;
}

struct Row {
    std::string what;
    Values got;
    Values want;
};

ConfigBytes configOf(uint8_t first, uint8_t last) {
    // Value-initialised so every byte between the first and the last stays zero; the
    // FrameSetConfig row expects these 13 bytes followed by two zero bytes.
    ConfigBytes c{};
    c.front() = first;
    c.back() = last;
    return c;
}

} // namespace

TEST(Frames, everyBuilderParserChecksumAndShiftGivesItsExactBytes) {
    // Checksums in these rows are the low byte of LEN through the last data byte, e.g.
    // FrameGetConfig 0x03+0x07+0x10+0x6A = 0x84 and FrameSetModeBits(9) 0x07+0x07+0x10+0x2B+0x09 =
    // 0x52. FrameSetModeBits writes its value least significant byte first while FrameSelectSensor
    // writes most significant first. ParseLongList reads (LEN-3)/4 whole ids from element 5, so
    // LEN 11 gives two, LEN 9 one and LEN 5 none.
    const std::vector<Row> table = {
        // Builders: the buffer without STX (LEN ADDR CLASS CODE data CHK).
        {"FrameGetConfig", bytesOf(FrameGetConfig()), {0x03, 0x07, 0x10, 0x6A, 0x84}},
        {"FrameGetModeBits", bytesOf(FrameGetModeBits()), {0x03, 0x07, 0x10, 0x6B, 0x85}},
        {"FrameGetDoseUnit", bytesOf(FrameGetDoseUnit()), {0x03, 0x07, 0x10, 0x6C, 0x86}},
        {"FrameGetSensorList", bytesOf(FrameGetSensorList()), {0x03, 0x07, 0x10, 0x6D, 0x87}},
        {"FrameGetSensor", bytesOf(FrameGetSensor()), {0x03, 0x07, 0x11, 0x6D, 0x88}},
        {"FrameSetModeBits(9)", bytesOf(FrameSetModeBits(9)), {0x07, 0x07, 0x10, 0x2B, 0x09, 0, 0, 0, 0x52}},
        {"FrameSetModeBits(-2) least significant first",
         bytesOf(FrameSetModeBits(-2)),
         {0x07, 0x07, 0x10, 0x2B, 0xFE, 0xFF, 0xFF, 0xFF, 0x44}},
        {"FrameSelectSensor(0x0001FF00)",
         bytesOf(FrameSelectSensor(0x0001FF00)),
         {0x07, 0x07, 0x11, 0x2D, 0x00, 0x01, 0xFF, 0x00, 0x4C}},
        {"FrameSelectSensor(0x00FF0000) selects none",
         bytesOf(FrameSelectSensor(0x00FF0000)),
         {0x07, 0x07, 0x11, 0x2D, 0x00, 0xFF, 0x00, 0x00, 0x4B}},
        {"FrameSelectSensor(-1) high bit set",
         bytesOf(FrameSelectSensor(-1)),
         {0x07, 0x07, 0x11, 0x2D, 0xFF, 0xFF, 0xFF, 0xFF, 0x48}},
        {"FrameSetConfig(zeros)",
         bytesOf(FrameSetConfig(ConfigBytes{})),
         {0x12, 0x07, 0x10, 0x2A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x53}},
        {"FrameSetConfig(record bytes 1 and 13 set, two zero bytes behind)",
         bytesOf(FrameSetConfig(configOf(0x01, 0x0D))),
         {0x12, 0x07, 0x10, 0x2A, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0D, 0, 0, 0x61}},
        {"wireBytes puts STX in front", wireOf(FrameGetConfig()), {0x02, 0x03, 0x07, 0x10, 0x6A, 0x84}},

        // FrameChecksum: result, then the array it filled.
        {"FrameChecksum sums all but the last, mod 256",
         checksumOf({0x04, 0x07, 0x10, 0xEB, 0xFF, 0x55}),
         {0x05, 0x04, 0x07, 0x10, 0xEB, 0xFF, 0x05}},
        {"FrameChecksum of three elements", checksumOf({0x01, 0x02, 0x99}), {0x03, 0x01, 0x02, 0x03}},
        {"FrameChecksum of two elements zeroes the last", checksumOf({0x05, 0x99}), {0x00, 0x05, 0x00}},
        {"FrameChecksum of one element zeroes it", checksumOf({0x99}), {0x00, 0x00}},

        // ParseLong: elements 5-8, most significant first.
        {"ParseLong FF FF FF FE",
         {ParseLong(rxBuffer({0x07, 0x07, 0x11, 0xED, 0xFF, 0xFF, 0xFF, 0xFE}))},
         {-2}},
        {"ParseLong of a sensor answer",
         {ParseLong(rxBuffer({0x07, 0x07, 0x11, 0xED, 0x02, 0x04, 0xFF, 0x00, 0x00}))},
         {0x0204FF00}},
        {"ParseLong of seven elements", {ParseLong(FrameBytes{7, 7, 0x11, 0xED, 1, 2, 3})}, {0}},
        {"ParseLong of a cleared buffer", {ParseLong(FrameBytes(ReceiveBufferSize))}, {0}},

        // ParseLongList: count, then the list.
        {"ParseLongList LEN 11, two ids",
         listOf(rxBuffer({0x0B, 0x07, 0x10, 0xED, 0x00, 0x01, 0xFF, 0x00, 0x02, 0x04, 0xFF, 0x00, 0x0F})),
         {2, 0x0001FF00, 0x0204FF00}},
        {"ParseLongList LEN 3, no id", listOf(rxBuffer({0x03, 0x07, 0x10, 0xED, 0xFD})), {0, -1}},
        {"ParseLongList LEN 5, half an id",
         listOf(rxBuffer({0x05, 0x07, 0x10, 0xED, 0x01, 0x02, 0x00})),
         {0, -1}},
        {"ParseLongList LEN 9 reads one whole id, not the checksum as a second",
         listOf(rxBuffer({0x09, 0x07, 0x10, 0xED, 0x00, 0x01, 0xFF, 0x00, 0x0A, 0x0B, 0xAA, 0x77, 0x66})),
         {1, 0x0001FF00}},
        {"ParseLongList LEN 0", listOf(rxBuffer({0x00})), {0, -1}},
        {"ParseLongList of an empty array", listOf(FrameBytes{}), {0, -1}},
        {"ParseLongList LEN claims more ids than the array holds",
         listOf(FrameBytes{0x0B, 0x07, 0x10, 0xED, 0x00, 0x01, 0xFF, 0x00, 0x02}),
         {0, -1}},
        {"ParseLongList id with the high bit set",
         listOf(rxBuffer({0x07, 0x07, 0x10, 0xED, 0x80, 0x00, 0x00, 0x01})),
         {1, INT32_MIN + 1}},

        // Shifts on the 32-bit pattern.
        {"ShiftRight32(-1, 8)", {ShiftRight32(-1, 8)}, {0x00FFFFFF}},
        {"ShiftRight32(INT32_MIN, 31)", {ShiftRight32(INT32_MIN, 31)}, {1}},
        {"ShiftRight32(v, 0) and (v, -3) keep v", {ShiftRight32(-5, 0), ShiftRight32(-5, -3)}, {-5, -5}},
        {"ShiftRight32(v, 32) is 0", {ShiftRight32(-1, 32)}, {0}},
        {"ShiftLeft32(0x01000000, 8)", {ShiftLeft32(0x01000000, 8)}, {0}},
        {"ShiftLeft32(0x00800000, 8)", {ShiftLeft32(0x00800000, 8)}, {INT32_MIN}},
        {"ShiftLeft32(0x12345678, 4)", {ShiftLeft32(0x12345678, 4)}, {0x23456780}},
        {"ShiftLeft32(v, 0) and (v, 32)", {ShiftLeft32(7, 0), ShiftLeft32(7, 32)}, {7, 0}},
        {"Pow2 0, 30, 31, 32, -1",
         {Pow2(0), Pow2(30), Pow2(31), Pow2(32), Pow2(-1)},
         {1, 0x40000000, INT32_MIN, 0, 0}},
        {"BytesToLong",
         {BytesToLong(0x80, 0, 0, 0), BytesToLong(0x01, 0x02, 0x03, 0x04)},
         {INT32_MIN, 0x01020304}},
    };
    // EXPECT rather than ASSERT, so every row is checked and each failing row prints its label.
    for (const Row& row : table)
        EXPECT_EQ(row.got, row.want) << row.what;
}

TEST(Frames, receivedSumChecksLenPlusTwoElements) {
    // Elements 1 to LEN+1 are summed and compared with element LEN+2: 0x04+0x07+0x10+0xEB+0x09 =
    // 0x10F, whose low byte 0x0F matches.
    EXPECT_TRUE(FrameSumIsRight(rxBuffer({0x04, 0x07, 0x10, 0xEB, 0x09, 0x0F})));
    EXPECT_FALSE(FrameSumIsRight(rxBuffer({0x04, 0x07, 0x10, 0xEB, 0x09, 0x10})));
    // The address byte counts in the sum even though nobody looks at it.
    EXPECT_FALSE(FrameSumIsRight(rxBuffer({0x04, 0x08, 0x10, 0xEB, 0x09, 0x0F})));
    // A LEN that reaches past the array is never right.
    EXPECT_FALSE(FrameSumIsRight(FrameBytes{0x05, 0x07, 0x10, 0xEB, 0x09, 0x0F}));
    // LEN 255 needs 257 elements, one more than the 256-element receive buffer holds.
    EXPECT_FALSE(FrameSumIsRight(rxBuffer({0xFF})));
    EXPECT_FALSE(FrameSumIsRight(FrameBytes{}));
    // Every builder's frame passes the receiver's test.
    for (const FrameBytes& b : {FrameGetConfig(), FrameSetModeBits(0x3B), FrameSelectSensor(0x0103FF00),
                                FrameSetConfig(configOf(0xFE, 0xFD))})
        EXPECT_TRUE(FrameSumIsRight(b));
}

TEST(Frames, elementsAreCountedFromOne) {
    FrameBytes b = FrameGetSensor();
    // Count is 5 here, for LEN ADDR CLASS CODE CHK; indexes 0 and Count()+1 both throw.
    EXPECT_EQ(b.Count(), 5);
    EXPECT_EQ(b(1), 0x03);
    EXPECT_EQ(b(5), 0x88);
    EXPECT_THROW(b(0), std::out_of_range);
    EXPECT_THROW(b(6), std::out_of_range);
}
