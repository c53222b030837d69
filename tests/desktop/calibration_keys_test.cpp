// The calibration warning and the keyboard on a desktop (tests/tools/on_desktop.sh: an X server
// with a window manager): keys typed by a person, through the X server to whichever window has
// the keyboard, while a record with an old calibration arrives.
#include "desktop/desktop_input.h"
#include "desktop/program_on_desktop.h"

#include "app/settings_file.h"
#include "link/calibration_warning.h"
#include "platform/numbers.h"
#include "platform/qt/box_button.h"
#include "support/record_builder.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>

namespace e2e {
namespace {

class CalibrationKeysOnDesktop : public ProgramOnDesktop {
  protected:
    dlgCalibrationWarning* warning() { return w->link().calibrationWarning(); }
    bool warningShown() { return warning() != nullptr && warning()->isVisible(); }
    std::string comments() { return log().Exposure(1)->ExpComment + log().Exposure(2)->ExpComment; }
    // The screen shows the warning's OK button, not a window over it.
    bool warningOnTop() {
        dlgCalibrationWarning* d = warning();
        const QRect box = d->boxOK->geometry();
        const QPoint at(box.left() + box.width() / 6, box.center().y()); // beside the caption
        const QPoint onScreen = d->mapToGlobal(at);
        const QImage screen = d->screen()->grabWindow(0, onScreen.x(), onScreen.y(), 1, 1).toImage();
        return screen.pixelColor(0, 0) == d->grab().toImage().pixelColor(at);
    }
};

TEST_F(CalibrationKeysOnDesktop, aCommentTypedWhileTheWarningAppearsStaysInTheCommentBox) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    startLink();
    instrument->sendRecord(fixture("record_v600_rf.txt"));
    ASSERT_TRUE(pumpUntil([this] { return log().ExpCount() == 1 && settled() && newestShown(); }));
    ASSERT_FALSE(warningShown());

    // The user clicks into the comment box and types at ten characters a second; a record with an
    // old calibration arrives, in pieces, while they type.
    ASSERT_TRUE(clickAt(w->txtComment));
    ASSERT_TRUE(pumpUntil([this] { return w->txtComment->hasFocus() && w->isActiveWindow(); }));
    const std::string typed = "dose check room three then the next words go on";
    QProcess typist;
    QElapsedTimer clock;
    clock.start();
    typist.start(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                             QStringLiteral("200"), QString::fromStdString(typed)});
    ASSERT_TRUE(pumpUntil([this] { return w->txtComment->text().size() >= 12; }));
    instrument->sendRecord(fixture("record_v600_old_calibration.txt"), 100, milliseconds(40));
    ASSERT_TRUE(pumpUntil([this] { return warningShown(); }));
    EXPECT_FALSE(warning()->isActiveWindow()) << "shown, not activated";

    ASSERT_TRUE(pumpUntil([&] { return typist.state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
    ASSERT_EQ(typist.exitCode(), 0) << typist.readAllStandardError().toStdString();
    ASSERT_TRUE(pumpUntil([this] { return log().ExpCount() == 2 && settled() && newestShown(); }));
    // The last keys may still be on their way from the X server.
    pumpUntil([&] { return comments().size() >= typed.size(); });
    ::testing::Test::RecordProperty("typing_ms", static_cast<int>(clock.elapsed()));

    // Every character went to the comment box: the first words to the exposure typed on, the rest
    // to the new one on display.
    EXPECT_EQ(comments(), typed);
    EXPECT_FALSE(log().Exposure(1)->ExpComment.empty());
    EXPECT_FALSE(log().Exposure(2)->ExpComment.empty()) << "the record came after the typing was over";
    EXPECT_EQ(w->txtComment->text().toStdString(), log().Exposure(2)->ExpComment);
    // None reached the warning: its box is not ticked and nothing is silenced.
    EXPECT_TRUE(warningShown());
    EXPECT_FALSE(warning()->chkShowAgain->isChecked());
    EXPECT_TRUE(w->isActiveWindow());
    EXPECT_EQ(TempDir::read(dataFile("mirelon.ini")).find("SkipCalibrationWarning"), std::string::npos);

    // A click on the warning gives it the keys as any window: a typed space ticks its box.
    ASSERT_TRUE(clickAt(warning()->sc_labInfo));
    ASSERT_TRUE(pumpUntil([this] { return warning()->isActiveWindow(); }));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("space")}));
    ASSERT_TRUE(pumpUntil([this] { return warning()->chkShowAgain->isChecked(); }));
    // Escape puts it away without silencing; the next old calibration shows it again, the box
    // still ticked, and again without taking the keyboard.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(pumpUntil([this] { return !warningShown(); }));
    ASSERT_TRUE(clickAt(w->txtComment));
    ASSERT_TRUE(pumpUntil([this] { return w->isActiveWindow(); }));
    instrument->sendRecord(fixture("record_v600_old_calibration.txt"));
    ASSERT_TRUE(pumpUntil([this] { return log().ExpCount() == 3 && settled() && warningShown(); }));
    EXPECT_TRUE(warning()->chkShowAgain->isChecked());
    EXPECT_FALSE(warning()->isActiveWindow());
    EXPECT_EQ(TempDir::read(dataFile("mirelon.ini")).find("SkipCalibrationWarning"), std::string::npos);
}

// Each warning starts with the keyboard on its check box, whatever had it when the last one was put
// away: the user who clicks on it and types Space and Return silences it, and neither key reaches
// the main window, where the keyboard is on Stop.
TEST_F(CalibrationKeysOnDesktop, eachWarningStartsOnItsCheckBoxAndItsKeysStayInIt) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    startLink();
    // The keyboard on Stop, reached with Tab from the comment box.
    ASSERT_TRUE(clickAt(w->txtComment));
    ASSERT_TRUE(pumpUntil([this] { return w->txtComment->hasFocus() && w->isActiveWindow(); }));
    for (int i = 0; i < 10 && !w->boxStartStop->hasFocus(); ++i) {
        QWidget* from = QApplication::focusWidget();
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Tab")}));
        ASSERT_TRUE(pumpUntil([from] { return QApplication::focusWidget() != from; }));
    }
    ASSERT_TRUE(w->boxStartStop->hasFocus());

    // The first warning is put away with OK, reached with Tab.
    instrument->sendRecord(fixture("record_v600_old_calibration.txt"));
    ASSERT_TRUE(pumpUntil([this] { return log().ExpCount() == 1 && settled() && warningShown(); }));
    ASSERT_TRUE(clickAt(warning()->sc_labInfo));
    ASSERT_TRUE(pumpUntil([this] { return warning()->isActiveWindow(); }));
    EXPECT_TRUE(warning()->chkShowAgain->hasFocus());
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Tab")}));
    ASSERT_TRUE(pumpUntil([this] { return warning()->boxOK->hasFocus(); }));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("space")}));
    ASSERT_TRUE(pumpUntil([this] { return !warningShown() && w->isActiveWindow(); }));
    EXPECT_TRUE(w->boxStartStop->hasFocus());
    EXPECT_FALSE(w->session().linkStopped);

    // The second is clicked on as the README says, and answered with Space and Return.
    instrument->clearReceived();
    instrument->sendRecord(fixture("record_v600_old_calibration.txt"));
    ASSERT_TRUE(pumpUntil([this] { return log().ExpCount() == 2 && settled() && warningShown(); }));
    EXPECT_FALSE(warning()->isActiveWindow());
    ASSERT_TRUE(clickAt(warning()->sc_labInfo));
    ASSERT_TRUE(pumpUntil([this] { return warning()->isActiveWindow(); }));
    EXPECT_TRUE(warning()->chkShowAgain->hasFocus()) << "the keyboard starts on the check box";
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("space")}));
    EXPECT_TRUE(pumpUntil([this] { return warning()->chkShowAgain->isChecked(); }));
    EXPECT_TRUE(warningShown()) << "Space ticked the box and did not close the warning";
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(pumpUntil([this] { return !warningShown() && w->isActiveWindow(); }));
    EXPECT_EQ(SettingsFile(dataFile("mirelon.ini")).ReadIniValue("SkipCalibrationWarning", "ED_77", ""),
              "2020-05-01");

    // The link still runs: the next record is answered.
    const size_t replies = instrument->replies().size();
    instrument->sendRecord(fixture("record_v600_rf.txt"));
    ASSERT_TRUE(pumpUntil([this] { return log().ExpCount() == 3 && settled(); }));
    ASSERT_TRUE(pumpUntil([&] { return instrument->replies().size() > replies; }));
    const sim::Instrument::Reply answer = instrument->replies().back();
    EXPECT_EQ(answer.what, "record");
    EXPECT_EQ(answer.byte, kAck);
    EXPECT_FALSE(w->session().linkStopped);
    EXPECT_TRUE(w->boxStartStop->hasFocus());
    EXPECT_FALSE(warningShown()) << "the detector is silenced";
}

// A warning filled for another detector starts unticked with the keyboard on its box, also when
// it refills the window left open with a tick and the keyboard on OK, and also after OK silenced
// the detector before: a tick given for one detector never silences another.
TEST_F(CalibrationKeysOnDesktop, aWarningForAnotherDetectorStartsUntickedWithTheKeyboardOnItsBox) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    startLink();
    const std::string detector67890 = recordbuilder::withRootAttribute(
        fixture("record_v600_old_calibration.txt"), "DetectorSerialNumber", "67890");
    const auto key = [](const char* k) { return xdotool({QStringLiteral("key"), QString::fromLatin1(k)}); };
    const auto clickWarning = [this] {
        ASSERT_TRUE(clickAt(warning()->sc_labInfo));
        ASSERT_TRUE(pumpUntil([this] { return warning()->isActiveWindow(); }));
    };
    const auto silencedFor = [this](const char* serial) {
        return SettingsFile(dataFile("mirelon.ini")).ReadIniValue("SkipCalibrationWarning", serial, "");
    };

    // Detector 67890's warning: the user ticks its box, goes on to OK with Tab and then clicks into
    // the comment box, the warning left open.
    instrument->sendRecord(detector67890);
    ASSERT_TRUE(pumpUntil([this] { return log().ExpCount() == 1 && settled() && warningShown(); }));
    clickWarning();
    ASSERT_TRUE(key("space"));
    ASSERT_TRUE(pumpUntil([this] { return warning()->chkShowAgain->isChecked(); }));
    ASSERT_TRUE(key("Tab"));
    ASSERT_TRUE(pumpUntil([this] { return warning()->boxOK->hasFocus(); }));
    ASSERT_TRUE(clickAt(w->txtComment));
    ASSERT_TRUE(pumpUntil([this] { return w->txtComment->hasFocus() && w->isActiveWindow(); }));

    // Detector 77's refills it: unticked, and the keyboard on the box when the user clicks on it.
    instrument->sendRecord(fixture("record_v600_old_calibration.txt"));
    ASSERT_TRUE(
        pumpUntil([this] { return log().ExpCount() == 2 && settled() && warning()->EdSerial == 77; }));
    EXPECT_TRUE(warningShown());
    EXPECT_FALSE(warning()->chkShowAgain->isChecked()) << "the tick given for 67890";
    clickWarning();
    EXPECT_TRUE(warning()->chkShowAgain->hasFocus()) << "the keyboard back on the box";
    ASSERT_TRUE(key("space"));
    EXPECT_TRUE(pumpUntil([this] { return warning()->chkShowAgain->isChecked(); }));
    EXPECT_TRUE(warningShown()) << "Space ticked the box and did not press OK";
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(pumpUntil([this] { return !warningShown() && w->isActiveWindow(); }));
    EXPECT_EQ(silencedFor("ED_77"), "2020-05-01");
    EXPECT_EQ(silencedFor("ED_67890"), "");

    // Detector 67890 again, after 77 was silenced: unticked, so OK silences nothing.
    instrument->sendRecord(detector67890);
    ASSERT_TRUE(pumpUntil([this] { return log().ExpCount() == 3 && settled() && warningShown(); }));
    EXPECT_FALSE(warning()->chkShowAgain->isChecked()) << "the tick given for 77";
    clickWarning();
    EXPECT_TRUE(warning()->chkShowAgain->hasFocus());
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(pumpUntil([this] { return !warningShown() && w->isActiveWindow(); }));
    EXPECT_EQ(silencedFor("ED_67890"), "");
    EXPECT_FALSE(w->session().linkStopped);
}

// The warning stays in view over the main window while the user works on there: a click into the
// main window must not put the unread warning behind it.
TEST_F(CalibrationKeysOnDesktop, theWarningStaysOverTheMainWindowWhenTheUserClicksThere) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    startLink();
    ASSERT_TRUE(clickAt(w->txtComment));
    ASSERT_TRUE(pumpUntil([this] { return w->isActiveWindow(); }));
    instrument->sendRecord(fixture("record_v600_old_calibration.txt"));
    ASSERT_TRUE(pumpUntil([this] { return log().ExpCount() == 1 && settled() && warningShown(); }));
    ASSERT_TRUE(pumpUntil([this] { return warningOnTop(); }));
    EXPECT_TRUE(w->isActiveWindow());

    // The user clicks into the main window (the comment box's left end, beside the warning) and
    // goes on typing.
    ASSERT_TRUE(clickAt(w->txtComment, QPoint(10, w->txtComment->height() / 2)));
    ASSERT_TRUE(pumpUntil([this] { return w->txtComment->hasFocus() && w->isActiveWindow(); }));
    QTest::qWait(300); // as long as a person takes from the click to the first key, at the least
    ASSERT_TRUE(xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("ok")}));
    ASSERT_TRUE(pumpUntil([this] { return log().Exposure(1)->ExpComment == "ok"; }));
    EXPECT_TRUE(pumpUntil([this] { return warningOnTop(); }, std::chrono::seconds(30)))
        << "the main window came over the warning";
    // MIRELON_SCREENSHOT=path keeps the screen's picture of the main window with the warning over
    // it (the README's docs/calibration-warning.png is made this way).
    if (const QByteArray path = qgetenv("MIRELON_SCREENSHOT"); !path.isEmpty()) {
        const QRect g = w->geometry();
        EXPECT_TRUE(w->screen()
                        ->grabWindow(0, g.x(), g.y(), g.width(), g.height())
                        .save(QString::fromLocal8Bit(path), "PNG"));
    }
    EXPECT_TRUE(warningShown());
    EXPECT_TRUE(w->isActiveWindow());
}

} // namespace
} // namespace e2e
