// The keyboard in every dialog whose buttons are drawn: Return and Enter press the default button,
// Escape cancels, and a focused control that uses Return for itself keeps it. Keys and clicks are
// real events on the focused widget, as a user's would be.
#include "main_window_fixture.h"

#include "app/about_dialog.h"
#include "app/fdd_dialog.h"
#include "app/settings_dialog.h"
#include "app/settings_file.h"
#include "excel/columns.h"
#include "link/calibration_warning.h"
#include "link/tab_strip.h"
#include "link/tavo_settings_dialog.h"
#include "model/context.h"
#include "platform/qt/box_button.h"
#include "platform/qt/focus_mark.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <set>

namespace {

class DialogKeys;

// One dialog: opened with a change made by the user that OK keeps and Cancel drops.
struct DialogCase {
    const char* name;
    std::function<void(DialogKeys&)> openAndChange;
    std::function<void(DialogKeys&)> expectOk;
    std::function<void(DialogKeys&)> expectCancel;
};

class DialogKeys : public MainWindowFixture {
  protected:
    ProgramContext ctx;
    SettingsFile file;
    clsTavoConfiguration config; // 13 zero bytes
    std::vector<std::pair<int32_t, std::string>> silenced;
    std::unique_ptr<QWidget> dialog;

    void SetUp() override {
        MainWindowFixture::SetUp();
        file.setPath(dataFile("mirelon.ini"));
    }

    // Shows the dialog as its command does (modal ones without their own event loop) and waits
    // until it has the keyboard.
    template <class D> D& show(std::unique_ptr<D> d) {
        D& ref = *d;
        dialog = std::move(d);
        dialog->show();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return ref;
    }
    template <class D> D& as() { return *static_cast<D*>(dialog.get()); }

    // The key goes where the user's would: to the focused control, else to the window.
    void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        if (target == nullptr || target->window() != dialog.get()) target = dialog.get();
        QTest::keyClick(target, key, mods);
    }
    void selectAllAndType(QLineEdit* box, const QString& text) {
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
    }
    std::string storedSettingsValue(const char* key) const {
        return file.ReadIniValue("Settings", key, "<none>");
    }

    // Every dialog with drawn buttons. A member, so the lambdas reach the fixture through t.
    std::vector<DialogCase> cases() {
        return {
            {"About", [](DialogKeys& t) { t.show(std::make_unique<frmAbout>()); },
             [](DialogKeys& t) { EXPECT_EQ(t.as<frmAbout>().result(), QDialog::Accepted); },
             [](DialogKeys& t) { EXPECT_EQ(t.as<frmAbout>().result(), QDialog::Rejected); }},
            {"FDD compensation",
             [](DialogKeys& t) {
                 t.ctx.gFDDCompensation = false;
                 t.ctx.gFDDMeasuredDistance = t.ctx.gFDDCalculatedDistance = 1000;
                 auto& d = t.show(std::make_unique<frmFDDCompensation>(t.ctx, t.prompt));
                 QTest::mouseClick(d.chkEnable, Qt::LeftButton, {}, QPoint(6, d.chkEnable->height() / 2));
                 t.selectAllAndType(d.txtMeasured, QStringLiteral("800")); // the focus stays there
             },
             [](DialogKeys& t) {
                 EXPECT_TRUE(t.ctx.gFDDCompensation);
                 EXPECT_EQ(t.ctx.gFDDMeasuredDistance, 800);
                 EXPECT_EQ(t.as<frmFDDCompensation>().result(), QDialog::Accepted);
             },
             [](DialogKeys& t) {
                 EXPECT_FALSE(t.ctx.gFDDCompensation);
                 EXPECT_EQ(t.ctx.gFDDMeasuredDistance, 1000);
             }},
            {"Settings",
             [](DialogKeys& t) {
                 t.ctx.PlaySound = false;
                 t.ctx.StartCol = 1;
                 t.file.SaveSettings(t.ctx);
                 t.ctx.StartCol = 5; // changed in the main window, not saved
                 SettingsDialogServices s{&t.ctx, &t.file, &t.prompt, [&t] { return t.devices; },
                                          t.dataFolder()};
                 auto& d = t.show(std::make_unique<frmSettings>(std::move(s)));
                 QTest::mouseClick(d.checkPlaySound, Qt::LeftButton); // ticks it and takes the focus
                 ASSERT_TRUE(d.checkPlaySound->isChecked());
             },
             [](DialogKeys& t) {
                 EXPECT_TRUE(t.ctx.PlaySound);
                 EXPECT_EQ(t.ctx.StartCol, 5);
                 EXPECT_EQ(t.storedSettingsValue("PlaySound"), "True");
             },
             [](DialogKeys& t) {
                 EXPECT_FALSE(t.ctx.PlaySound);
                 EXPECT_EQ(t.ctx.StartCol, 5) << "Cancel changes nothing the program holds";
                 EXPECT_EQ(t.storedSettingsValue("PlaySound"), "False");
             }},
            {"Instrument Settings",
             [](DialogKeys& t) {
                 auto& d = t.show(std::make_unique<frmTavoSettings>());
                 d.SetConfig(&t.config);
                 QTest::mouseClick(d.enmBackLight->button(2), Qt::LeftButton, {}, QPoint(6, 6));
             },
             [](DialogKeys& t) {
                 auto& d = t.as<frmTavoSettings>();
                 EXPECT_TRUE(d.Ok);
                 d.GetConfig(&t.config);
                 EXPECT_EQ(t.config.BackLightMenuIndex, 2);
             },
             [](DialogKeys& t) { EXPECT_FALSE(t.as<frmTavoSettings>().Ok); }},
            {"Calibration warning",
             [](DialogKeys& t) {
                 auto& d = t.show(
                     std::make_unique<dlgCalibrationWarning>([&t](int32_t serial, const std::string& date) {
                         t.silenced.emplace_back(serial, date);
                     }));
                 d.EdSerial = 77;
                 d.EdCalibrated = vb::DateSerial(2020, 5, 1);
                 d.RefreshInfo();
                 QTest::mouseClick(d.chkShowAgain, Qt::LeftButton, {},
                                   QPoint(6, d.chkShowAgain->height() / 2));
                 ASSERT_TRUE(d.chkShowAgain->isChecked());
             },
             [](DialogKeys& t) {
                 EXPECT_EQ(t.silenced, (std::vector<std::pair<int32_t, std::string>>{{77, "2020-05-01"}}));
             },
             [](DialogKeys& t) {
                 EXPECT_TRUE(t.silenced.empty()) << "hidden without writing";
                 EXPECT_TRUE(t.as<dlgCalibrationWarning>().chkShowAgain->isChecked());
             }},
        };
    }
};

TEST_F(DialogKeys, returnAndEnterPressTheDefaultButtonEscapeCancels) {
    struct Key {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool ok;
    };
    const Key keys[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, true},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, true},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, false},
    };
    for (const DialogCase& c : cases())
        for (const Key& k : keys) {
            SCOPED_TRACE(std::string(c.name) + ", " + k.name);
            silenced.clear();
            c.openAndChange(*this);
            ASSERT_TRUE(dialog->isVisible());
            press(k.key, k.mods);
            EXPECT_FALSE(dialog->isVisible());
            (k.ok ? c.expectOk : c.expectCancel)(*this);
            EXPECT_TRUE(prompt.calls.empty()) << prompt.calls.front().text;
            dialog.reset();
        }
}

// Tab goes round the dialog's controls that can be seen, each once, with the focus ring around
// the one that has the keyboard; Shift+Tab goes round them the other way.
TEST_F(DialogKeys, tabGoesRoundTheVisibleControlsWithTheFocusRing) {
    const auto expected = [this](const char* name) -> std::vector<QWidget*> {
        const std::string n = name;
        if (n == "About") return {as<frmAbout>().OKBox};
        if (n == "FDD compensation") {
            auto& d = as<frmFDDCompensation>();
            return {d.chkEnable, d.txtMeasured, d.txtCalculated, d.boxOK};
        }
        if (n == "Settings") {
            auto& d = as<frmSettings>();
            return {d.comboPorts,
                    d.StartCell,
                    d.checkIncExpNumber,
                    d.checkIncSerial,
                    d.checkIncExpDate,
                    d.checkIncludeSettings,
                    d.chkAutoChartToExcel,
                    d.checkPlaySound,
                    d.chkDisplayRefKv,
                    d.boxOK,
                    d.boxCancel};
        }
        if (n == "Calibration warning") {
            auto& d = as<dlgCalibrationWarning>();
            return {d.chkShowAgain, d.boxOK};
        }
        return {}; // the instrument settings: below
    };
    const auto ringAround = [](const QWidget* w) {
        const auto* ring =
            w->parentWidget()->findChild<QWidget*>(QStringLiteral("focusMark"), Qt::FindDirectChildrenOnly);
        const int k = kFocusMarkWidth;
        return ring != nullptr && ring->isVisible() &&
               ring->geometry() == w->geometry().adjusted(-k, -k, k, k);
    };
    // The controls that Tab (or Shift+Tab) reaches, from the focused one round to it again.
    const auto round = [&](Qt::KeyboardModifiers mods) {
        std::vector<QWidget*> seen;
        QWidget* start = QApplication::focusWidget();
        for (int i = 0; i < 40; ++i) {
            press(Qt::Key_Tab, mods);
            QWidget* at = QApplication::focusWidget();
            EXPECT_TRUE(at != nullptr && at->isVisible() && at->window() == dialog.get());
            if (at == nullptr) break;
            EXPECT_TRUE(ringAround(at)) << at->objectName().toStdString();
            seen.push_back(at);
            if (at == start) break;
        }
        return seen;
    };
    for (const DialogCase& c : cases()) {
        SCOPED_TRACE(c.name);
        c.openAndChange(*this);
        QWidget* start = QApplication::focusWidget();
        ASSERT_NE(start, nullptr);
        const std::vector<QWidget*> forward = round(Qt::NoModifier);
        ASSERT_FALSE(forward.empty());
        EXPECT_EQ(forward.back(), start) << "back where it began";
        EXPECT_EQ(std::set<QWidget*>(forward.begin(), forward.end()).size(), forward.size()) << "each once";
        if (std::vector<QWidget*> want = expected(c.name); !want.empty()) {
            // In the order given, starting after the control that had the focus.
            const auto from = std::find(want.begin(), want.end(), start);
            ASSERT_NE(from, want.end());
            std::rotate(want.begin(), from + 1, want.end());
            EXPECT_EQ(forward, want);
        }
        std::vector<QWidget*> backward = round(Qt::ShiftModifier);
        std::reverse(backward.begin(), backward.end() - 1);
        EXPECT_EQ(backward, forward);
        dialog.reset();
    }
}

// The instrument settings' tab strip takes the keyboard: the arrows turn the page, and Tab
// then reaches the controls of the page shown only.
TEST_F(DialogKeys, theInstrumentSettingsPagesTurnWithTheArrowsAndTabStaysOnThePageShown) {
    auto& d = show(std::make_unique<frmTavoSettings>());
    d.SetConfig(&config);
    const auto reached = [this] {
        std::set<QWidget*> seen;
        for (int i = 0; i < 40; ++i) {
            press(Qt::Key_Tab);
            seen.insert(QApplication::focusWidget());
        }
        return seen;
    };
    for (int page : {0, 1}) {
        SCOPED_TRACE(page);
        const std::set<QWidget*> seen = reached();
        EXPECT_TRUE(seen.count(d.tabBox) && seen.count(d.OKBox) && seen.count(d.CancelBox));
        const QWidget* shown = page == 0 ? d.fraGeneral : d.fraUnits;
        const QWidget* hidden = page == 0 ? d.fraUnits : d.fraGeneral;
        int onPage = 0;
        for (QWidget* w : seen) {
            ASSERT_NE(w, nullptr) << "the keyboard left the dialog";
            EXPECT_FALSE(hidden->isAncestorOf(w)) << w->objectName().toStdString();
            EXPECT_TRUE(w->isVisible());
            onPage += shown->isAncestorOf(w);
        }
        EXPECT_GE(onPage, 3) << "the page's own controls";
        d.tabBox->setFocus();
        press(Qt::Key_Right);
        EXPECT_EQ(d.tabBox->current(), 1);
        EXPECT_TRUE(d.fraUnits->isVisible());
    }
    press(Qt::Key_Left);
    EXPECT_EQ(d.tabBox->current(), 0);
    EXPECT_TRUE(d.fraGeneral->isVisible());
}

// Tab goes through each page of the instrument settings in reading order (the Units page down its
// left column, then down its right one) and into each option group onto its chosen option, so a
// Space there changes nothing; Shift+Tab goes the other way.
TEST_F(DialogKeys, instrumentSettingsTabInReadingOrderOntoTheChosenOptions) {
    using namespace tavoconfig;
    // Wherever a group offers more than the first choice, a later one is chosen.
    const std::pair<int, uint8_t> chosen[] = {{TimeUnit, 1},       {LightUnit, 1},      {CtDoseUnit, 1},
                                              {CtTempUnit, 1},     {CtPressureUnit, 1}, {SurveyDoseUnit, 2},
                                              {SurveyTimeUnit, 2}, {AutoPowerOff, 1},   {BackLight, 3}};
    for (const auto& [byte, value] : chosen)
        config.field(byte) = value;
    const TavoTRX::ConfigBytes before = config.bytes();
    auto& d = show(std::make_unique<frmTavoSettings>());
    d.SetConfig(&config);
    // The option of the record's choice.
    const auto option = [&](int byte) -> QWidget* {
        return d.group(byte)->button(before[static_cast<size_t>(byte)]);
    };
    struct Page {
        const char* name;
        std::vector<QWidget*> order; // from the tab strip round to it
    };
    const Page pages[] = {
        {"General",
         {d.cbxTrigDelay, d.cbxCalcDelay, d.cbxkVpDelay, option(AutoPowerOff), option(BackLight), d.OKBox,
          d.CancelBox, d.tabBox}},
        {"Units",
         {option(DoseUnit), option(TimeUnit), option(LightUnit), option(CtTempUnit), option(CtDoseUnit),
          option(CtPressureUnit), option(SurveyDoseUnit), option(SurveyTimeUnit), d.OKBox, d.CancelBox,
          d.tabBox}},
    };
    const auto name = [](const std::vector<QWidget*>& ws) {
        std::string s;
        for (const QWidget* w : ws)
            s += (w ? w->objectName().toStdString() : "-") + " ";
        return s;
    };
    d.tabBox->setFocus();
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        std::vector<QWidget*> forward, backward;
        for (size_t i = 0; i < page.order.size(); ++i) {
            press(Qt::Key_Tab);
            forward.push_back(QApplication::focusWidget());
            if (qobject_cast<QRadioButton*>(forward.back())) press(Qt::Key_Space);
        }
        EXPECT_EQ(name(forward), name(page.order));
        for (size_t i = 0; i < page.order.size(); ++i) {
            press(Qt::Key_Tab, Qt::ShiftModifier);
            backward.push_back(QApplication::focusWidget());
        }
        std::vector<QWidget*> reversed(page.order.rbegin() + 1, page.order.rend());
        reversed.push_back(d.tabBox);
        EXPECT_EQ(name(backward), name(reversed));
        d.GetConfig(&config);
        EXPECT_EQ(config.bytes(), before) << "Space on a chosen option changes nothing";
        ASSERT_EQ(QApplication::focusWidget(), d.tabBox);
        press(Qt::Key_Right);
    }
}

// The option chosen with the arrows becomes the group's Tab stop; a group whose chosen option is
// disabled (a Roentgen unit not offered) is reached on its first option that can be chosen.
TEST_F(DialogKeys, instrumentSettingsTabStopFollowsTheChoice) {
    using namespace tavoconfig;
    config.XRayUnit = 1; // Roentgen, not offered
    auto& d = show(std::make_unique<frmTavoSettings>());
    d.SetConfig(&config);
    d.tabBox->setFocus();
    press(Qt::Key_Right);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), d.enmDoseUnit->button(0)) << "Gray, the one that can be chosen";
    EXPECT_TRUE(d.enmDoseUnit->button(1)->isChecked()) << "the record's choice stays until the user moves";
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), d.enmTimeUnit->button(0));
    press(Qt::Key_Right); // Minute
    EXPECT_TRUE(d.enmTimeUnit->button(1)->isChecked());
    press(Qt::Key_Tab);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), d.enmTimeUnit->button(1));
    // A press on another option that is let go elsewhere chooses nothing, and leaves the Tab stop.
    QTest::mousePress(d.enmTimeUnit->button(2), Qt::LeftButton, {}, QPoint(6, 6));
    QTest::mouseRelease(d.enmTimeUnit->button(2), Qt::LeftButton, {}, QPoint(-50, -50));
    ASSERT_TRUE(d.enmTimeUnit->button(1)->isChecked());
    press(Qt::Key_Tab);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), d.enmTimeUnit->button(1));
}

TEST_F(DialogKeys, keysWithCtrlOrAltAreNotTheDialogs) {
    for (const DialogCase& c : cases())
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            SCOPED_TRACE(c.name);
            c.openAndChange(*this);
            press(key, Qt::ControlModifier);
            EXPECT_TRUE(dialog->isVisible());
            dialog.reset();
        }
}

// The start cell box checks its text on Return; that Return does not also press OK.
TEST_F(DialogKeys, theStartCellBoxKeepsItsReturn) {
    ctx.StartCol = ctx.StartRow = 1;
    file.SaveSettings(ctx);
    SettingsDialogServices s{&ctx, &file, &prompt, [this] { return devices; }, dataFolder()};
    auto& d = show(std::make_unique<frmSettings>(std::move(s)));

    selectAllAndType(d.StartCell, QStringLiteral("b7"));
    press(Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.startColumn(), 2);
    EXPECT_EQ(d.startRow(), 7);
    EXPECT_EQ(ctx.StartRow, 1) << "nothing stored before OK";
    EXPECT_TRUE(prompt.calls.empty());

    // An invalid cell: the complaint, the box keeps the focus and the dialog stays.
    selectAllAndType(d.StartCell, QStringLiteral("ab"));
    prompt.script({platform::MsgResult::Ok});
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(prompt.texts(), (std::vector<std::string>{excel::kInvalidStartCell}));
    EXPECT_EQ(d.startRow(), 7);

    // From the box, Escape still cancels.
    press(Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(ctx.StartRow, 1);
}

// An open list takes Return (choose the entry) and Escape (close the list) for itself.
TEST_F(DialogKeys, anOpenListKeepsReturnAndEscape) {
    auto& d = show(std::make_unique<frmTavoSettings>());
    d.SetConfig(&config);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Escape");
        QTest::mouseClick(d.cbxTrigDelay, Qt::LeftButton);
        QAbstractItemView* list = d.cbxTrigDelay->view();
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 2000));
        const int before = d.cbxTrigDelay->currentIndex();
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, key);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, 2000));
        EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
        EXPECT_EQ(d.cbxTrigDelay->currentIndex(), key == Qt::Key_Return ? before + 1 : before);
    }
    // The closed list has no use for Return: it presses OK.
    ASSERT_EQ(QApplication::focusWidget(), d.cbxTrigDelay);
    press(Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(d.Ok);
    d.GetConfig(&config);
    EXPECT_EQ(config.TriggDelayMenuIndex, 1);
}

} // namespace
