// A command that fails is told by what the user pressed for it (the item's or button's caption) or
// by what the program was doing, never by its key: no log number, no exposure's address, no path
// of the program's own. A message of the program's own that cannot be shown is shown once more,
// itself, and not a box about it.
#include "main_window_fixture.h"

#include "app/spreadsheet_panel.h"
#include "model/exposure.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>

#include <charconv>
#include <regex>
#include <stdexcept>

namespace {

// The exposure's address as a key holds it.
std::string addressOf(const clsExposure* e) {
    char id[2 * sizeof(uintptr_t) + 1] = {};
    std::to_chars(id, id + sizeof id - 1, reinterpret_cast<uintptr_t>(e), 16);
    return id;
}

TEST(CommandFailures, eachKindOfCommandIsToldByWhatWasPressedForIt_neverByItsKey) {
    const auto shown = std::make_shared<clsExposure>();
    ExportPress exposure;
    exposure.shown = shown;
    exposure.position = 4;
    exposure.to = excel::Destination{"Book1.ods", "Sheet1"};
    ExportPress all;
    all.log = 7;
    struct Case {
        std::string key, told;
    };
    const std::string complete = "Mirelon could not complete ";
    const std::vector<Case> cases = {
        {"new", complete + "\"New\""},
        {"open", complete + "\"Open...\""},
        {"recent /home/anna/logs/week 3.xml",
         "Mirelon could not open the recent file \"/home/anna/logs/week 3.xml\""},
        {"save log 7", complete + "\"Save\""},
        {"save as log 7", complete + "\"Save As...\""},
        {"save graph as", complete + "\"Save Waveforms As...\""},
        {SpreadsheetPanel::exportKey(0, exposure), complete + "\"Export Waveforms to Excel\""},
        {SpreadsheetPanel::exportKey(1, exposure), complete + "\"Export this Exposure to Excel\""},
        {SpreadsheetPanel::exportKey(1, {}), complete + "\"Export this Exposure to Excel\""},
        {SpreadsheetPanel::exportKey(2, all), complete + "\"Export all Exposures to Excel\""},
        {SpreadsheetPanel::exportKey(-1, exposure), complete + "\"Send\""},
        {"print", complete + "\"Print\""},
        {"start", complete + "\"Start\""},
        {"stop", complete + "\"Stop\""},
        {"settings", complete + "\"Settings...\""},
        {"instrument settings", complete + "\"Instrument Settings...\""},
        {"remove " + frmMain::exposureKey(4, shown.get()), complete + "\"Remove  this Exposure\""},
        {frmMain::undoRedoKey("undo", shown.get()), complete + "\"Undo\""},
        {frmMain::undoRedoKey("undo", nullptr), complete + "\"Undo\""},
        {frmMain::undoRedoKey("redo", shown.get()), complete + "\"Redo\""},
        {"fdd", complete + "\"FDD Compensation...\""},
        {"status window", complete + "\"Status Window\""},
        {"test exposure", complete + "\"Test Exposure\""},
        {"new book", complete + "\"New Book\""},
        {"sensor", complete + "the choice of the sensor"},
        {"waveform length", complete + "the choice of the waveform length"},
        {"recovery", complete + "the recovery of the unsaved exposures"},
        {"handshake", complete + "the handshake with the instrument"},
        {"close", complete + "the closing of the window"},
        {"a command of tomorrow 0x5581", complete + "a command"},
    };
    const std::regex address("[0-9a-f]{8,}");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(frmMain::commandFailedText(c.key, "the disk is full"), c.told + ": the disk is full");
        const std::string told = frmMain::commandFailedText(c.key, "");
        EXPECT_EQ(told, c.told + ".");
        // A key that holds what its press meant (a number, an address) is not told.
        if (!c.key.starts_with("recent ") && c.key.find_first_of("0123456789") != std::string::npos) {
            EXPECT_EQ(told.find(c.key), std::string::npos) << "the key itself";
        }
        EXPECT_FALSE(std::regex_search(told, address)) << "an address";
        EXPECT_EQ(told.find(addressOf(shown.get())), std::string::npos);
        EXPECT_EQ(told.find(" log 7"), std::string::npos) << "a log's number";
    }
}

class CommandFailuresInWindow : public MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        start();
    }
    // Waits until a message holding text has been shown.
    bool toldWith(const std::string& text) {
        return QTest::qWaitFor(
            [&] {
                for (const PromptCall& c : prompt.calls)
                    if (c.text.find(text) != std::string::npos) return true;
                return false;
            },
            30000);
    }
};

// The captions told are those the menu shows (access keys left out).
TEST_F(CommandFailuresInWindow, theCaptionsToldAreThoseOfTheMenuItemsPressed) {
    const std::vector<std::pair<QAction*, std::string>> items = {
        {w->mnuFileNew, "new"},
        {w->mnuFileOpen, "open"},
        {w->mnuFileSave, "save log 1"},
        {w->mnuFileSaveAs, "save as log 1"},
        {w->mnuFileSageGraphAs, "save graph as"},
        {w->mnuChartToExcel, SpreadsheetPanel::exportKey(0, {})},
        {w->mnuThisToExcel, SpreadsheetPanel::exportKey(1, {})},
        {w->mnuAllToExcel, SpreadsheetPanel::exportKey(2, {})},
        {w->mnuFilePrint, "print"},
        {w->mnuFileSettings, "settings"},
        {w->mnuTavoSettings, "instrument settings"},
        {w->mnuExposureRemove, "remove " + frmMain::exposureKey(1, nullptr)},
        {w->mnuExposureUndo, frmMain::undoRedoKey("undo", nullptr)},
        {w->mnuExposureRedo, frmMain::undoRedoKey("redo", nullptr)},
        {w->mnuMeasureFDD, "fdd"},
        {w->mnuViewStatus, "status window"},
        {w->mnuTestExposure, "test exposure"},
    };
    // Undo and Redo read "Can't Undo" and "Can't Redo" while there is nothing to take back.
    const auto caption = [](const QAction* a) {
        std::string text = a->text().remove(QLatin1Char('&')).toStdString();
        return text.starts_with("Can't ") ? text.substr(6) : text;
    };
    for (const auto& [action, key] : items) {
        SCOPED_TRACE(key);
        EXPECT_EQ(frmMain::commandFailedText(key, ""),
                  "Mirelon could not complete \"" + caption(action) + "\".");
    }
}

// A message of the program's own that cannot be shown is shown once more; one that fails again
// is left there (no box about it, and no end of tries).
TEST_F(CommandFailuresInWindow, aMessageThatCannotBeShownIsShownOnceMoreItself) {
    for (const int failures : {1, 2}) {
        SCOPED_TRACE(failures);
        prompt.calls.clear();
        const std::string text = "The line to the instrument was lost (" + std::to_string(failures) + ").";
        int shown = 0;
        prompt.onMessage = [&](const PromptCall& c) {
            if (c.text == text && ++shown <= failures) throw std::runtime_error("no screen");
        };
        w->notice(text, platform::MsgIcon::Exclamation);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown == 2; }, 30000));
        // Turns of the event loop for a further try, should one come (each step of a failure's
        // telling is one turn).
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
        ASSERT_TRUE(commandsDone());
        EXPECT_EQ(prompt.texts(), std::vector<std::string>(2, text));
        prompt.onMessage = nullptr;
    }
    // Told once more afterwards too, when it fails again.
    prompt.calls.clear();
    bool failedOnce = false;
    prompt.onMessage = [&](const PromptCall&) {
        if (!std::exchange(failedOnce, true)) throw std::runtime_error("no screen");
    };
    w->notice("The line to the instrument was lost (2).", platform::MsgIcon::Exclamation);
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompt.calls.size() == 2; }, 30000));
    prompt.onMessage = nullptr;
}

} // namespace
