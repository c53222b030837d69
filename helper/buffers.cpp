/*
 * Reads and writes fixed-size values at any byte offset of a caller's buffer through one load and
 * one store template, and supplies 32-bit shifts whose count is cut to five bits. The getters take
 * the buffer as given, while the setters pass their buffer back to the caller unchanged.
 */
#define QUILLON_BUILD
#include "helper/quillon.h"

#include <cstring>

namespace {

// memcpy keeps unaligned access defined; the host is little-endian like the records.
template <typename T> T load(const void* buffer, int32_t offset) {
    T v;
    std::memcpy(&v, static_cast<const unsigned char*>(buffer) + offset, sizeof v);
    return v;
}

// The buffer pointer is handed back unchanged so that each setter can return it directly.
template <typename T> void* store(void* buffer, int32_t offset, T value) {
    if (buffer) std::memcpy(static_cast<unsigned char*>(buffer) + offset, &value, sizeof value);
    return buffer;
}

} // namespace

extern "C" {

int32_t auxGetInt32(const void* buffer, int32_t offset) {
    return load<int32_t>(buffer, offset);
}
uint32_t auxGetUnsignedInt32(const void* buffer, int32_t offset) {
    return load<uint32_t>(buffer, offset);
}
int16_t auxGetInt16(const void* buffer, int32_t offset) {
    return load<int16_t>(buffer, offset);
}
uint16_t auxGetUnsignedInt16(const void* buffer, int32_t offset) {
    return load<uint16_t>(buffer, offset);
}
float auxGetFloat32(const void* buffer, int32_t offset) {
    return load<float>(buffer, offset);
}
double auxGetFloat64(const void* buffer, int32_t offset) {
    return load<double>(buffer, offset);
}

void* auxSetInt32(void* buffer, int32_t offset, int32_t value) {
    return store(buffer, offset, value);
}
void* auxSetUnsignedInt32(void* buffer, int32_t offset, uint32_t value) {
    return store(buffer, offset, value);
}
// Only the low 16 bits are stored, so 70000 (0x11170) stores 0x1170 and -1 stores 0xFFFF.
void* auxSetInt16(void* buffer, int32_t offset, int32_t value) {
    return store(buffer, offset, static_cast<uint16_t>(value & 0xFFFF));
}
// The signed and unsigned 16-bit setters write the same two bytes for any value.
void* auxSetUnsignedInt16(void* buffer, int32_t offset, int32_t value) {
    return auxSetInt16(buffer, offset, value);
}
void* auxSetFloat32(void* buffer, int32_t offset, float value) {
    return store(buffer, offset, value);
}
void* auxSetFloat64(void* buffer, int32_t offset, double value) {
    return store(buffer, offset, value);
}

// Shifts work on the unsigned bits so that no count is undefined behaviour.
int32_t auxRshift(int32_t value, int32_t count) {
    // A count of 33 shifts by 1, and a count of -1 shifts by 31.
    const unsigned n = static_cast<unsigned>(count) & 31u;
    return value >> n; // arithmetic on this compiler (C++20 defines it)
}

int32_t auxLshift(int32_t value, int32_t count) {
    const unsigned n = static_cast<unsigned>(count) & 31u;
    // Shifting the unsigned bits lets set bits leave the top, so 0x40000000 shifted by 1 gives
    // INT32_MIN.
    return static_cast<int32_t>(static_cast<uint32_t>(value) << n);
}

} // extern "C"
