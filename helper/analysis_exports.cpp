#define QUILLON_BUILD
#include "helper/quillon.h"

#include "helper/analyses.h"
#include "helper/record_analysis.h"

// The analysis exports pass their arguments straight on. Nothing may escape across the C
// boundary: memory that cannot be had ends the analysis with the general failure code, before
// anything is written.

extern "C" {

int32_t auxGetRelativeRadiation(double* out, int32_t count, const char* record) {
    try {
        return quillon_impl::RelativeRadiationFromRecord(out, count, record);
    } catch (...) {
        return quillon_impl::kBadInput;
    }
}

int32_t auxGetKV(double* out, int32_t count, const char* record) {
    try {
        return quillon_impl::KVFromRecord(out, count, record);
    } catch (...) {
        return quillon_impl::kBadInput;
    }
}

int32_t auxGetmAs(double* out, int32_t count, const char* record) {
    try {
        return quillon_impl::MAsFromRecord(out, count, record);
    } catch (...) {
        return quillon_impl::kBadInput;
    }
}

int32_t auxBinSample2Double(const uint16_t* words, const double* gains, double* out, int32_t count) {
    return quillon_impl::BinSamplesToDouble(words, gains, out, count);
}

} // extern "C"
