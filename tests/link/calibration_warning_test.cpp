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

    warn(-5, vb::DateSerial(2021, 12, 31));
    w.chkShowAgain->click();
    pressOk();
    EXPECT_EQ(silenced.back(), (std::pair<int32_t, std::string>{-5, "2021-12-31"}));
}

// The box keeps its state while the warning is shown again for the same detector and date, and is
// unticked when the window is filled for another detector or date, open or put away: a tick given
// for one never silences another, by OK, Return or Space.
TEST_F(CalibrationWarning, aTickGivenForOneDetectorAndDateNeverSilencesAnother) {
    struct Case {
        const char* name;
        bool okFirst; // the first warning was put away with OK (it silenced its detector)
        int32_t serial;
        vb::Date calibrated;
        bool kept; // the box is still ticked
    };
    const vb::Date first = vb::DateSerial(2020, 5, 1);
    const Case cases[] = {
        {"another detector while the warning is open", false, 77, first, false},
        {"another detector after OK silenced the first", true, 77, first, false},
        {"another calibration date of the same detector", false, 67890, vb::DateSerial(2021, 1, 2), false},
        {"the same detector and date again", false, 67890, first + 0.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        silenced.clear();
        warn(67890, first);
        QTest::keyClick(w.chkShowAgain, Qt::Key_Space);
        ASSERT_TRUE(w.chkShowAgain->isChecked());
        if (c.okFirst) pressOk();
        ASSERT_EQ(silenced.size(), c.okFirst ? 1u : 0u);
        silenced.clear();

        warn(c.serial, c.calibrated);
        EXPECT_EQ(w.chkShowAgain->isChecked(), c.kept);
        QTest::keyClick(w.chkShowAgain, Qt::Key_Return);
        EXPECT_FALSE(w.isVisible()) << "Return pressed OK";
        if (c.kept) {
            EXPECT_EQ(silenced, (decltype(silenced){{67890, "2020-05-01"}}));
        } else {
            EXPECT_TRUE(silenced.empty());
        }
        // Space ticks the box of the warning shown (it did not untick a tick left over).
        warn(c.serial + 1, c.calibrated);
        QTest::keyClick(w.chkShowAgain, Qt::Key_Space);
        EXPECT_TRUE(w.chkShowAgain->isChecked());
        w.chkShowAgain->setChecked(false);
        w.hide();
    }
}

// Every filling puts the keyboard's place back on the check box, also of a warning refilled while
// it is open, where the user had gone on to OK.
TEST_F(CalibrationWarning, everyFillingPutsTheKeyboardOnTheCheckBox) {
    for (const int32_t serial : {77, 77, 67890}) {
        SCOPED_TRACE(serial);
        w.boxOK->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(w.focusWidget(), w.boxOK);
        warn(serial, vb::DateSerial(2020, 5, 1));
        EXPECT_EQ(w.focusWidget(), w.chkShowAgain);
    }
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
