#include "analysis_records.h"
#include "helper/quillon.h"
#include "helper/std_string.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

using analysis_records::Record;
using analysis_records::word;

namespace {

// The program runs under the user's locale; the library must still read "0.5" as 0.5.
class CommaLocale : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = std::setlocale(LC_ALL, nullptr);
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8"})
            if (std::setlocale(LC_ALL, name) && *std::localeconv()->decimal_point == ',') return;
        std::setlocale(LC_ALL, saved_.c_str());
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

  private:
    std::string saved_;
};

TEST_F(CommaLocale, numbersKeepTheDecimalPoint) {
    quillon_impl::StdString s("0.5");
    EXPECT_EQ(s.ToDouble(-1), 0.5);
    s.Assign("0,5");
    EXPECT_EQ(s.ToDouble(-1), 0.0); // the comma ends the number, as in the C locale
    s.Format("%.2f", 2.25);
    EXPECT_STREQ(s.c_str(), "2.25");

    Record r;
    r.sensor = "mAs/mA";
    r.mAsA = "0.5";
    r.gainRatio = "0.5;1;1;1";
    r.channels = {{1, std::vector<uint16_t>(11, word(8, 0))}};
    std::vector<double> out(11);
    ASSERT_EQ(auxGetmAs(out.data(), 11, r.text().c_str()), 11);
    EXPECT_DOUBLE_EQ(out[0], 4 * 0.5); // sample 8 x gain 0.5, times a = 0.5
    EXPECT_DOUBLE_EQ(out[1], 4);
}

} // namespace
