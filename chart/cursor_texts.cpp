#include "chart/cursor_texts.h"

#include "model/exposure.h"
#include "platform/numbers.h"

#include <cmath>

namespace {

// A number of the read-outs; a value that is no number reads as 0 rather than failing the drawing.
std::string Format(double v, std::string_view pattern) {
    return vb::Format(std::isfinite(v) ? v : 0.0, pattern);
}

} // namespace

double cursorTime(int32_t row, bool zoomed, int32_t ZoomStart, int32_t LeadRows, double ExpTrigDelay,
                  double ExpkVpDelay) {
    const double rows =
        zoomed ? static_cast<double>(ZoomStart) + row : static_cast<double>(row) - LeadRows + ZoomStart;
    return rows / 9 + (ExpTrigDelay + ExpkVpDelay);
}

std::optional<std::string> cursorReadout(char letter, int32_t sensorCode, const CurveChoice& curves,
                                         double S1, double S2, double t) {
    const std::string head = std::string(1, letter) + ": ";
    const std::string time = Format(t, "0") + "ms";
    switch (sensorCode) {
    case sensor::RfHigh:
    case sensor::RfLow:
    case sensor::Mammography:
        if (curves.radiation && curves.kvp)
            return head + Format(S2, "0.0") + "kV  " + Format(S1, "0.0") + "%  " + time;
        if (curves.radiation && curves.mA)
            return head + Format(S2, "0.0") + "mA  " + Format(S1, "0.0") + "%  " + time;
        if (curves.kvp && curves.mA)
            return head + Format(S2, "0.0") + "kV  " + Format(S1, "0.0") + "mA  " + time;
        // No pair is shown: the curves are flat zeros, nothing to read.
        return std::nullopt;
    case sensor::mAs:
        return head + Format(S1, "0") + "mA  " + time;
    default:
        // No known sensor, or one that only the diagnostic view shows: no read-out of its own.
        return std::nullopt;
    }
}

std::string meanLine(int32_t sensorCode, const WaveMatrix& VectorData, int32_t lo, int32_t hi, bool zoomed,
                     int32_t ZoomStart, int32_t LeadRows) {
    const bool radiationSensor =
        sensorCode == sensor::RfHigh || sensorCode == sensor::RfLow || sensorCode == sensor::Mammography;
    if (!radiationSensor && sensorCode != sensor::mAs) return {};
    const int32_t columns = radiationSensor ? (VectorData.cols() >= 3 ? 3 : 2) : 1;
    // Single-precision sums, rounded after every addition, as the read-out has always shown them.
    float sum[3] = {0, 0, 0};
    const float n = static_cast<float>(hi - lo + 1);
    for (int32_t r = lo; r <= hi; ++r) {
        const int32_t row = zoomed ? ZoomStart + LeadRows + r : r;
        if (row < 1 || row > VectorData.rows()) continue;
        for (int32_t c = 1; c <= columns && c <= VectorData.cols(); ++c)
            sum[c - 1] = sum[c - 1] + static_cast<float>(VectorData.cell(row, c));
    }
    const auto mean = [&](int c) { return static_cast<double>(sum[c - 1] / n); };
    if (sensorCode == sensor::mAs) return " " + Format(mean(1), "0.0") + "mA";
    std::string m = " " + Format(mean(2), "0.0") + "kV  " + Format(mean(1), "0.0") + "%   ";
    if (columns == 3) m += Format(mean(3), "0.0") + "mA  ";
    return m;
}

std::string timeDifference(double tA, double tB) {
    return "dt " + Format(std::abs(tA - tB), "0") + "ms";
}
