// Windows-1252, the code page of records, logs and the program's files, to and from UTF-8.
// Only the Qt boundary converts; everything below it keeps the bytes.
//
// The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1
// controls of the same number, as the old system's conversion did, so any byte text survives a
// round trip through Unicode. Going back, a character the code page cannot hold, and every byte of
// a malformed UTF-8 sequence, becomes the replacement byte ('?' unless given).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The Unicode character of one byte; never fails.
char32_t cp1252ToUnicode(uint8_t byte);
// The byte of one Unicode character, or -1 when the code page has none.
int unicodeToCp1252(char32_t ch);

std::string cp1252ToUtf8(std::string_view bytes);
std::string utf8ToCp1252(std::string_view utf8, char replacement = '?');

// A program text that may carry a file name (the file system's bytes, UTF-8) among its
// Windows-1252 bytes, such as a message naming a file: every well-formed UTF-8 sequence of two or
// more bytes is kept as it is, every other byte is read as Windows-1252. The result is UTF-8.
std::string mixedToUtf8(std::string_view bytes);

} // namespace platform
