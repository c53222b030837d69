/*
 * Converts between Windows-1252 bytes and UTF-8, using a 32-entry table for 0x80..0x9F and
 * identity for every other byte. Decoding goes from byte to code point to UTF-8. Encoding
 * validates each UTF-8 sequence, looks its code point up, and writes the replacement byte for
 * malformed input or an unmapped character. mixedToUtf8 tries UTF-8 at each position and falls
 * back to one Windows-1252 byte.
 */
#include "platform/codec1252.h"

namespace platform {

namespace {

// 0x80..0x9F; the undefined bytes keep their C1 control.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Both callers pass cp1252ToUnicode results, all below 0x10000, so one to three bytes cover them;
// example: 0xE9 gives C3 A9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12)); // the code page needs nothing beyond 3 bytes
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 character at s[i]; returns its length, or 0 when the sequence is malformed
// (overlong, surrogate, beyond U+10FFFF, truncated or a stray continuation byte).
size_t decodeUtf8(std::string_view s, size_t i, char32_t& out) {
    const auto b0 = static_cast<uint8_t>(s[i]);
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    size_t len;
    char32_t min;
    // Lead bytes C0 and C1 fall through to the rejection because they could only start overlong
    // two-byte forms; F5 and above would exceed U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, min = 0x80, out = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, min = 0x800, out = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, min = 0x10000, out = b0 & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as malformed instead of being read past the
    // end.
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<uint8_t>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        out = (out << 6) | (b & 0x3F);
    }
    // Example: E0 80 80 builds 0, below the three-byte minimum 0x800, so it is rejected as
    // overlong.
    if (out < min || out > 0x10FFFF || (out >= 0xD800 && out <= 0xDFFF)) return 0;
    return len;
}

} // namespace

char32_t cp1252ToUnicode(uint8_t byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
    return byte;
}

int unicodeToCp1252(char32_t ch) {
    // 0x80..0x9F reach a byte only through the table search; a character in that range that the
    // table lacks gives -1.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<int>(ch);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == ch) return 0x80 + i;
    return -1;
}

std::string cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes)
        appendUtf8(out, cp1252ToUnicode(static_cast<uint8_t>(c)));
    return out;
}

std::string utf8ToCp1252(std::string_view utf8, char replacement) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t c;
        size_t len = decodeUtf8(utf8, i, c);
        // A bad sequence costs one replacement byte and advances one byte, so a valid sequence
        // right after it still decodes.
        if (len == 0) {
            out += replacement;
            ++i;
            continue;
        }
        int b = unicodeToCp1252(c);
        out += b < 0 ? replacement : static_cast<char>(b);
        i += len;
    }
    return out;
}

std::string mixedToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t c;
        const size_t len = decodeUtf8(bytes, i, c);
        if (len > 0) {
            out.append(bytes.substr(i, len));
            i += len;
        } else {
            // A byte that starts no valid sequence, such as a lone 0xE9, is read as Windows-1252
            // and becomes C3 A9.
            appendUtf8(out, cp1252ToUnicode(static_cast<uint8_t>(bytes[i])));
            ++i;
        }
    }
    return out;
}

} // namespace platform
