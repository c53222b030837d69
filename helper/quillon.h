// Public C interface of libquillon.so. Buffers belong to the caller; offsets and lengths are
// signed 32-bit byte counts; multi-byte values are little-endian at any offset.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(QUILLON_BUILD)
#define QUILLON_API __attribute__((visibility("default")))
#else
#define QUILLON_API
#endif

// Record checksum: CRC-16/CCITT-FALSE over buffer[start .. start+length-1]; 65535 for length <= 0.
QUILLON_API int32_t auxCRC16(const uint8_t* buffer, int32_t start, int32_t length);
// The same, with every carriage return (13) left out of the sum.
QUILLON_API int32_t auxCRC16skipCR(const uint8_t* buffer, int32_t start, int32_t length);

QUILLON_API int32_t auxGetInt32(const void* buffer, int32_t offset);
QUILLON_API uint32_t auxGetUnsignedInt32(const void* buffer, int32_t offset);
QUILLON_API int16_t auxGetInt16(const void* buffer, int32_t offset);
QUILLON_API uint16_t auxGetUnsignedInt16(const void* buffer, int32_t offset);
QUILLON_API float auxGetFloat32(const void* buffer, int32_t offset);
QUILLON_API double auxGetFloat64(const void* buffer, int32_t offset);

// Setters store at buffer + offset unless buffer is null; they return buffer either way.
QUILLON_API void* auxSetInt32(void* buffer, int32_t offset, int32_t value);
QUILLON_API void* auxSetUnsignedInt32(void* buffer, int32_t offset, uint32_t value);
QUILLON_API void* auxSetInt16(void* buffer, int32_t offset, int32_t value);
QUILLON_API void* auxSetUnsignedInt16(void* buffer, int32_t offset, int32_t value);
QUILLON_API void* auxSetFloat32(void* buffer, int32_t offset, float value);
QUILLON_API void* auxSetFloat64(void* buffer, int32_t offset, double value);

// Shifts use only the low five bits of count; auxRshift is arithmetic.
QUILLON_API int32_t auxRshift(int32_t value, int32_t count);
QUILLON_API int32_t auxLshift(int32_t value, int32_t count);

// ---- Record analyses ----------------------------------------------------------------------
// Each fills out[0 .. count-1] at most from a zero-terminated exposure record and returns the
// sample count, 0 for count <= 0, or a negative code before anything is written:
// -1 fewer than four gain ratios (auxGetmAs: channel 1 absent), -2 firmware older than 1.24,
// -4 sensor or anode filter not accepted, -5 record format newer than 1.x,
// -100 null pointer or unusable record (version text, HVL, S numbers, channel pair),
// -101 (relative radiation) no channel. Numbers are read with a decimal point in any locale.
QUILLON_API int32_t auxGetRelativeRadiation(double* out, int32_t count, const char* record);
QUILLON_API int32_t auxGetKV(double* out, int32_t count, const char* record);
QUILLON_API int32_t auxGetmAs(double* out, int32_t count, const char* record);
// out[i] = (bits 0-10 of words[i] as 11-bit two's complement) * gains[bits 11-15]; gains holds 32
// entries. Returns 0, or -1 (writing nothing) for a count outside 1..5000 or a null pointer.
QUILLON_API int32_t auxBinSample2Double(const uint16_t* words, const double* gains, double* out,
                                        int32_t count);
// ---- end of record analyses ---------------------------------------------------------------

#ifdef __cplusplus
}
#endif
