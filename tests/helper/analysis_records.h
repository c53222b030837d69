// Small exposure records written by hand for the library's analyses.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace analysis_records {

// What the tests put into an output before a call, to see whether the call wrote it.
constexpr double kUntouched = -12345.0;

// A sample word: magnitude in bits 0-10, sign in bit 11, gain index in bits 12-15.
inline uint16_t word(int magnitude, int gainIndex, bool negative = false) {
    return static_cast<uint16_t>((gainIndex << 12) | (negative ? 0x800 : 0) | magnitude);
}

inline std::string hexWords(const std::vector<uint16_t>& words) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (uint16_t w : words)
        for (int shift = 12; shift >= 0; shift -= 4)
            s += digits[(w >> shift) & 0xF];
    return s;
}

struct Record {
    std::optional<std::string> format = "1.0";
    std::optional<std::string> firmware = "4.10";
    std::optional<std::string> sensor = "R/F high";
    std::optional<std::string> generator = "AMX4P";
    std::optional<std::string> anodeFilter;
    std::optional<std::string> gainRatio = "1;2;4;8";
    std::optional<std::string> hvl;
    std::optional<std::string> s;    // DataArray of Type "S"
    std::string factors;             // attributes of kVpCalibrationFactors, e.g. R"(n="1" u="1")"
    std::optional<std::string> mAsA; // the a factor of mAsCalibrationFactors
    std::vector<std::pair<int, std::vector<uint16_t>>> channels; // channel number, samples

    std::string text() const {
        auto attr = [](const char* name, const std::optional<std::string>& v) {
            return v ? std::string(" ") + name + "=\"" + *v + "\"" : std::string();
        };
        std::string r = "<Tavo" + attr("TavoFormat", format) + attr("TavoFirmwareVersion", firmware) +
                        attr("Sensor", sensor) + attr("GeneratorType", generator) +
                        attr("AnodeFilter", anodeFilter) + ">\r\n";
        r += "<Settings" + attr("GainRatio", gainRatio) + " Delay=\"1\"/>\r\n";
        if (!factors.empty()) r += "<kVpCalibrationFactors " + factors + "/>\r\n";
        if (mAsA) r += "<mAsCalibrationFactors" + attr("a", mAsA) + " b=\"7\"/>\r\n";
        if (hvl) r += "<Value Type=\"HVL\" Unit=\"mmAl\">" + *hvl + "</Value>\r\n";
        if (s) r += "<DataArray Type=\"S\" Size=\"4\">" + *s + "</DataArray>\r\n";
        for (const auto& [number, samples] : channels)
            r += "<DataArray Type=\"Tavo_WaveformData_Channel" + std::to_string(number) + "\" Size=\"" +
                 std::to_string(samples.size()) + "\" Format=\"Hex\">" + hexWords(samples) +
                 "</DataArray>\r\n";
        return r + "</Tavo>\r\n";
    }
};

inline std::vector<uint16_t> repeat(uint16_t w, int n) {
    return std::vector<uint16_t>(n, w);
}

} // namespace analysis_records
