// Reads what the analyses need from an exposure record's tag text by plain substring search:
// attributes, elements by name, Value and DataArray elements by Type, hexadecimal waveforms.
#pragma once

#include "helper/std_string.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace quillon_impl {

struct FreeBlock {
    void operator()(uint32_t* p) const { std::free(p); }
};
// One 32-bit entry per sample, the sample word in the low half.
using WaveformArray = std::unique_ptr<uint32_t[], FreeBlock>;

// The value of ` name="..."` anywhere in text, or the empty text.
StdString GetAttribute(const char* name, const StdString& text);
int32_t GetAttributeInt(const char* name, const StdString& text);
// Between the element's first '>' and its last '<'.
StdString GetElementContent(const StdString& element);
// The first element "<name ..." at or after *position (0 when position is null); *position
// receives its index, or -1 when there is none.
StdString FindElement(const StdString& text, const char* name, int32_t* position = nullptr);
StdString FindValueByType(const StdString& text, const char* type);
StdString FindDataArrayByType(const StdString& text, const char* type, int32_t* size = nullptr);

// Reads the DataArray of that Type into a new array; returns 1 when read, 0 otherwise (array
// then untouched, size 0). At most `limit` entries are taken, and *size tells how many: callers
// that use only the first `limit` samples need not hold more. A negative Size, or memory that
// cannot be had, counts as no array.
int ReadWaveformArray(WaveformArray* array, int32_t* size, const StdString& text, const char* type,
                      int32_t limit = INT32_MAX);

} // namespace quillon_impl
