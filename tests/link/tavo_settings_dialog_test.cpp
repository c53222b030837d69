// The instrument settings dialog on its own: what a record shows, what the controls write back,
// the Roentgen units, OK, Cancel and the title bar's close, the painted tabs.
#include "link/tab_strip.h"
#include "link/tavo_settings_dialog.h"
#include "platform/qt/box_button.h"
#include "qt_app.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace linktest;
using namespace tavoconfig;
using TavoTRX::ConfigBytes;

namespace {

clsTavoConfiguration configOf(const ConfigBytes& bytes, bool roentgen = false) {
    FrameBytes b(13);
    std::copy(bytes.begin(), bytes.end(), b.values().begin());
    clsTavoConfiguration c;
    c.SetFrom(b, 0);
    c.FullDoseUnitMenu(roentgen);
    return c;
}

class TavoSettingsDialog : public ::testing::Test {
  protected:
    // What each control shows, in record order: the list's entry or the checked option's
    // caption, "" for no selection.
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (int k = 0; k < RecordSize; ++k) {
            if (QComboBox* box = d.list(k)) out.push_back(box->currentText().toStdString());
            if (QButtonGroup* g = d.group(k))
                out.push_back(g->checkedButton() ? g->checkedButton()->text().toStdString() : "");
        }
        return out;
    }
    ConfigBytes written(const clsTavoConfiguration& start) const {
        clsTavoConfiguration c = start;
        d.GetConfig(&c);
        return c.bytes();
    }
    QRadioButton* option(int k, int value) const {
        return static_cast<QRadioButton*>(d.group(k)->button(value));
    }
    // Clicks an option as the user does; the option's page is shown first.
    void click(int k, int value) {
        d.show();
        const bool general = k < DoseUnit || k >= AutoPowerOff;
        QTest::mouseClick(d.tabBox, Qt::LeftButton, {}, QPoint(general ? 5 : d.tabBox->width() - 5, 5));
        QRadioButton* b = option(k, value);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->height() / 2, b->height() / 2));
    }

    QtAppGuard app;
    frmTavoSettings d;
};

TEST_F(TavoSettingsDialog, loadsHiddenOnTheGeneralPageWithTheDelayListsFilled) {
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.windowTitle(), "Instrument Settings");
    EXPECT_FALSE(d.Ok);
    EXPECT_EQ(d.currentTab(), 0);
    EXPECT_EQ(d.tabCount(), 2);
    EXPECT_FALSE(d.fraGeneral->isHidden());
    EXPECT_TRUE(d.fraUnits->isHidden());
    EXPECT_EQ(d.cbxkVpDelay->count(), 13);
    EXPECT_EQ(d.cbxkVpDelay->itemText(12), "2000 ms");
    EXPECT_EQ(d.cbxTrigDelay->itemText(8), "2000 ms");
    EXPECT_EQ(d.cbxCalcDelay->itemText(4), "7.0 s");
    // The delay lists stand trigger, calculation, kVp from the top.
    d.show();
    EXPECT_LT(d.cbxTrigDelay->y(), d.cbxCalcDelay->y());
    EXPECT_LT(d.cbxCalcDelay->y(), d.cbxkVpDelay->y());
    // Every control fits the window.
    EXPECT_GE(d.width(), d.minimumSizeHint().width());
    EXPECT_GE(d.height(), d.minimumSizeHint().height());
}

TEST_F(TavoSettingsDialog, aRecordOfZerosShowsTheFirstChoicesAndOkWritesItBack) {
    const clsTavoConfiguration zeros = configOf({});
    d.SetConfig(&zeros);
    EXPECT_EQ(shown(),
              (std::vector<std::string>{"0", "0", "0.5 s", "Gray", "Second", "cd/m2  &&  lux", "Gray",
                                        "Celsius", "kPa", "Gray", "Second", "5 min", "Off"}));
    EXPECT_EQ(written(configOf({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9})), ConfigBytes{});
}

TEST_F(TavoSettingsDialog, everyControlShowsItsByteAndWritesItBack) {
    const ConfigBytes last = {12, 8, 4, 1, 2, 1, 3, 1, 1, 2, 2, 3, 4};
    const clsTavoConfiguration c = configOf(last, true);
    d.SetConfig(&c);
    EXPECT_EQ(shown(), (std::vector<std::string>{"2000 ms", "2000 ms", "7.0 s", "Roentgen", "Hour",
                                                 "fL  &&  fc", "Roentgen cm", "Fahrenheit", "mmHg", "Sievert",
                                                 "Hour", "Never", "Always On"}));
    EXPECT_EQ(written(configOf({})), last);
}

TEST_F(TavoSettingsDialog, theRoentgenUnitsAreOfferedOnlyWhenTheInstrumentSaysSo) {
    const std::vector<QRadioButton*> roentgen = {option(DoseUnit, 1), option(CtDoseUnit, 2),
                                                 option(CtDoseUnit, 3), option(SurveyDoseUnit, 1)};
    for (bool offered : {false, true, false}) {
        const clsTavoConfiguration c = configOf({}, offered);
        d.SetConfig(&c);
        for (QRadioButton* b : roentgen)
            EXPECT_EQ(b->isEnabled(), offered) << b->objectName().toStdString();
        EXPECT_TRUE(option(SurveyDoseUnit, 2)->isEnabled()); // Sievert is always there
    }

    // A record that already says Roentgen keeps it shown; the user can leave it but not return.
    const clsTavoConfiguration c = configOf({0, 0, 0, 1}, false);
    d.SetConfig(&c);
    EXPECT_TRUE(option(DoseUnit, 1)->isChecked());
    EXPECT_EQ(written(c)[DoseUnit], 1);
    click(DoseUnit, 0);
    click(DoseUnit, 1);
    EXPECT_TRUE(option(DoseUnit, 0)->isChecked());
    EXPECT_EQ(written(c)[DoseUnit], 0);
}

TEST_F(TavoSettingsDialog, theNarrowOptionsNeverAndAlwaysOnWriteTheirValues) {
    const clsTavoConfiguration c = configOf({});
    d.SetConfig(&c);
    click(AutoPowerOff, 3);
    click(BackLight, 4);
    const ConfigBytes w = written(c);
    EXPECT_EQ(w[AutoPowerOff], 3);
    EXPECT_EQ(w[BackLight], 4);
    // They show as bare circles; their labels say what they are.
    EXPECT_LT(option(AutoPowerOff, 3)->width(), option(AutoPowerOff, 0)->width());
    EXPECT_LT(option(BackLight, 4)->width(), option(BackLight, 1)->width());
}

TEST_F(TavoSettingsDialog, bytesBeyondTheChoicesShowNothingAndAreKeptUnlessTheUserChooses) {
    const ConfigBytes odd = {13, 9, 200, 2, 3, 2, 4, 2, 2, 3, 3, 4, 5};
    const clsTavoConfiguration c = configOf(odd, true);
    d.SetConfig(&c);
    EXPECT_EQ(shown(), std::vector<std::string>(13, ""));
    // Written back as they came, even into a record object that holds other values.
    EXPECT_EQ(written(configOf({})), odd);

    // A choice the user makes is written; the other bytes stay as they came.
    d.cbxkVpDelay->setCurrentIndex(3);
    click(CtDoseUnit, 1);
    ConfigBytes expected = odd;
    expected[kVpDelay] = 3;
    expected[CtDoseUnit] = 1;
    EXPECT_EQ(written(configOf({})), expected);

    // The next record shows normally again.
    const clsTavoConfiguration normal = configOf({1, 1, 1});
    d.SetConfig(&normal);
    EXPECT_EQ(shown()[CtDoseUnit], "Gray");
    EXPECT_EQ(shown()[kVpDelay], "2 ms");
}

TEST_F(TavoSettingsDialog, cancelAndTheTitleBarsCloseLeaveTheRecordAsItWasAndOkFalse) {
    const ConfigBytes start = {1, 2, 3};
    for (const char* how : {"Cancel", "close", "Escape"}) {
        clsTavoConfiguration c = configOf(start);
        d.Ok = true;
        d.SetConfig(&c);
        d.show();
        click(AutoPowerOff, 3);
        if (std::string(how) == "Cancel")
            QTest::mouseClick(d.CancelBox, Qt::LeftButton);
        else if (std::string(how) == "close")
            d.close();
        else
            QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible()) << how;
        EXPECT_FALSE(d.Ok) << how;
        EXPECT_EQ(c.bytes(), configOf(start).bytes()) << how;
    }
    d.show();
    QTest::mouseClick(d.OKBox, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(d.Ok);
}

TEST_F(TavoSettingsDialog, aPressOnTheStripSelectsTheTabUnderItAndTheTabOutlastsAClose) {
    d.show();
    QTest::mouseClick(d.tabBox, Qt::LeftButton, {}, QPoint(d.tabBox->width() * 3 / 4, 5));
    EXPECT_EQ(d.currentTab(), 1);
    EXPECT_EQ(d.tabBox->current(), 1);
    EXPECT_TRUE(d.fraGeneral->isHidden());
    EXPECT_FALSE(d.fraUnits->isHidden());

    // SetConfig keeps the tab; hiding and showing again too.
    const clsTavoConfiguration c = configOf({});
    d.SetConfig(&c);
    QTest::mouseClick(d.OKBox, Qt::LeftButton);
    d.show();
    EXPECT_EQ(d.currentTab(), 1);
    EXPECT_FALSE(d.fraUnits->isHidden());

    QTest::mouseClick(d.tabBox, Qt::LeftButton, {}, QPoint(d.tabBox->width() / 4, 5));
    EXPECT_EQ(d.currentTab(), 0);
    EXPECT_FALSE(d.fraGeneral->isHidden());
}

TEST(TabStripTabAt, pressesAreDividedIntoEqualCellsAndClamped) {
    struct Case {
        double x, left, width;
        int count, tab;
    };
    const Case cases[] = {
        {0, 0, 400, 2, 0},     {199, 0, 400, 2, 0},  {200, 0, 400, 2, 1},   {399, 0, 400, 2, 1},
        {-50, 0, 400, 2, 0},   {-300, 0, 400, 2, 0}, {400, 0, 400, 2, 1},   {5000, 0, 400, 2, 1},
        {260, 60, 400, 2, 1},  {259, 60, 400, 2, 0}, {199.5, 0, 400, 2, 1}, // 199.5 rounds to 200 (even)
        {198.5, 0, 400, 2, 0}, {150, 0, 301, 2, 1},  {5, 0, 1, 2, 0},       // cells of no width
    };
    for (const Case& c : cases)
        EXPECT_EQ(TabStrip::tabAt(c.x, c.left, c.width, c.count), c.tab)
            << "x " << c.x << " left " << c.left << " width " << c.width;
}

TEST(TabStripPaint, theCurrentTabIsShadedAndItsCaptionBright) {
    QtAppGuard app;
    TabStrip strip({QStringLiteral("General"), QStringLiteral("Units")});
    strip.resize(400, 25);
    strip.setCurrent(1);
    const QImage img = strip.grab().toImage();
    // The other cell is the plain strip; the current one starts at grey 100 and darkens downwards.
    EXPECT_EQ(img.pixelColor(100, 2), QColor(60, 60, 60));
    EXPECT_EQ(img.pixelColor(210, 3), QColor(97, 97, 97));
    EXPECT_EQ(img.pixelColor(210, 20), QColor(80, 80, 80));
}

} // namespace
