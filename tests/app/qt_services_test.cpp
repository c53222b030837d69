/*
 * Tests the Qt platform services: QtPrompt's message boxes and file dialogs, the conversion of
 * pipe-separated filters into Qt's form, the path byte conversions, and the sound player's wave
 * resources. A modal dialog blocks the call that opens it, so each such test first arms a poller
 * with a zero-delay timer. The poller runs inside the dialog's own event loop and retries every 10
 * ms until the expected modal widget is active. It then records what the dialog shows into shared
 * state and presses a button, accepts or rejects. The test reads that state after the blocking
 * call returns. Boxes that nothing waits for go through showMessage, shownMessage and
 * dismissMessages instead.
 */
#include "platform/qt/focus_mark.h"
#include "platform/qt/qt_prompt.h"
#include "platform/qt/sound_player.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

// Runs act on the file dialog once it is up, from its own event loop.
void onFileDialog(std::function<void(QFileDialog*)> act) {
    // The function sits behind a shared_ptr so that the lambda can capture it and hand a copy of
    // itself to the timer on each retry; the copies held by pending timers keep it alive.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [act = std::move(act), poll] {
        // This is null until the dialog's exec has shown the dialog and made it the active modal
        // widget.
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (d == nullptr) {
            // Not up yet, so try again in 10 ms; there is no limit on the retries.
            QTimer::singleShot(10, *poll);
            return;
        }
        act(d);
    };
    // A zero-delay timer fires only once an event loop runs, which here is the dialog's exec
    // inside the blocking call that the caller makes next.
    QTimer::singleShot(0, *poll);
}

// Answers the next message box by its button, reading what it shows first.
struct BoxAnswer {
    // The text and window title exactly as the box showed them.
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Each button as the number of its QMessageBox::StandardButton, in the order the box lists
    // them.
    QStringList buttons;
    // Empty when the box has no default button.
    QString defaultButton;
};

// seen is shared so that the poller, which runs after answer has returned, writes where the test
// reads.
struct Shown {
    std::shared_ptr<BoxAnswer> seen = std::make_shared<BoxAnswer>();
    // Must be called before the blocking messageBox call, and press must be one of the buttons
    // that the box will have.
    void answer(QMessageBox::StandardButton press) {
        auto s = seen;
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [s, press, poll] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                QTimer::singleShot(10, *poll);
                return;
            }
            // Everything is read before the click, because the click closes the box.
            s->text = box->text();
            s->title = box->windowTitle();
            s->icon = box->icon();
            s->buttons.clear();
            for (QAbstractButton* b : box->buttons())
                s->buttons << QString::number(box->standardButton(b));
            s->defaultButton =
                box->defaultButton() ? QString::number(box->standardButton(box->defaultButton())) : "";
            box->button(press)->click();
        };
        QTimer::singleShot(0, *poll);
    }
};

// YesNoCancel gives three buttons with Yes as the default; Exclamation maps to
// QMessageBox::Warning; with no title given, the program's own title is used.
TEST(QtPrompt, yesNoCancelBoxShowsTheTextAndGivesTheAnswer) {
    platform::QtPrompt prompt;
    Shown shown;
    shown.answer(QMessageBox::No);
    const auto r = prompt.messageBox("Do you want to save your exposures?", platform::MsgButtons::YesNoCancel,
                                     platform::MsgIcon::Exclamation);
    EXPECT_EQ(r, platform::MsgResult::No);
    EXPECT_EQ(shown.seen->text, QStringLiteral("Do you want to save your exposures?"));
    EXPECT_EQ(shown.seen->title, QStringLiteral("Mirelon"));
    EXPECT_EQ(shown.seen->icon, QMessageBox::Warning);
    EXPECT_EQ(shown.seen->buttons.size(), 3);
    EXPECT_EQ(shown.seen->defaultButton, QString::number(QMessageBox::Yes));
}

// The input is Windows-1252 bytes: the test expects 0xB5 to become U+00B5 and 0xE9 to become
// U+00E9, and "\r\n" to become "\n". Stop maps to Critical.
TEST(QtPrompt, textsAreWindows1252AndLineBreaksPlain) {
    platform::QtPrompt prompt;
    Shown shown;
    shown.answer(QMessageBox::Ok);
    const auto r =
        prompt.messageBox("5 \xB5Gy\r\nnext", platform::MsgButtons::Ok, platform::MsgIcon::Stop, "T\xE9st");
    EXPECT_EQ(r, platform::MsgResult::Ok);
    EXPECT_EQ(shown.seen->text, QString::fromUtf8("5 \u00B5Gy\nnext"));
    EXPECT_EQ(shown.seen->title, QString::fromUtf8("T\u00E9st"));
    EXPECT_EQ(shown.seen->icon, QMessageBox::Critical);
}

// Boxes that nothing waits for: one at a time, in order, none of them modal, each answer given to
// its own box; a window that closes takes them away unanswered.
TEST(QtPrompt, boxesShownWithoutWaitingComeOneAtATimeAndKeepTheWindowUsable) {
    // The window is shown and passed to the prompt, so the boxes have a visible window to stand
    // over.
    QWidget window;
    window.show();
    platform::QtPrompt prompt(&window);
    std::vector<std::pair<std::string, platform::MsgResult>> answers;
    // Each callback captures its tag by value and the answers vector by reference, so the order of
    // the answers can be checked later.
    const auto record = [&](const std::string& which) {
        return [&answers, which](platform::MsgResult r) { answers.push_back({which, r}); };
    };
    prompt.showMessage("first", platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, "Mirelon",
                       record("first"));
    prompt.showMessage("second", platform::MsgButtons::OkCancel, platform::MsgIcon::Question, "Mirelon",
                       record("second"));
    // Neither showMessage call blocked, and neither box is modal.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the window behind stays usable";
    const auto visibleBoxes = [] {
        QStringList texts;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) texts << box->text();
        return texts;
    };
    // Only the first box is shown; the second waits until the first is answered.
    ASSERT_EQ(visibleBoxes(), QStringList{QStringLiteral("first")});
    // shownMessage returns the box that is currently up.
    prompt.shownMessage()->button(QMessageBox::Ok)->click();
    // The next box appears from the event loop, not from the click itself, so the test waits for
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleBoxes() == QStringList{QStringLiteral("second")}; }));
    // Escape on an OkCancel box answers Cancel, as the expected answers show.
    QTest::keyClick(prompt.shownMessage(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleBoxes().isEmpty(); }));
    EXPECT_EQ(answers, (std::vector<std::pair<std::string, platform::MsgResult>>{
                           {"first", platform::MsgResult::Ok}, {"second", platform::MsgResult::Cancel}}));

    prompt.showMessage("third", platform::MsgButtons::Ok, platform::MsgIcon::None, "Mirelon",
                       record("third"));
    prompt.showMessage("fourth", platform::MsgButtons::Ok, platform::MsgIcon::None, "Mirelon",
                       record("fourth"));
    // Both queued boxes go away, and neither callback is called.
    prompt.dismissMessages();
    // Lets the event loop run the closes, so the visibility check sees their result.
    QTest::qWait(50);
    EXPECT_TRUE(visibleBoxes().isEmpty());
    EXPECT_EQ(answers.size(), 2u) << "nothing answered for the boxes taken away";
}

// The ring around the button that has the keyboard is whole, though the buttons stand flush with
// the edges of their row.
TEST(QtPrompt, theFocusRingIsWholeAroundEachButtonOfABox) {
    showFocusMarks();
    QWidget window;
    window.show();
    platform::QtPrompt prompt(&window);
    prompt.showMessage("Do you want to save your exposures?", platform::MsgButtons::YesNoCancel,
                       platform::MsgIcon::Exclamation, "Mirelon", {});
    QMessageBox* box = prompt.shownMessage();
    ASSERT_NE(box, nullptr);
    box->activateWindow();
    // The focused button draws its ring only while the box is the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(box));
    // The band around a control as the box draws itself: how much of it is the ring's colour.
    const auto ringShare = [box](const QWidget* control) {
        // The box is grabbed anew for each control, so the picture shows the ring of the button
        // that has focus now.
        const QImage shot = box->grab().toImage();
        const QRect inner(control->mapTo(box, QPoint(0, 0)), control->size());
        const int k = kFocusMarkWidth;
        // The band is kFocusMarkWidth pixels wide on every side. For example, with k = 2 an 80×24
        // button gives an 84×28 outer rectangle: 2352 pixels, less the 1920 inner ones, leaves 432
        // band pixels.
        const QRect outer = inner.adjusted(-k, -k, k, k);
        int band = 0, ring = 0;
        for (int y = outer.top(); y <= outer.bottom(); ++y)
            for (int x = outer.left(); x <= outer.right(); ++x)
                if (!inner.contains(x, y)) {
                    ++band;
                    // Only an exact colour match counts, so any clipped or blended pixel brings
                    // the share below 1.0.
                    ring += shot.pixelColor(x, y) == focusMarkColour();
                }
        // The share is 1.0 only when every band pixel has the ring colour, which fails if the
        // button row cuts off the ring at its edges.
        return static_cast<double>(ring) / band;
    };
    std::set<QWidget*> seen;
    for (int i = 0; i < 3; ++i) {
        // Each Tab moves the focus on. The set checks that three presses reach three different
        // buttons.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
        ASSERT_NE(button, nullptr);
        seen.insert(button);
        EXPECT_EQ(ringShare(button), 1.0) << button->text().toStdString();
    }
    EXPECT_EQ(seen.size(), 3u) << "Yes, No and Cancel";
    prompt.dismissMessages();
}

// The input alternates description and patterns, separated by '|'. The index is 1-based, so 2
// picks the second pair as the selected filter.
TEST(QtPrompt, fileFiltersInQtForm) {
    QString selected;
    const QString f = platform::qtFilter(
        "All Files (*.*)|*.*|Extensible Markup Language (*.xml)|*.xml|CSV (Comma delimited) (*.csv)|*.csv", 2,
        &selected);
    // Each description as written, then the patterns in Qt's form: "*.*" is every file.
    EXPECT_EQ(f.toStdString(), "All Files (*.*) (*);;Extensible Markup Language (*.xml) (*.xml);;"
                               "CSV (Comma delimited) (*.csv) (*.csv)");
    EXPECT_EQ(selected.toStdString(), "Extensible Markup Language (*.xml) (*.xml)");
    // Patterns separated by ';' become space-separated inside one pair of parentheses. A null
    // pointer for the selected filter is accepted.
    EXPECT_EQ(platform::qtFilter("Bitmap|*.bmp;*.dib", 1, nullptr).toStdString(), "Bitmap (*.bmp *.dib)");
}

// The file dialogs give the file system's bytes, not the code page's: two names that differ only
// in letters the code page lacks stay two files.
TEST(QtPrompt, fileDialogsGiveTheFileSystemsBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString russian = QString::fromUtf8("\u0418\u0437\u043C\u0435\u0440\u0435\u043D\u0438\u0435.xml");
    const QString german = QString::fromUtf8("Messung-\u00FC.xml");
    platform::QtPrompt prompt;
    // One name is in Cyrillic letters, the other has ü; each goes through the save dialog on its
    // own.
    for (const QString& name : {russian, german}) {
        SCOPED_TRACE(name.toStdString());
        const QString full = dir.filePath(name);
        // The poller is armed before saveFileName blocks.
        onFileDialog([full](QFileDialog* d) {
            d->selectFile(full);
            static_cast<QDialog*>(d)->accept(); // the dialog's own accept, as its button does
        });
        platform::Prompt::FileDialog d;
        d.title = "Save As";
        d.filter = "Extensible Markup Language (*.xml)|*.xml";
        const auto chosen = prompt.saveFileName(d);
        ASSERT_TRUE(chosen.has_value());
        // The chosen name comes back as QFile::encodeName bytes, the file system's encoding, and
        // pathToQt turns those bytes back into the same QString.
        EXPECT_EQ(*chosen, QFile::encodeName(full).toStdString());
        EXPECT_EQ(platform::pathToQt(*chosen), full);
    }
    // A message naming such a file shows the name as the file system spells it.
    Shown shown;
    shown.answer(QMessageBox::Yes);
    // The message text carries these file-system bytes, and the box must show them as the path
    // rather than read them as Windows-1252.
    const std::string path = QFile::encodeName(dir.filePath(russian)).toStdString();
    prompt.messageBox("The file " + path + " already exists.", platform::MsgButtons::YesNo,
                      platform::MsgIcon::Exclamation);
    EXPECT_EQ(shown.seen->text,
              QStringLiteral("The file ") + dir.filePath(russian) + QStringLiteral(" already exists."));
}

// The save dialog offers the name chosen last time as it was, whatever filter is selected, and
// choosing "All Files (*.*)" leaves the typed name alone (every file matches it).
TEST(QtPrompt, theSaveDialogKeepsTheNameItOffers) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString full = dir.filePath(QStringLiteral("wave.png"));
    struct Seen {
        std::string offered, afterAllFiles, filterShown;
    };
    auto seen = std::make_shared<Seen>();
    onFileDialog([seen](QFileDialog* d) {
        // These object names belong to Qt's own, non-native file dialog. If either child is
        // missing, the dialog is rejected so the call returns and the expectations fail instead of
        // hanging.
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        if (name == nullptr || types == nullptr) return d->reject();
        seen->offered = name->text().toStdString();
        // The user picks the first filter, as the drop-down does it.
        types->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, which is the signal a pick from the drop-down
        // sends, so it is emitted by hand.
        emit types->activated(0);
        seen->afterAllFiles = name->text().toStdString();
        seen->filterShown = types->currentText().toStdString();
        static_cast<QDialog*>(d)->accept();
    });
    platform::QtPrompt prompt;
    platform::Prompt::FileDialog d;
    d.title = "Save As";
    d.filter = "All Files (*.*)|*.*|Windows Bitmap (*.bmp)|*.bmp";
    // The second filter, bitmaps, is selected, yet the offered name keeps its .png suffix.
    d.filterIndex = 2;
    // A full path in file-system bytes; the dialog's name box shows only its last part.
    d.fileName = QFile::encodeName(full).toStdString();
    const auto chosen = prompt.saveFileName(d);
    EXPECT_EQ(seen->offered, "wave.png");
    EXPECT_EQ(seen->afterAllFiles, "wave.png");
    EXPECT_EQ(seen->filterShown, "All Files (*.*)");
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, QFile::encodeName(full).toStdString());
}

// The RIFF/WAVE header of a resource: format PCM, its channels, rate and bits.
struct WaveInfo {
    bool ok = false;
    int channels = 0, rate = 0, bits = 0;
    double seconds = 0;
};

WaveInfo readWave(const QString& path) {
    QFile f(path);
    WaveInfo w;
    if (!f.open(QIODevice::ReadOnly)) return w;
    const QByteArray b = f.readAll();
    // This assumes the canonical 44-byte layout: the fmt chunk at offset 12 and the data size at
    // offset 40, with no chunks in between.
    if (b.size() < 44 || !b.startsWith("RIFF") || b.mid(8, 4) != "WAVE" || b.mid(12, 4) != "fmt ") return w;
    auto u16 = [&](int o) {
        // Little-endian: the bytes 0x44, 0xAC give 0xAC44 = 44100.
        return static_cast<int>(static_cast<uint8_t>(b[o]) | static_cast<uint8_t>(b[o + 1]) << 8);
    };
    auto u32 = [&](int o) { return u16(o) | u16(o + 2) << 16; };
    w.ok = u16(20) == 1;
    w.channels = u16(22);
    w.rate = u32(24);
    w.bits = u16(34);
    // Duration is data bytes divided by bytes per second. For example, 17640 bytes at 22050 Hz,
    // one channel, 16 bits: 17640 / 44100 = 0.4 s.
    w.seconds = static_cast<double>(u32(40)) / (w.rate * w.channels * w.bits / 8);
    return w;
}

TEST(Sounds, bothSoundsAreShortPcmWaves) {
    for (const char* name : {"SOUND_OK", "SOUND_ERROR"}) {
        // resourceOf maps a sound name to a resource path, and gives an empty string for an
        // unknown name (see SOUND_NONE below).
        const QString path = platform::QtSoundPlayer::resourceOf(name);
        ASSERT_FALSE(path.isEmpty()) << name;
        const WaveInfo w = readWave(path);
        EXPECT_TRUE(w.ok) << name;
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.bits, 16);
        EXPECT_GT(w.seconds, 0.1) << name;
        EXPECT_LT(w.seconds, 1.0) << name;
    }
    EXPECT_TRUE(platform::QtSoundPlayer::resourceOf("SOUND_NONE").isEmpty());
}

// play must not throw: not for a repeated sound, not for an unknown name, and not when no audio
// output exists.
TEST(Sounds, playingNeverWaitsOrFailsWithoutAudio) {
    platform::QtSoundPlayer player;
    EXPECT_NO_THROW(player.play("SOUND_OK"));
    EXPECT_NO_THROW(player.play("SOUND_OK"));
    EXPECT_NO_THROW(player.play("SOUND_ERROR"));
    EXPECT_NO_THROW(player.play("SOUND_NONE"));
}

// Where the file dialogs open: at the name they offer, else in the folder they are given, else in
// the home folder; never in the folder the program was started from.
TEST(QtPrompt, fileDialogsOpenAtTheirNameOrFolderNeverInTheStartFolder) {
    // named holds the offered file, given is the fallback folder, and started becomes the current
    // directory, so that a dialog opening there would show up as a wrong folder.
    QTemporaryDir named, given, started;
    ASSERT_TRUE(named.isValid() && given.isValid() && started.isValid());
    const QString before = QDir::currentPath();
    // This changes the current directory of the whole process; it is set back at the end of the
    // test.
    ASSERT_TRUE(QDir::setCurrent(started.path()));
    // The prompt takes paths as file-system bytes, so the expected values are converted the same
    // way.
    const auto bytes = [](const QString& path) { return QFile::encodeName(path).toStdString(); };
    struct Case {
        const char* name;
        std::string fileName, folder;
        QString folderShown, nameShown;
    };
    // When the offered name's folder does not exist, the dialog falls back to the given folder but
    // still offers the name.
    const Case cases[] = {
        {"a name", bytes(named.filePath("log.xml")), bytes(given.path()), named.path(), "log.xml"},
        {"a folder", "", bytes(given.path()), given.path(), ""},
        {"a name whose folder is gone", bytes(named.filePath("gone/log.xml")), bytes(given.path()),
         given.path(), "log.xml"},
        {"neither", "", "", QDir::homePath(), ""},
    };
    platform::QtPrompt prompt;
    for (const Case& c : cases) {
        for (const bool save : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (save ? ", save" : ", open"));
            auto shown = std::make_shared<std::pair<QString, QString>>();
            onFileDialog([shown](QFileDialog* d) {
                auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                *shown = {QDir(d->directory()).canonicalPath(), name ? name->text() : QStringLiteral("?")};
                d->reject();
            });
            platform::Prompt::FileDialog d;
            d.title = save ? "Save As" : "Open";
            d.filter = "Extensible Markup Language (*.xml)|*.xml";
            d.fileName = c.fileName;
            d.folder = c.folder;
            EXPECT_FALSE((save ? prompt.saveFileName(d) : prompt.openFileName(d)).has_value());
            EXPECT_EQ(shown->first, QDir(c.folderShown).canonicalPath());
            EXPECT_EQ(shown->second, c.nameShown);
        }
    }
    QDir::setCurrent(before);
}

} // namespace
