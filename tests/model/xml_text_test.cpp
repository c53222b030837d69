#include "model/xml_text.h"
#include "platform/numbers.h"

#include <gtest/gtest.h>

namespace {

TEST(XmlText, startTag_needsABlankAfterTheName) {
    const std::string text = R"(<a><Tavo x="1"><b/></Tavo>)";
    EXPECT_EQ(GetXMLStartTag(text, "Tavo"), R"(<Tavo x="1">)");
    EXPECT_EQ(GetXMLStartTag(text, "a"), "");
    EXPECT_EQ(GetXMLStartTag(R"(<Values n="2"><Value a="1">)", "Value"), R"(<Value a="1">)");
    EXPECT_EQ(GetXMLStartTag(R"(<Tavo x="1")", "Tavo"), ""); // no closing ">"
    EXPECT_EQ(GetXMLStartTag("", "Tavo"), "");
}

TEST(XmlText, tagAttribute_matchingRules) {
    const struct {
        const char* tag;
        const char* name;
        const char* expected;
    } cases[] = {
        {R"(<Value Type="kV" Val="80"/>)", "Type", "kV"},
        {R"(<Value Type="kV" Val="80"/>)", "Val", "80"},
        {R"(<Value Type="kV" Val="80"/>)", "Unit", ""},
        {"<Value Type=kV>", "Type", ""},              // no double quote at all
        {R"(<V SubType="a" Type="b">)", "Type", "b"}, // names compared whole
        {R"(<V Type="a" Type="b">)", "Type", "a"},    // the first one wins
        {R"(<V A=" x=y > " B="2">)", "A", " x=y > "}, // untrimmed, may hold = and >
        {R"(<V A="Type" B="2">)", "Type", ""},        // a name inside a value is no name
        {R"(<V A = "1"  B  ="2">)", "B", "2"},        // blanks around the equals sign
        {"\r\n <V A=\"1\">", "A", "1"},               // leading line breaks dropped
        {R"(<V A="1" B="">)", "B", ""},               // last value empty: its quotes are stripped
        {R"(<V/A="1">)", "A", ""},                    // no blank: the text runs out
        {R"(")", "A", ""},
        {R"(<V A="1"/>)", "/", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " / " + c.name);
        EXPECT_EQ(GetTagAttribute(c.tag, c.name), c.expected);
    }
}

TEST(XmlText, emptyValue_staysEmptyAndTheNextAttributeIsKept) {
    EXPECT_EQ(GetTagAttribute(R"(<V A="" B="2">)", "A"), "");
    EXPECT_EQ(GetTagAttribute(R"(<V A="" B="2">)", "B"), "2");
}

TEST(XmlText, attribute_ofTheFirstStartTag) {
    const std::string rec = R"(<Tavo TavoFirmwareVersion="6.1"><Settings TrigDelay="5"/></Tavo>)";
    EXPECT_EQ(GetXMLAttribute(rec, "Tavo", "TavoFirmwareVersion"), "6.1");
    EXPECT_EQ(GetXMLAttribute(rec, "Settings", "TrigDelay"), "5");
    EXPECT_EQ(GetXMLAttribute(rec, "Missing", "TrigDelay"), "");
}

TEST(XmlText, attributeDbl_acceptsEitherSeparator) {
    for (char sep : {'.', ','}) {
        vb::setDecimalSeparator(sep);
        EXPECT_DOUBLE_EQ(GetXMLAttributeDbl(R"(<F C0="1,25" C1="2.5" C2="x">)", "C0", -1), 1.25);
        EXPECT_DOUBLE_EQ(GetXMLAttributeDbl(R"(<F C0="1,25" C1="2.5" C2="x">)", "C1", -1), 2.5);
        EXPECT_DOUBLE_EQ(GetXMLAttributeDbl(R"(<F C0="1,25" C1="2.5" C2="x">)", "C2", -1), -1);
        EXPECT_DOUBLE_EQ(GetXMLAttributeDbl(R"(<F C0="1,25" C1="2.5" C2="x">)", "C9", 7), 7);
    }
    vb::setDecimalSeparator('.');
}

TEST(XmlText, elementText) {
    EXPECT_EQ(GetXMLElementText("<S>1;2</S>", "S"), "1;2");
    EXPECT_EQ(GetXMLElementText(R"(<S a="1">x y</S>)", "S"), "x y");
    // The content runs from the first start tag's ">" to the first end tag after it.
    EXPECT_EQ(GetXMLElementText(R"(<S a="1"/><S>x</S>)", "S"), "<S>x");
    EXPECT_EQ(GetXMLElementText("<S></S>", "S"), "");
    EXPECT_EQ(GetXMLElementText("<S>open", "S"), "");
    EXPECT_EQ(GetXMLElementText("<Sx>1</Sx>", "S"), "");
}

TEST(XmlText, element) {
    EXPECT_EQ(GetXMLElement(R"(<V a="1"/><V b="2">x</V>)", "V"), R"(<V a="1"/>)");
    EXPECT_EQ(GetXMLElement(R"(<r><V b="2">x</V></r>)", "V"), R"(<V b="2">x</V>)");
    EXPECT_EQ(GetXMLElement("<V>x</V>", "V"), ""); // a start tag without attributes is not found
    EXPECT_EQ(GetXMLElement(R"(<V b="2">x)", "V"), "");
    EXPECT_EQ(GetXMLElement(R"(</V><V b="2">x)", "V"), ""); // end tag only before the start tag
}

TEST(XmlText, removeElement_cutsTheFirstStartTagOnly) {
    std::string a = R"(<?xml version="1.0"?><Tavo>)";
    RemoveXMLElement(a, "?xml");
    EXPECT_EQ(a, "<Tavo>");
    std::string b = R"( <?xml a="1"?>x)";
    RemoveXMLElement(b, "?xml");
    EXPECT_EQ(b, " x");
    std::string c = R"(<V a="1">x</V>)";
    RemoveXMLElement(c, "V");
    EXPECT_EQ(c, "x</V>");
    std::string d = "<Tavo>";
    RemoveXMLElement(d, "?xml");
    EXPECT_EQ(d, "<Tavo>");
}

} // namespace
