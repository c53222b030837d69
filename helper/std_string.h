// The library's own short-text class: an exact-size heap buffer of 8-bit characters with the
// search, parse and format operations the record reader needs. Internal; never crosses the C
// boundary.
#pragma once

#include <cstdint>

namespace quillon_impl {

class StdString {
  public:
    StdString() = default;
    explicit StdString(const char* text) { Assign(text); }
    StdString(const StdString& other);
    StdString(StdString&& other) noexcept;
    StdString& operator=(const StdString& other);
    StdString& operator=(StdString&& other) noexcept;
    virtual ~StdString();

    // Buffer of exactly n + 1 bytes, byte n zero; new bytes read as zero until written. Returns
    // false, leaving the string unchanged, when the memory cannot be had.
    bool Resize(int32_t n);
    void AssignChars(int32_t n, const char* source);
    StdString& Assign(const char* text);
    // The count characters from offset into dest (clipped to this string); count 0 leaves dest.
    void CopyRangeTo(StdString& dest, int32_t count, int32_t offset) const;

    // Character at index, 0 outside 0 .. length.
    char GetAt(int32_t index) const;
    int32_t GetLength() const { return m_length; }
    bool HasBuffer() const { return m_data != nullptr; }
    const char* c_str() const { return m_data ? m_data : ""; }

    int Compare(const char* text) const;
    int32_t ReplaceChar(char from, char to);
    StdString Mid(int32_t start, int32_t count) const;

    int32_t FindChar(char c, int32_t start = 0) const;
    int32_t ReverseFindChar(char c) const;
    int32_t Find(const char* text, int32_t start = 0) const;

    // printf-style, but numbers always in the C locale (%d %i %u %x %X %o %c %s %f %e %g %%).
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    double ToDouble(double def) const;
    int32_t ToInt(int32_t def) const;
    static int HexDigitValue(char c);
    uint16_t HexWordAt(int32_t offset, uint16_t def) const;

  private:
    char* m_data = nullptr;
    int32_t m_length = 0; // kept beside the buffer so that length tests cost nothing
};

} // namespace quillon_impl
