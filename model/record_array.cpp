/*
 * Decodes the two steps the older layouts share: a GainRatio text split on ';' into the exposure's
 * GainRatios, and each DataArray element handed whole to a new clsVector that joins the exposure.
 */
#include "model/record_array.h"

#include "model/exposure.h"
#include "model/utils.h"
#include "model/vector.h"
#include "platform/numbers.h"

#include <memory>
#include <vector>

void readGainRatios(clsExposure& e, std::string_view gainRatio) {
    const std::vector<std::string_view> parts = SplitText(gainRatio, ';');
    // Any count but four returns here, so every ratio, GainRatios(4) included, stays as it stood.
    if (parts.size() != 4) return;
    for (size_t i = 0; i < 4; ++i) {
        const std::string part = FixDecimalSeparator(parts[i]);
        if (vb::IsNumeric(part)) e.GainRatios[i] = vb::CDbl(part);
    }
    e.GainRatios[4] = 1.0;
}

void decodeArrayElements(clsExposure& e, std::string_view text) {
    static constexpr std::string_view kEnd = "</DataArray>";
    size_t pos = 0;
    for (;;) {
        const size_t p = text.find("<DataArray", pos);
        if (p == std::string_view::npos) return;
        const size_t q = text.find(kEnd, p);
        if (q == std::string_view::npos) return; // no end tag after this start, so none after a later one
        const size_t end = q + kEnd.size();
        auto vec = std::make_shared<clsVector>();
        vec->Exposure = &e;
        vec->Parse(text.substr(p, end - p));
        e.AddVector(std::move(vec));
        // Searching resumes after this end tag, so element spans never overlap.
        pos = end;
    }
}
