// Arbitrary bytes as an exposure record for quillon's record analyses. The library's sources are
// compiled in here so that the fuzzer sees their coverage; the exports are called as the C
// boundary offers them.
#include "helper/quillon.h"

#include "helper/analysis_exports.cpp"
#include "helper/bin_samples.cpp"
#include "helper/kv_analysis.cpp"
#include "helper/mas_analysis.cpp"
#include "helper/number_text.cpp"
#include "helper/record_analysis.cpp"
#include "helper/record_reader.cpp"
#include "helper/relative_radiation.cpp"
#include "helper/std_string.cpp"
#include "helper/text_format.cpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kGuard = -7777.0;

using Analysis = int32_t (*)(double*, int32_t, const char*);

void check(Analysis analysis, const std::string& record, int32_t count, bool finiteOnly) {
    std::vector<double> out(static_cast<size_t>(count) + 16, kGuard);
    const int32_t n = analysis(out.data(), count, record.c_str());
    if (n > count) std::abort(); // more samples than the output holds
    const int32_t written = n < 0 ? 0 : n;
    for (size_t i = written; i < out.size(); ++i)
        if (out[i] != kGuard) std::abort(); // wrote beyond its result, or on a failure
    if (finiteOnly)
        for (int32_t i = 0; i < written; ++i)
            if (out[i] != kGuard && !std::isfinite(out[i])) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string record(reinterpret_cast<const char*>(data), size); // c_str() ends at a zero byte
    for (int32_t count : {1, 37, 300}) {
        check(auxGetRelativeRadiation, record, count, true);
        check(auxGetmAs, record, count, true);
        check(auxGetKV, record, count, true);
    }
    return 0;
}
