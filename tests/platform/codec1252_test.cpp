#include "platform/codec1252.h"

#include <gtest/gtest.h>

namespace {

using platform::cp1252ToUtf8;
using platform::mixedToUtf8;
using platform::utf8ToCp1252;

TEST(Codec1252, specialBytesFollowTheCodePage) {
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "abc"},
        {"\x80", "\u20AC"}, // euro
        {"\x8A\x9A", "\u0160\u0161"},
        {"\x93x\x94", "\u201Cx\u201D"},
        {"\x99", "\u2122"},
        {"\x9F", "\u0178"},
        {"\xB5", "\u00B5"}, // micro sign
        {"\xE9\xFF", "\u00E9\u00FF"},
        {"\xA0", "\u00A0"},
        {"\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"}, // undefined: the C1 control
    };
    for (const auto& [bytes, utf8] : cases) {
        SCOPED_TRACE(utf8);
        EXPECT_EQ(cp1252ToUtf8(bytes), utf8);
        EXPECT_EQ(utf8ToCp1252(utf8), bytes);
    }
}

TEST(Codec1252, everyByteSurvivesARoundTrip) {
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    std::string utf8 = cp1252ToUtf8(all);
    EXPECT_EQ(utf8.find("\xEF\xBF\xBD"), std::string::npos); // no U+FFFD anywhere
    EXPECT_EQ(utf8ToCp1252(utf8), all);
}

TEST(Codec1252, unmappableAndMalformedInput_becomeTheReplacement) {
    const std::pair<const char*, const char*> cases[] = {
        {"\u4E2D", "?"},              // no such character in the code page
        {"\U0001F600", "?"},          // beyond the basic plane
        {"\u0080", "?"},              // a C1 control the code page has a character for
        {"a\xC3", "a?"},              // truncated
        {"\xC3\x28", "?("},           // bad continuation
        {"\xC0\xAF", "??"},           // overlong
        {"\xED\xA0\x80", "???"},      // surrogate
        {"\xF5\x80\x80\x80", "????"}, // beyond U+10FFFF
        {"\x80", "?"},                // stray continuation
    };
    for (const auto& [utf8, bytes] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(utf8ToCp1252(utf8), bytes);
    }
    EXPECT_EQ(utf8ToCp1252("\u4E2D", '_'), "_");
}

// Messages are Windows-1252 text, file names in them the file system's UTF-8 bytes: each shows
// as what it is.
TEST(Codec1252, textsWithFileNamesKeepTheNamesAsTheyAre) {
    const std::pair<const char*, const char*> cases[] = {
        {"5 \xB5Gy", "5 \u00B5Gy"},
        {"The file /d/R\xC3\xB6ntgen/\xD0\x98\xD0\xB7.xml exists",
         "The file /d/R\u00F6ntgen/\u0418\u0437.xml exists"},
        {"\xB5 and /R\xC3\xB6ntgen", "\u00B5 and /R\u00F6ntgen"},
        {"\x80\xC3(", "\u20AC\u00C3("}, // no well-formed sequence: Windows-1252
        {"\xE9t\xE9", "\u00E9t\u00E9"},
    };
    for (const auto& [text, utf8] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(mixedToUtf8(text), utf8);
    }
}

} // namespace
