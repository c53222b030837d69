/*
 * Tests the reader for XML-like record text directly on StdString texts. It covers single
 * attributes, element content, elements searched by name from a position, and Value and DataArray
 * elements picked by their Type attribute. It also covers hex waveform payloads read into an
 * array. Each case pins down one edge of the matching rules: where a name must start, how an
 * unmatched or unterminated element reads, and which outputs a failed search leaves alone.
 */
#include "helper/record_reader.h"

#include <gtest/gtest.h>

using namespace quillon_impl;

namespace {

// Wraps a literal in StdString, the type the reader functions take.
StdString text(const char* s) {
    return StdString(s);
}

TEST(RecordReader, getAttribute) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {R"(<Tavo Sensor="R/F low"><Settings Sensor="x"/></Tavo>)", "R/F low"}, // the first one counts
        {R"(<Tavo XSensor="a">)", ""},                                          // no blank before the name
        {R"(<Tavo Sensor = "a">)", ""},                                         // blanks around "="
        {R"(<Tavo Sensor="">)", ""},                                            // empty value
        {R"(<Tavo Sensor="open)", ""},                                          // no closing quote
        {R"(<Tavo><Settings Sensor="inner"/></Tavo>)", "inner"},
    };
    // Every failed match, whatever its cause, reads as the empty string rather than an error.
    for (const Case& c : cases)
        EXPECT_STREQ(GetAttribute("Sensor", text(c.text)).c_str(), c.expected) << c.text;
    // A non-number reads as 0, and a number past the int32 range is clamped to INT32_MAX.
    EXPECT_EQ(GetAttributeInt("Size", text(R"(<A Size="12"/>)")), 12);
    EXPECT_EQ(GetAttributeInt("Size", text(R"(<A Size="x"/>)")), 0);
    EXPECT_EQ(GetAttributeInt("Size", text(R"(<A Size="99999999999"/>)")), INT32_MAX);
}

TEST(RecordReader, getElementContent) {
    // Content runs from the closing > of the first start tag up to its end tag and keeps nested
    // tags as text. A self-closing or empty element, text with no tags, or a start tag with no end
    // gives empty.
    EXPECT_STREQ(GetElementContent(text("<a x=\"1\">in<b/>side</a>")).c_str(), "in<b/>side");
    EXPECT_STREQ(GetElementContent(text("<a x=\"1\"/>")).c_str(), "");
    EXPECT_STREQ(GetElementContent(text("<a x=\"1\"></a>")).c_str(), "");
    EXPECT_STREQ(GetElementContent(text("no tags")).c_str(), "");
    EXPECT_STREQ(GetElementContent(text("a<b>")).c_str(), "");
}

TEST(RecordReader, findElement) {
    int32_t pos = 0;
    // An element written without attributes, like <Settings>, is not found, and the position comes
    // back as -1.
    EXPECT_STREQ(FindElement(text(R"(<Tavo a="1"><Settings>x</Settings></Tavo>)"), "Settings", &pos).c_str(),
                 "");
    EXPECT_EQ(pos, -1);

    const StdString t = text(R"(<V a="1"/><V b="2">x</V>)");
    // The position is where the search starts, and on success it becomes the element's start. From
    // 0 the search finds the self-closing first V at 0; from 1 it finds the second V at 10,
    // returned with its content and end tag.
    pos = 0;
    EXPECT_STREQ(FindElement(t, "V", &pos).c_str(), R"(<V a="1"/>)");
    EXPECT_EQ(pos, 0);
    pos = 1;
    EXPECT_STREQ(FindElement(t, "V", &pos).c_str(), R"(<V b="2">x</V>)");
    EXPECT_EQ(pos, 10);
    EXPECT_STREQ(FindElement(t, "V").c_str(), R"(<V a="1"/>)"); // no position: from 0

    // Without an end tag or a closing '>' there is no element.
    pos = 0;
    EXPECT_STREQ(FindElement(text(R"(<V a="1">x)"), "V", &pos).c_str(), "");
    EXPECT_EQ(pos, -1);
    EXPECT_STREQ(FindElement(text(R"(<V a="1")"), "V").c_str(), "");
    pos = 99; // a start beyond the text finds nothing
    EXPECT_STREQ(FindElement(t, "V", &pos).c_str(), "");
    EXPECT_EQ(pos, -1);
}

TEST(RecordReader, findValueAndDataArrayByType) {
    const StdString t =
        text(R"(<Tavo x="1"><Value Type="kV">80</Value><Value Type="HVL">2.5</Value></Tavo>)");
    // Value elements are matched by their Type and give their content. An unknown type or a
    // self-closing Value gives empty.
    EXPECT_STREQ(FindValueByType(t, "HVL").c_str(), "2.5");
    EXPECT_STREQ(FindValueByType(t, "kV").c_str(), "80");
    EXPECT_STREQ(FindValueByType(t, "mA").c_str(), "");
    EXPECT_STREQ(FindValueByType(text(R"(<T x="1"><Value Type="HVL" v="2"/></T>)"), "HVL").c_str(), "");

    const StdString d = text(R"(<T x="1"><DataArray Type="A" Size="2">11</DataArray>)"
                             R"(<DataArray Type="S" Size="4">1;2;3;4</DataArray></T>)");
    // size starts at -7 so that any write is visible; a match stores the Size attribute.
    int32_t size = -7;
    EXPECT_STREQ(FindDataArrayByType(d, "S", &size).c_str(), "1;2;3;4");
    EXPECT_EQ(size, 4);
    size = -7;
    EXPECT_STREQ(FindDataArrayByType(d, "Q", &size).c_str(), "");
    EXPECT_EQ(size, -7); // not found: size untouched
    // The search stops at a non-matching element standing at index 0 of the text.
    EXPECT_STREQ(FindValueByType(text(R"(<Value Type="a">1</Value><Value Type="b">2</Value>)"), "b").c_str(),
                 "");
}

// Payloads are hex text with four digits per entry, so 0001FFFF holds 1 and 65535. A return of 1
// means the array was read, and size takes the Size attribute.
TEST(RecordReader, readWaveformArray) {
    WaveformArray array;
    int32_t size = -1;
    const StdString two =
        text(R"(<T x="1"><DataArray Type="W" Size="2" Format="Bin">0001FFFF</DataArray></T>)");
    ASSERT_EQ(ReadWaveformArray(&array, &size, two, "W"), 1);
    ASSERT_EQ(size, 2);
    EXPECT_EQ(array[0], 1u);
    EXPECT_EQ(array[1], 65535u);

    const StdString three = text(R"(<DataArray Type="W" Size="3">0001FFFF</DataArray>)");
    ASSERT_EQ(ReadWaveformArray(&array, &size, three, "W"), 1);
    ASSERT_EQ(size, 3);
    EXPECT_EQ(array[2], 0u); // payload too short: the rest is 0

    // Not there: 0, size 0, array untouched.
    uint32_t* before = array.get();
    EXPECT_EQ(ReadWaveformArray(&array, &size, three, "X"), 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(array.get(), before);

    // The second array of the text, and a limit on the entries taken.
    const StdString many = text(R"(<DataArray Type="A" Size="1">0009</DataArray>)"
                                R"(<DataArray Type="B" Size="99999999999">000100020003</DataArray>)");
    // Size 99999999999 is clamped, and then the limit of 2 cuts the entries to 2. They come from
    // the second array, whose Type is B.
    ASSERT_EQ(ReadWaveformArray(&array, &size, many, "B", 2), 1);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(array[1], 2u);

    // No Size: read, with no entries. A negative Size: no array.
    ASSERT_EQ(ReadWaveformArray(&array, &size, text(R"(<DataArray Type="W">0001</DataArray>)"), "W"), 1);
    EXPECT_EQ(size, 0);
    size = 5;
    EXPECT_EQ(
        ReadWaveformArray(&array, &size, text(R"(<DataArray Type="W" Size="-2">0001</DataArray>)"), "W"), 0);
    EXPECT_EQ(size, 0);

    // Missing arguments.
    EXPECT_EQ(ReadWaveformArray(&array, nullptr, two, "W"), 0);
    size = 5;
    EXPECT_EQ(ReadWaveformArray(nullptr, &size, two, "W"), 0);
    EXPECT_EQ(size, 0);
}

} // namespace
