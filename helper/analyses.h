// The record analyses behind the library's analysis exports. Each returns a sample count or a
// negative code and writes nothing to out when it returns a code.
#pragma once

#include <cstdint>

namespace quillon_impl {

int32_t RelativeRadiationFromRecord(double* out, int32_t count, const char* record);
int32_t MAsFromRecord(double* out, int32_t count, const char* record);
int32_t KVFromRecord(double* out, int32_t count, const char* record);
int32_t BinSamplesToDouble(const uint16_t* words, const double* gains, double* out, int32_t count);

} // namespace quillon_impl
