// The calibration warning: its text with the date as yyyy-mm-dd whatever the user's locale, and
// the silencing that only a ticked box and OK ask for.
#include "link/calibration_warning.h"
#include "platform/qt/box_button.h"
#include "qt_app.h"

#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QTest>
#include <clocale>
#include <gtest/gtest.h>

using namespace linktest;

namespace {

class CalibrationWarning : public ::testing::Test {
  protected:
    // Shown and filled as the exposure arrival does it.
    void warn(int32_t serial, vb::Date calibrated) {
        w.show();
        w.EdSerial = serial;
        w.EdCalibrated = calibrated;
        w.RefreshInfo();
    }
    void pressOk() { QTest::mouseClick(w.boxOK, Qt::LeftButton); }

    QtAppGuard app;
    std::vector<std::pair<int32_t, std::string>> silenced;
    dlgCalibrationWarning w{
        [this](int32_t serial, const std::string& date) { silenced.emplace_back(serial, date); }};
};

TEST_F(CalibrationWarning, loadsWithNoDetectorAndAnUntickedBox) {
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), "Instrument calibration");
    EXPECT_EQ(w.EdSerial, 0);
    EXPECT_NEAR(w.EdCalibrated, vb::Now(), 1.0 / 24);
    EXPECT_FALSE(w.chkShowAgain->isChecked());
    EXPECT_EQ(w.chkShowAgain->text(), "Do not show warning again for this detector.");
}

TEST_F(CalibrationWarning, theLabelGivesTheDateAsYearMonthDayInAnyLocale) {
    const std::string expected = "Calibration date: 2020-05-01\n"
                                 "This detector was calibrated more than one year ago.\n"
                                 "To ensure its accuracy, please consider a detector\n"
                                 "calibration.";
    const char* before = std::setlocale(LC_ALL, nullptr);
    const std::string saved = before ? before : "C";
    for (const char* locale : {"C", "de_DE.UTF-8", "en_US.UTF-8"}) {
        std::setlocale(LC_ALL, locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        vb::setDecimalSeparator(std::string(locale).starts_with("de") ? ',' : '.');
        warn(77, vb::DateSerial(2020, 5, 1) + 0.75); // the time of day is not shown
        EXPECT_EQ(w.sc_labInfo->text().toStdString(), expected) << locale;
    }
    std::setlocale(LC_ALL, saved.c_str());
    QLocale::setDefault(QLocale::c());
    vb::setDecimalSeparator('.');
}

TEST_F(CalibrationWarning, okSilencesThisDetectorAndDateOnlyWhenTicked) {
    warn(77, vb::DateSerial(2020, 5, 1));
    pressOk();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(silenced.empty());

    warn(77, vb::DateSerial(2020, 5, 1));
    w.chkShowAgain->click();
    pressOk();
    EXPECT_EQ(silenced, (decltype(silenced){{77, "2020-05-01"}}));

    // The box keeps its state while the window stays loaded; a later warning refills the window.
    warn(-5, vb::DateSerial(2021, 12, 31));
    EXPECT_TRUE(w.chkShowAgain->isChecked());
    pressOk();
    EXPECT_EQ(silenced.back(), (std::pair<int32_t, std::string>{-5, "2021-12-31"}));
}

TEST_F(CalibrationWarning, closingByTheTitleBarHidesItAndSilencesNothing) {
    warn(77, vb::DateSerial(2020, 5, 1));
    w.chkShowAgain->setChecked(true);
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(silenced.empty());
    EXPECT_TRUE(w.chkShowAgain->isChecked());
}

TEST_F(CalibrationWarning, aDateThatCannotBeWrittenSilencesNothing) {
    warn(77, -700000.0); // before the year 100
    EXPECT_FALSE(w.sc_labInfo->text().contains(QStringLiteral("-01")));
    w.chkShowAgain->setChecked(true);
    pressOk();
    EXPECT_TRUE(silenced.empty());
    EXPECT_FALSE(dlgCalibrationWarning::isoDate(-700000.0).has_value());
    EXPECT_EQ(dlgCalibrationWarning::isoDate(vb::DateSerial(2024, 2, 3)), "2024-02-03");
}

} // namespace
