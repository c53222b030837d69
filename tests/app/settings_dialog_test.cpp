// File > Settings: the start cell, the port list, the switches, OK and Cancel.
#include "main_window_fixture.h"
#include "modal_helper.h"

#include "app/settings_dialog.h"
#include "app/settings_file.h"
#include "excel/columns.h"
#include "model/context.h"
#include "platform/qt/box_button.h"
#include "platform/qt/skin_label.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// One to three letters, then digits, with a '$' skipped. Columns count in bijective base 26: IZ =
// 9·26 + 26 = 260, ZZ = 26·26 + 26 = 702, ABC = 1·676 + 2·26 + 3 = 731. A row too large to parse
// is refused.
TEST(StartCell, letterAndDigitRules) {
    struct Case {
        const char* text;
        std::optional<excel::StartCell> cell;
    };
    const std::vector<Case> cases = {
        {"A1", excel::StartCell{1, 1}},
        {"B12", excel::StartCell{2, 12}},
        {"IZ999", excel::StartCell{260, 999}},
        {"ZZ3", excel::StartCell{702, 3}},
        {"A$1", excel::StartCell{1, 1}},
        {"AB", std::nullopt},
        {"1A", std::nullopt},
        {"ABC1", excel::StartCell{731, 1}}, // three letters: columns past ZZ
        {"ABCD1", std::nullopt},
        {"A1B", std::nullopt},
        {"", std::nullopt},
        {"A99999999999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(excel::parseStartCell(c.text), c.cell) << c.text;
    // ColumnLetter is the inverse: 27 → AA and 703 → AAA.
    EXPECT_EQ(excel::ColumnLetter(1), "A");
    EXPECT_EQ(excel::ColumnLetter(27), "AA");
    EXPECT_EQ(excel::ColumnLetter(702), "ZZ");
    EXPECT_EQ(excel::ColumnLetter(703), "AAA");
    EXPECT_EQ(excel::ColumnNumber("IZ"), 260);
}

// The arguments are the typed key, the current text length and whether a selection will be
// replaced. Letters come back upper-cased and digits pass; '$' and space are refused even though
// parsing accepts '$'. Key code 8 (Backspace) always passes.
TEST(StartCell, keyFilter) {
    EXPECT_EQ(excel::startCellKey('b', 0, false), 'B');
    EXPECT_EQ(excel::startCellKey('7', 3, false), '7');
    EXPECT_EQ(excel::startCellKey('$', 2, false), std::nullopt);
    EXPECT_EQ(excel::startCellKey(' ', 2, false), std::nullopt);
    EXPECT_EQ(excel::startCellKey('A', 8, false), std::nullopt) << "a ninth character";
    EXPECT_EQ(excel::startCellKey('A', 8, true), 'A') << "replacing a selection";
    EXPECT_EQ(excel::startCellKey(8, 8, false), 8) << "Backspace always";
}

class SettingsDialog : public MainWindowFixture {
  protected:
    ProgramContext ctx;
    SettingsFile file;
    std::unique_ptr<frmSettings> dlg;

    void SetUp() override {
        MainWindowFixture::SetUp();
        // The settings file lives in the fixture's data folder; the tests check whether it was
        // written.
        file.setPath(dataFile("mirelon.ini"));
    }
    frmSettings& open() {
        // The ports come through a callback that returns the fixture's devices, so a change made
        // to devices before open is seen.
        SettingsDialogServices s{&ctx, &file, &prompt, [this] { return devices; }, dataFolder()};
        // Assigning a new dialog destroys the one opened before, so a loop may call open
        // repeatedly.
        dlg = std::make_unique<frmSettings>(std::move(s));
        dlg->show();
        dlg->activateWindow();
        // Typed keys and focus changes need the dialog to be the active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        return *dlg;
    }
    void type(const QString& keys) { QTest::keyClicks(dlg->StartCell, keys); }
    void clickOk() { QTest::mouseClick(dlg->boxOK, Qt::LeftButton); }
};

TEST_F(SettingsDialog, opensWithTheSettingsShown) {
    // Column 28 is AB (26 + 2), so the cell shows AB4. COM 3 is the second of the fixture's two
    // ports.
    ctx.COM = 3;
    ctx.StartCol = 28;
    ctx.StartRow = 4;
    ctx.IncludeSerial = true;
    ctx.PlaySound = true;
    ctx.DisplayReferenceKv = false;
    frmSettings& d = open();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Mirelon Settings"));
    ASSERT_EQ(d.comboPorts->count(), 2);
    EXPECT_EQ(d.comboPorts->currentIndex(), 1) << "the port of COM 3";
    EXPECT_EQ(d.StartCell->text(), QStringLiteral("AB4"));
    EXPECT_TRUE(d.checkIncSerial->isChecked());
    EXPECT_FALSE(d.checkIncExpNumber->isChecked());
    EXPECT_TRUE(d.checkPlaySound->isChecked());
    EXPECT_FALSE(d.chkDisplayRefKv->isChecked());
    EXPECT_FALSE(d.windowIcon().isNull());
}

TEST_F(SettingsDialog, typedStartCellIsUpperCasedAndTakenOverByEnter) {
    frmSettings& d = open();
    // The whole text is selected first, so the typed keys replace it instead of running into the
    // nine-character limit.
    d.StartCell->selectAll();
    type(QStringLiteral("b12"));
    EXPECT_EQ(d.StartCell->text(), QStringLiteral("B12"));
    // Return takes the typed cell over without any message.
    QTest::keyClick(d.StartCell, Qt::Key_Return);
    EXPECT_EQ(d.startColumn(), 2);
    EXPECT_EQ(d.startRow(), 12);
    EXPECT_TRUE(prompt.calls.empty());
}

// Each invalid text is refused with one exclamation message; the start cell keeps the 1, 1 it
// opened with, and the whole text is selected for retyping.
TEST_F(SettingsDialog, invalidStartCellsAreRefusedWithTheMessage) {
    for (const char* text : {"AB", "1A", "ABCD1", "A1B"}) {
        SCOPED_TRACE(text);
        prompt.calls.clear();
        frmSettings& d = open();
        d.StartCell->setText(QString::fromLatin1(text));
        EXPECT_FALSE(d.ApplyStartCell());
        ASSERT_EQ(prompt.texts(), (std::vector<std::string>{excel::kInvalidStartCell}));
        EXPECT_EQ(prompt.calls[0].icon, platform::MsgIcon::Exclamation);
        EXPECT_EQ(d.startColumn(), 1);
        EXPECT_EQ(d.startRow(), 1);
        EXPECT_EQ(d.StartCell->selectedText(), d.StartCell->text()) << "the whole text selected";
    }
    frmSettings& d = open();
    d.StartCell->setText(QStringLiteral("A$7"));
    // setText bypasses the key filter, so the '$' reaches the parser.
    EXPECT_TRUE(d.ApplyStartCell()) << "the dollar sign is skipped";
    EXPECT_EQ(d.startRow(), 7);
}

// At eight characters a key typed at the end is refused. With positions 2 to 4 ("123") selected,
// "9" replaces them: AB + 9 + 456 = AB9456.
TEST_F(SettingsDialog, aNinthCharacterNeedsASelectionAndBackspaceAlwaysWorks) {
    frmSettings& d = open();
    d.StartCell->setText(QStringLiteral("AB123456"));
    d.StartCell->end(false);
    type(QStringLiteral("7"));
    EXPECT_EQ(d.StartCell->text(), QStringLiteral("AB123456"));
    QTest::keyClick(d.StartCell, Qt::Key_Backspace);
    EXPECT_EQ(d.StartCell->text(), QStringLiteral("AB12345"));
    d.StartCell->setText(QStringLiteral("AB123456"));
    d.StartCell->setSelection(2, 3);
    type(QStringLiteral("9"));
    EXPECT_EQ(d.StartCell->text(), QStringLiteral("AB9456"));
    // '-', '$', space, é and ß are all refused, so the text stays as it was.
    type(QStringLiteral("-$ "));
    for (const QChar c : {QChar(0xE9), QChar(0xDF)}) { // letters of a keyboard beyond A to Z
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(d.StartCell, &press);
    }
    EXPECT_EQ(d.StartCell->text(), QStringLiteral("AB9456")) << "only letters A to Z and digits";
}

TEST_F(SettingsDialog, leavingTheStartCellTakesItOverOrComplains) {
    frmSettings& d = open();
    d.StartCell->setFocus();
    d.StartCell->selectAll();
    type(QStringLiteral("C5"));
    // Moving the focus away takes the typed cell over, just as Return does.
    d.checkPlaySound->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(d.startColumn(), 3);
    EXPECT_EQ(d.startRow(), 5);
    d.StartCell->setFocus();
    d.StartCell->selectAll();
    type(QStringLiteral("5C"));
    d.checkPlaySound->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(prompt.texts(), (std::vector<std::string>{excel::kInvalidStartCell}));
    // On an invalid cell the message shows, the focus goes back to the box, and the earlier column
    // 3 is kept.
    EXPECT_TRUE(d.StartCell->hasFocus()) << "the focus returns to the box";
    EXPECT_EQ(d.startColumn(), 3);
}

// Port index 1 gives COM 3 and "d7" gives column 4, row 7. The file is written whole, with CRLF
// line ends, a fixed key order and a [Show] section.
TEST_F(SettingsDialog, okWritesExactlyTheSettingsFile) {
    ctx.COM = 1;
    frmSettings& d = open();
    d.comboPorts->setCurrentIndex(1);
    d.StartCell->selectAll();
    type(QStringLiteral("d7"));
    // The click lands at (4, 4), near the check indicator, so it toggles the box.
    QTest::mouseClick(d.checkIncExpNumber, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseClick(d.chkAutoChartToExcel, Qt::LeftButton, {}, QPoint(4, 4));
    d.checkPlaySound->setCheckState(Qt::PartiallyChecked); // greyed counts as unchecked
    clickOk();                                             // the typed cell is taken over first
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(ctx.COM, 3);
    EXPECT_EQ(TempDir::read(dataFile("mirelon.ini")), "[Settings]\r\n"
                                                      "COM=3\r\n"
                                                      "StartCol=4\r\n"
                                                      "StartRow=7\r\n"
                                                      "IncludeSerial=False\r\n"
                                                      "IncludeExposureNr=True\r\n"
                                                      "IncludeExposureDate=False\r\n"
                                                      "IncludeExposureSettings=False\r\n"
                                                      "PlaySound=False\r\n"
                                                      "DisplayReferenceKv=False\r\n"
                                                      "AutoChartToExcel=True\r\n"
                                                      "AMX4p=False\r\n"
                                                      "SinglePhaseCorrection=False\r\n"
                                                      "SkinStyle=False\r\n"
                                                      "UndoRedoInMirelon=True\r\n"
                                                      "UndoRedoInExcel=True\r\n"
                                                      "[Show]\r\n"
                                                      "Chart=True\r\n"
                                                      "LargeValues=True\r\n");
}

// An invalid typed cell makes OK show the message, the dialog stays open and no file is created.
TEST_F(SettingsDialog, okWithAnInvalidTypedStartCellComplainsAndStaysOpen) {
    frmSettings& d = open();
    d.StartCell->selectAll();
    type(QStringLiteral("7D"));
    clickOk();
    EXPECT_EQ(prompt.texts(), (std::vector<std::string>{excel::kInvalidStartCell}));
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(std::filesystem::exists(dataFile("mirelon.ini")));
}

// COM 9 matches no present port, so the first entry is selected and OK stores its COM 1.
TEST_F(SettingsDialog, aComSettingOfNoPresentPortSelectsTheFirstAndOkStoresIt) {
    ctx.COM = 9;
    frmSettings& d = open();
    EXPECT_EQ(d.comboPorts->currentIndex(), 0);
    clickOk();
    EXPECT_EQ(ctx.COM, 1);
}

// With no ports the list holds one placeholder entry, and OK keeps COM 7 and writes it to the
// file.
TEST_F(SettingsDialog, withoutPortsTheListSaysSoAndOkKeepsTheCom) {
    devices.clear();
    ctx.COM = 7;
    frmSettings& d = open();
    ASSERT_EQ(d.comboPorts->count(), 1);
    EXPECT_EQ(d.comboPorts->currentText(), QStringLiteral("No serial ports detected"));
    clickOk();
    EXPECT_EQ(ctx.COM, 7);
    EXPECT_NE(TempDir::read(dataFile("mirelon.ini")).find("COM=7\r\n"), std::string::npos);
}

// Cancel changes nothing: what the program held when the dialog opened stays, also where it
// differs from the settings file (the port list of the main window, an opened log's AMX4+
// correction and distance compensation), and the file is not written.
TEST_F(SettingsDialog, cancelKeepsWhatTheProgramHeld) {
    // The file says one thing and ctx is then changed in memory. Cancel must leave the in-memory
    // values as they were, not reload them from the file.
    const std::string ini = "[Settings]\r\nCOM=3\r\nStartCol=2\r\nStartRow=9\r\nPlaySound=True\r\n";
    TempDir::write(dataFile("mirelon.ini"), ini);
    file.LoadSettings(ctx);
    ctx.COM = 1;
    ctx.StartRow = 40;
    ctx.gAMX4P = true;
    ctx.gFDDCompensation = true;
    ctx.gFDDMeasuredDistance = 650;
    ctx.gFDDCalculatedDistance = 700;
    const ProgramContext before = ctx;
    frmSettings& d = open();
    QTest::mouseClick(d.checkPlaySound, Qt::LeftButton, {}, QPoint(4, 4));
    d.StartCell->selectAll();
    type(QStringLiteral("C7"));
    // Return applies C7 inside the dialog, but Cancel must still discard it.
    QTest::keyClick(d.StartCell, Qt::Key_Return);
    QTest::mouseClick(d.boxCancel, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(ctx.COM, before.COM);
    EXPECT_EQ(ctx.StartCol, before.StartCol);
    EXPECT_EQ(ctx.StartRow, before.StartRow);
    EXPECT_EQ(ctx.PlaySound, before.PlaySound);
    EXPECT_TRUE(ctx.gAMX4P);
    EXPECT_TRUE(ctx.gFDDCompensation);
    EXPECT_EQ(ctx.gFDDMeasuredDistance, 650);
    EXPECT_EQ(ctx.gFDDCalculatedDistance, 700);
    EXPECT_EQ(TempDir::read(dataFile("mirelon.ini")), ini);
    EXPECT_TRUE(prompt.calls.empty());
}

// Each label gets a SkinLabel named "sc_" plus its own name, with the same geometry and font, and
// the original label is hidden. Alignment 3 goes with right alignment here; the next test shows 1
// for left and 2 for centre.
TEST_F(SettingsDialog, labelsBecomeSkinLabelsInPlace) {
    frmSettings& d = open();
    auto* sc = d.findChild<SkinLabel*>(QStringLiteral("sc_Label4"));
    ASSERT_NE(sc, nullptr);
    EXPECT_EQ(sc->text(), QStringLiteral("Default start cell:"));
    EXPECT_EQ(sc->Alignment(), 3);
    EXPECT_EQ(sc->geometry(), d.Label4->geometry());
    EXPECT_EQ(sc->font(), d.Label4->font());
    EXPECT_TRUE(sc->isVisible());
    EXPECT_FALSE(d.Label4->isVisible());
    // The dialog has eight labels, each replaced once.
    EXPECT_EQ(d.findChildren<SkinLabel*>().size(), 8);
    // Every label ends at the same x, right-aligned, left of its check box.
    EXPECT_EQ(d.findChild<SkinLabel*>(QStringLiteral("sc_Label10"))->geometry().right(),
              sc->geometry().right());
    EXPECT_LT(sc->geometry().right(), d.chkDisplayRefKv->x());
}

// A label inside a child frame is moved onto the form at the same place: the frame at (20, 30)
// plus the label at (5, 6) gives (25, 36). Its font is kept.
TEST(SkinLabels, alignmentsAndFramesKeepTheirLook) {
    QWidget form;
    auto* left = new QLabel(QStringLiteral("left"), &form);
    left->setObjectName(QStringLiteral("L"));
    auto* centre = new QLabel(QStringLiteral("centre"), &form);
    centre->setObjectName(QStringLiteral("C"));
    centre->setAlignment(Qt::AlignHCenter);
    auto* frame = new QWidget(&form);
    frame->setGeometry(20, 30, 100, 100);
    auto* inner = new QLabel(QStringLiteral("inner"), frame);
    inner->setObjectName(QStringLiteral("I"));
    inner->setGeometry(5, 6, 50, 20);
    QFont big = inner->font();
    big.setPointSize(14);
    inner->setFont(big);
    SkinLabels(&form);
    EXPECT_EQ(form.findChild<SkinLabel*>(QStringLiteral("sc_L"))->Alignment(), 1);
    EXPECT_EQ(form.findChild<SkinLabel*>(QStringLiteral("sc_C"))->Alignment(), 2);
    auto* sc = form.findChild<SkinLabel*>(QStringLiteral("sc_I"));
    ASSERT_NE(sc, nullptr);
    EXPECT_EQ(sc->parentWidget(), &form);
    EXPECT_EQ(sc->geometry(), QRect(25, 36, 50, 20)) << "the same place on the form";
    EXPECT_EQ(sc->font().pointSize(), 14);
    EXPECT_TRUE(inner->isHidden());
}

// whenModal answers the dialog that the menu command opens modally: it picks the second port and
// presses OK. The main window's port list, the file and the form count are then checked.
TEST_F(SettingsDialog, menuCommandShowsTheDialogAndRefillsThePortList) {
    frmMain& f = start();
    f.session().ctx.COM = 1;
    whenModal([](QWidget* d) {
        ASSERT_EQ(d->objectName(), QStringLiteral("frmSettings"));
        d->findChild<QComboBox*>(QStringLiteral("comboPorts"))->setCurrentIndex(1);
        QTest::mouseClick(d->findChild<BoxButton*>(QStringLiteral("boxOK")), Qt::LeftButton);
    });
    f.mnuFileSettings->trigger();
    EXPECT_EQ(f.session().ctx.COM, 3);
    EXPECT_EQ(f.comboboxPorts->currentIndex(), 1) << "the main window's list follows the new port";
    EXPECT_NE(TempDir::read(dataFile("mirelon.ini")).find("COM=3\r\n"), std::string::npos);
    EXPECT_EQ(frmMain::CountLoadedForms(QStringLiteral("frmSettings")), 0) << "unloaded after use";
}

} // namespace
