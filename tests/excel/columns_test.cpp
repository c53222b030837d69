/*
 * Checks the spreadsheet helpers both ways: column numbers against letters, start-cell texts
 * against columns and rows, the start-cell box's key filter, and which cell texts count as
 * numbers.
 */
#include "excel/cell_text.h"
#include "excel/columns.h"

#include <gtest/gtest.h>

using namespace excel;

TEST(ColumnLetters, bothWaysIncludingThreeLetters) {
    // 702 is the last two-letter column (26 + 26×26), so 703 is the first three-letter one, AAA.
    const std::vector<std::pair<int32_t, std::string>> cases{
        {1, "A"},    {26, "Z"},   {27, "AA"},   {52, "AZ"},    {53, "BA"},
        {260, "IZ"}, {702, "ZZ"}, {703, "AAA"}, {1024, "AMJ"}, {16384, "XFD"}};
    for (const auto& [n, letters] : cases) {
        EXPECT_EQ(ColumnLetter(n), letters) << n;
        EXPECT_EQ(ColumnNumber(letters), n) << letters;
    }
    EXPECT_EQ(ColumnLetter(0), "");
    // Lowercase, a digit or a fourth letter gives 0, the same as an empty text.
    for (const char* bad : {"", "a", "A1", "ABCD", "$"})
        EXPECT_EQ(ColumnNumber(bad), 0) << bad;
}

TEST(StartCell, textsAndTheKeyFilter) {
    struct Case {
        std::string text;
        std::optional<StartCell> cell;
    };
    // Parsing accepts a '$' before the row but refuses row 4294967296, one past 32 bits.
    for (const Case& c : {Case{"Z9", StartCell{26, 9}}, Case{"AB12", StartCell{28, 12}},
                          Case{"A$1", StartCell{1, 1}}, Case{"AAA7", StartCell{703, 7}}, Case{"A1B", {}},
                          Case{"1A", {}}, Case{"AB", {}}, Case{"ABCD1", {}}, Case{"A4294967296", {}}})
        EXPECT_EQ(parseStartCell(c.text), c.cell) << c.text;

    // Typing a, b, 1, 2 shows AB12.
    std::string box;
    for (char k : std::string("ab12"))
        if (auto key = startCellKey(k, static_cast<int>(box.size()), false)) box += *key;
    EXPECT_EQ(box, "AB12");
    // The key filter refuses '$' even though parsing accepts it.
    EXPECT_FALSE(startCellKey('$', 2, false));
    // Eight characters fill the box, unless the key replaces a selection.
    EXPECT_FALSE(startCellKey('A', 8, false)) << "a ninth character";
    EXPECT_EQ(startCellKey('A', 8, true), 'A') << "over a selection";
    EXPECT_EQ(startCellKey(kBackspace, 8, false), kBackspace);
    EXPECT_EQ(startCellText(703, 4), "AAA4");
}

TEST(CellText, onlyPlainNumbersAreNumbers) {
    for (const char* n : {"1", "-1.5", "+2", ".5", "5.", "2E3", "1e-5"})
        EXPECT_TRUE(numberOf(n).has_value()) << n;
    // Surrounding spaces, a decimal comma, hex, inf and nan are refused.
    for (const char* t :
         {"", " 1", "1 ", "=1+1", "-", "+", "1,5", "1.2.3", "0x10", "1E", "inf", "nan", "@1", "12abc"})
        EXPECT_FALSE(numberOf(t).has_value()) << t;
    EXPECT_EQ(*numberOf("-1.5"), -1.5);
}
