/*
 * Implements StdString as a malloc'd buffer of length + 1 bytes plus a cached m_length, or no
 * buffer at all for a never-assigned string. Every writer funnels into AssignChars, which sizes
 * the buffer through Resize (realloc with a zero-filled tail) and then takes the length from
 * strnlen, so an embedded zero byte ends the text. Searches, slices and parsers read only within
 * m_length, and Format hands its arguments to formatText and assigns the result.
 */
#include "helper/std_string.h"

#include "helper/number_text.h"
#include "helper/text_format.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace quillon_impl {

// The in-class initialisers leave m_data null and m_length 0 here, so AssignChars starts from an
// empty string.
StdString::StdString(const StdString& other) {
    AssignChars(other.m_length, other.c_str());
}

StdString::StdString(StdString&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_length(std::exchange(other.m_length, 0)) {}

StdString& StdString::operator=(const StdString& other) {
    if (this != &other) AssignChars(other.m_length, other.c_str());
    return *this;
}

StdString& StdString::operator=(StdString&& other) noexcept {
    if (this != &other) {
        // The old buffer is released before taking over the other's; the moved-from string is left
        // with no buffer and length 0.
        std::free(m_data);
        m_data = std::exchange(other.m_data, nullptr);
        m_length = std::exchange(other.m_length, 0);
    }
    return *this;
}

StdString::~StdString() {
    std::free(m_data);
}

bool StdString::Resize(int32_t n) {
    if (n < 0) n = 0;
    const size_t bytes = static_cast<size_t>(n) + 1;
    char* block = static_cast<char*>(std::realloc(m_data, bytes));
    if (!block) return false; // the old buffer is still valid and unchanged
    // The old length is used: "hello" resized to 3 keeps 3 chars, and resized to 8 keeps 5 and
    // zeroes bytes 5 to 8.
    const int32_t kept = m_data ? (m_length < n ? m_length : n) : 0;
    std::memset(block + kept, 0, bytes - kept);
    m_data = block;
    m_length = kept;
    return true;
}

void StdString::AssignChars(int32_t n, const char* source) {
    if (n < 0 || !source) n = 0;
    // A source inside this very buffer would move with it: bring it to the front first.
    if (m_data && n > 0 && source >= m_data && source <= m_data + m_length) {
        const int32_t available = static_cast<int32_t>(m_data + m_length - source);
        if (n > available) n = available;
        std::memmove(m_data, source, n);
        // Resize keeps the first n bytes, which the memmove has just filled.
        Resize(n); // shrinking; should it fail, the old buffer is large enough anyway
    } else {
        if (!Resize(n)) return;
        std::memcpy(m_data, source, n);
    }
    m_data[n] = '\0';
    // With an embedded zero the stored length is the position of that zero, not n.
    m_length = static_cast<int32_t>(strnlen(m_data, n)); // a zero byte ends the text
}

StdString& StdString::Assign(const char* text) {
    const size_t len = text ? std::strlen(text) : 0;
    // The length is clipped so that n + 1 still fits in int32_t.
    AssignChars(len > INT32_MAX - 1 ? INT32_MAX - 1 : static_cast<int32_t>(len), text ? text : "");
    return *this;
}

void StdString::CopyRangeTo(StdString& dest, int32_t count, int32_t offset) const {
    if (count <= 0) return;
    if (offset < 0) offset = 0;
    if (offset > m_length) offset = m_length;
    // A count that clips to zero, as with offset at the end, still reaches AssignChars and empties
    // dest, because the early return tests only the count as passed.
    if (count > m_length - offset) count = m_length - offset;
    if (&dest == this) {
        // Works from a copy so the range is read from a buffer dest does not own.
        StdString copy(*this);
        copy.CopyRangeTo(dest, count, offset);
        return;
    }
    dest.AssignChars(count, c_str() + offset);
}

char StdString::GetAt(int32_t index) const {
    return (m_data && index >= 0 && index <= m_length) ? m_data[index] : '\0';
}

int StdString::Compare(const char* text) const {
    const int r = std::strcmp(c_str(), text ? text : ""); // unsigned byte order, as C defines it
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int32_t StdString::ReplaceChar(char from, char to) {
    if (from == to || !m_data) return 0;
    int32_t replaced = 0;
    for (int32_t i = 0; i < m_length; ++i)
        if (m_data[i] == from) {
            m_data[i] = to;
            ++replaced;
        }
    // "a,b" with ',' turned into zero ends up with length 1.
    if (to == '\0') m_length = static_cast<int32_t>(strnlen(m_data, m_length));
    return replaced;
}

StdString StdString::Mid(int32_t start, int32_t count) const {
    if (start < 0) start = 0;
    if (count < 0) count = 0;
    // The sum is taken in 64 bits so that a large count cannot overflow; Mid(2, 100) on a length
    // of 5 gives count 3.
    if (int64_t{start} + count > m_length) count = m_length - start;
    if (start > m_length) count = 0;
    if (start == 0 && count == m_length) return *this;
    StdString result;
    if (count > 0) result.AssignChars(count, m_data + start);
    return result;
}

int32_t StdString::FindChar(char c, int32_t start) const {
    if (start < 0) start = 0;
    if (start >= m_length) return -1;
    // The cast to unsigned char matches how memchr compares bytes.
    const void* hit = std::memchr(m_data + start, static_cast<unsigned char>(c), m_length - start);
    return hit ? static_cast<int32_t>(static_cast<const char*>(hit) - m_data) : -1;
}

int32_t StdString::ReverseFindChar(char c) const {
    for (int32_t i = m_length - 1; i >= 0; --i)
        if (m_data[i] == c) return i;
    return -1;
}

int32_t StdString::Find(const char* text, int32_t start) const {
    if (start < 0) start = 0;
    if (start > m_length) return -1;
    const std::string_view hay(c_str(), m_length);
    // The view stops at m_length; an empty needle matches at start, so Find("", 3) on a length-5
    // string returns 3.
    const size_t at = hay.find(text ? text : "", static_cast<size_t>(start));
    return at == std::string_view::npos ? -1 : static_cast<int32_t>(at);
}

void StdString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text;
    try {
        text = formatText(format, args);
    } catch (...) {
        va_end(args);
        // va_end must run before leaving, so it is called here and the exception is rethrown.
        throw; // out of memory: the string stays as it was
    }
    va_end(args);
    const size_t len = text.size() > INT32_MAX - 1 ? INT32_MAX - 1 : text.size();
    AssignChars(static_cast<int32_t>(len), text.c_str());
}

double StdString::ToDouble(double def) const {
    // With no buffer the result is 0, not def; otherwise def is returned when scanDouble reports
    // failure.
    if (!m_data) return 0.0;
    int32_t pos = 0;
    double value = 0;
    return scanDouble(m_data, m_length, &pos, &value) ? value : def;
}

int32_t StdString::ToInt(int32_t def) const {
    if (!m_data) return 0;
    int32_t pos = 0;
    int32_t value = 0;
    return scanInt(m_data, m_length, &pos, &value) ? value : def;
}

int StdString::HexDigitValue(char c) {
    // '0' falls through to the final return, which yields its value 0 along with any non-hex
    // character.
    if (c >= '1' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

uint16_t StdString::HexWordAt(int32_t offset, uint16_t def) const {
    // Exactly four characters are read as big-endian nibbles: "1A2f" gives 0x1A2F, which is 6703;
    // a span running past the length returns def.
    if (offset < 0 || int64_t{offset} + 4 > m_length) return def;
    const char* p = m_data + offset;
    return static_cast<uint16_t>((HexDigitValue(p[0]) << 12) | (HexDigitValue(p[1]) << 8) |
                                 (HexDigitValue(p[2]) << 4) | HexDigitValue(p[3]));
}

} // namespace quillon_impl
