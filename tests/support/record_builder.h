// Assembles exposure records for tests and benchmarks: root attributes, elements, line ends and
// the Checksum element (CRC-16/CCITT-FALSE of the bytes from "<Tavo " up to "<Checksum ").
// Header-only so that the benchmarks can use it without the test libraries.
// The fixture files in tests/data are written by tests/data/record_fixtures.py.
#pragma once

#include "model/context.h"
#include "model/exposure.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace recordbuilder {

inline uint16_t crc16(std::string_view bytes, bool skipCR = false) {
    unsigned crc = 0xFFFF;
    for (unsigned char b : bytes) {
        if (skipCR && b == 13) continue;
        crc ^= static_cast<unsigned>(b) << 8;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
    }
    return static_cast<uint16_t>(crc);
}

inline std::string hexOf(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Little-endian single-precision floats as raw bytes.
inline std::string floatBytes(std::initializer_list<float> values) {
    std::string out;
    for (float v : values) {
        unsigned char b[4];
        std::memcpy(b, &v, 4);
        out.append(reinterpret_cast<const char*>(b), 4);
    }
    return out;
}

// A DataStream payload: plain samples 0..255 (255 is written FF FF); a gain marker is
// gain(g) (FF g).
struct StreamItem {
    int value;
    bool marker = false;
};
inline StreamItem gain(int g) {
    return {g, true};
}
inline std::string streamBytes(const std::vector<StreamItem>& items) {
    std::string out;
    for (const auto& s : items) {
        if (s.marker || s.value == 255) out += static_cast<char>(0xFF);
        out += static_cast<char>(s.value);
    }
    return out;
}

inline std::string dataStream(std::string_view type, int size, std::string_view payloadBytes) {
    return "<DataStream Type=\"" + std::string(type) + "\" Size=\"" + std::to_string(size) + "\">" +
           hexOf(payloadBytes) + "</DataStream>";
}
inline std::string wfsInfo(std::string_view payloadBytes) {
    return "<DataStruct Type=\"WfsInfo\" V=\"1.0\">" + hexOf(payloadBytes) + "</DataStruct>";
}
// A WfsInfo payload that makes a newer layout's R/F waveforms computable: the sensitivity, the
// gain ratios, a kV reference table and two coefficient sets.
inline std::string rfCalibrationPayload() {
    return floatBytes({0.5f, 1.5f, 2.5f, 3.5f, 1, 2, 4, 8, 10, 20, 30, 40, 81}) + std::string(8, '\0') +
           floatBytes({1.1f, 1.2f, 1.3f}) + std::string(8, '\0') + floatBytes({2.1f, 2.2f, 2.3f});
}
inline std::string wfsInfoMas(std::string_view payloadBytes) {
    return "<DataStruct Type=\"WfsInfo_mAs\" V=\"1.0\">" + hexOf(payloadBytes) + "</DataStruct>";
}
inline std::string valueElement(std::string_view type, std::string_view unit, std::string_view number) {
    return "<Value Type=\"" + std::string(type) + "\" Unit=\"" + std::string(unit) + "\">" +
           std::string(number) + "</Value>";
}

enum class Checksum { Crc, CrcWithoutCR, None };

struct Record {
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::string> elements;
    std::string eol = "\n";
    std::string declaration = "<?xml version=\"1.0\"?>";

    // Sets (or replaces) a root attribute; an empty value is still written.
    Record& attr(const std::string& name, const std::string& value) {
        for (auto& a : attributes)
            if (a.first == name) {
                a.second = value;
                return *this;
            }
        attributes.emplace_back(name, value);
        return *this;
    }
    Record& drop(const std::string& name) {
        for (size_t i = 0; i < attributes.size(); ++i)
            if (attributes[i].first == name) {
                attributes.erase(attributes.begin() + static_cast<long>(i));
                break;
            }
        return *this;
    }
    Record& add(std::string element) {
        elements.push_back(std::move(element));
        return *this;
    }

    // The record with its Checksum element (or a literal checksum text).
    std::string build(Checksum mode = Checksum::Crc) const { return assemble(mode, nullptr); }
    std::string buildWithChecksumText(const std::string& text) const {
        return assemble(Checksum::Crc, &text);
    }

  private:
    std::string assemble(Checksum mode, const std::string* literal) const {
        std::string head = declaration.empty() ? std::string() : declaration + eol;
        std::string body = "<Tavo";
        for (const auto& a : attributes)
            body += " " + a.first + "=\"" + a.second + "\"";
        body += ">" + eol;
        for (const auto& e : elements)
            body += e + eol;
        if (literal || mode != Checksum::None) {
            char text[8];
            std::snprintf(text, sizeof text, "%04X", crc16(body, mode == Checksum::CrcWithoutCR));
            body +=
                "<Checksum Type=\"CRC16\">" + (literal ? *literal : std::string(text)) + "</Checksum>" + eol;
        }
        return head + body + "</Tavo>" + "\r\n";
    }
};

// A record of the current layouts with its header attributes (format 2.0).
inline Record modern(const std::string& firmware, const std::string& sensorName) {
    Record r;
    r.attr("TavoFirmwareVersion", firmware)
        .attr("TavoFormat", "2.0")
        .attr("TavoSerialNumber", "12345")
        .attr("DetectorSerialNumber", "67890")
        .attr("DetectorCalibrated", "2024-03-05")
        .attr("ExposureNumber", "17")
        .attr("Sensor", sensorName)
        .attr("AnodeFilter", "");
    return r;
}

// A finished record with one root attribute set to another value (it must be there) and its
// CRC-16 checksum made right again.
inline std::string withRootAttribute(std::string rec, const std::string& name, const std::string& value) {
    const std::string key = " " + name + "=\"";
    const size_t at = rec.find(key) + key.size();
    rec.replace(at, rec.find('"', at) - at, value);
    const std::string mark = "<Checksum Type=\"CRC16\">";
    const size_t p = rec.find("<Tavo "), q = rec.find("<Checksum ");
    char crc[5];
    std::snprintf(crc, sizeof crc, "%04X", crc16(std::string_view(rec).substr(p, q - p)));
    rec.replace(q + mark.size(), 4, crc);
    return rec;
}

// Decodes a record into a new exposure, as the exposure log does.
inline std::shared_ptr<clsExposure> decode(const std::string& b, const ProgramContext& ctx,
                                           bool CheckCRC = true, int32_t ValueIndex = 0,
                                           bool FromFile = false) {
    auto e = std::make_shared<clsExposure>();
    e->Parse(b, ctx, FromFile, CheckCRC, ValueIndex);
    return e;
}

#ifdef MIRELON_TEST_DATA
inline std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(MIRELON_TEST_DATA) + "/" + name, std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + name);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
#endif

} // namespace recordbuilder
