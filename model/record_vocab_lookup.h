// Tables that turn a record's texts (sensors, settings, waveform types and formats) into codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct VocabCode {
    std::string_view text;
    int32_t code;
};

// The code of text in table (exact and case-sensitive), or otherwise for a text it lacks.
template <size_t N> int32_t vocabCode(const VocabCode (&table)[N], std::string_view text, int32_t otherwise) {
    for (const VocabCode& c : table)
        if (c.text == text) return c.code;
    return otherwise;
}
