// The user manual: built into the program folder as a PDF, and shown by Help > Mirelon Manual in
// a window of the program's own.
#include "main_window_fixture.h"

#include "app/manual_window.h"
#include "platform/qt/qt_prompt.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QProcess>
#include <QScrollBar>
#include <QTest>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The build puts the test programs into the program folder.
std::string builtManual() {
    return (QCoreApplication::applicationDirPath() + QStringLiteral("/Mirelon_Manual.pdf")).toStdString();
}

TEST(Manual, theBuildWritesItsPdfWithTheManualsText) {
    const std::string pdf = builtManual();
    ASSERT_TRUE(fs::exists(pdf)) << pdf;
    EXPECT_EQ(TempDir::read(pdf).substr(0, 5), "%PDF-");
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QString::fromStdString(pdf), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000)) << "pdftotext (poppler-utils) is needed";
    ASSERT_EQ(text.exitCode(), 0);
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* phrase : {"Mirelon User Manual", "Connecting the instrument", "COM numbers", "ports.ini",
                               "Receiving exposures", "Value tiles", "The exposure log",
                               "Recovery after an unexpected end", "Default start cell", "FDD Compensation"})
        EXPECT_TRUE(out.contains(QString::fromLatin1(phrase))) << phrase;
}

class HelpManual : public MainWindowFixture {
  protected:
    // The manual's window, once Help > Mirelon Manual has made it.
    frmManual* manual() { return w ? w->manualWindow() : nullptr; }
};

// How many pixels of the picture are near black (text; the background around the pages is
// lighter) and how many near white (paper).
struct Ink {
    int dark = 0, paper = 0;
};
Ink inkOf(const QImage& image) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 40 && c.green() < 40 && c.blue() < 40) ++ink.dark;
            if (c.red() > 240 && c.green() > 240 && c.blue() > 240) ++ink.paper;
        }
    return ink;
}

TEST_F(HelpManual, opensTheManualInAWindowOfItsOwnWithItsFirstPageDrawn) {
    // The manual the build makes, in a program folder without any PDF viewer of the desktop.
    fs::copy_file(builtManual(), programDir.file("Mirelon_Manual.pdf"));
    frmMain& f = start();
    f.show();
    f.mnuHelpFile->trigger();
    EXPECT_TRUE(prompt.calls.empty()) << prompt.calls.front().text;
    frmManual* m = manual();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isVisible());
    EXPECT_EQ(m->windowTitle(), QStringLiteral("Mirelon Manual"));
    EXPECT_EQ(frmMain::CountLoadedForms(QStringLiteral("frmManual")), 1);
    ASSERT_EQ(m->document()->status(), QPdfDocument::Status::Ready);
    EXPECT_GT(m->document()->pageCount(), 3);
    EXPECT_EQ(m->view()->pageNavigator()->currentPage(), 0);

    // The first page, as the window shows it: paper with lines of text on it. The pages are drawn
    // behind the scenes, so the window may show them a moment later.
    QImage shown;
    const bool drawn = QTest::qWaitFor(
        [&] {
            shown = m->view()->viewport()->grab().toImage();
            const Ink ink = inkOf(shown);
            return ink.paper > shown.width() * shown.height() / 4 && ink.dark > 500;
        },
        20000);
    if (const QByteArray path = qgetenv("MIRELON_SCREENSHOT"); !path.isEmpty())
        shown.save(QString::fromLocal8Bit(path));
    ASSERT_TRUE(drawn) << "paper " << inkOf(shown).paper << ", text " << inkOf(shown).dark;
    // Beside the page lies the program's own background.
    EXPECT_EQ(shown.pixelColor(1, shown.height() - 2), QColor(60, 60, 60));

    // Asked for again while open, it stays where the reader is; End goes to the last page.
    m->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QScrollBar* bar = m->view()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    f.mnuHelpFile->trigger();
    EXPECT_EQ(bar->value(), bar->maximum());
    // Escape puts it away; the menu brings it back at its first page.
    m->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(m->isVisible());
    f.mnuHelpFile->trigger();
    EXPECT_TRUE(m->isVisible());
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(manual(), m) << "one window for the program";

    // Put down to the task bar, the menu brings it back as it was.
    m->showMinimized();
    ASSERT_TRUE(m->isMinimized());
    f.mnuHelpFile->trigger();
    EXPECT_FALSE(m->isMinimized());
    EXPECT_TRUE(m->isVisible());

    // Closing the program takes the manual's window along.
    f.close();
    EXPECT_FALSE(m->isVisible());
}

TEST_F(HelpManual, aFileThatIsNoPdfIsReportedWithTheReasonAndShowsNoWindow) {
    TempDir::write(programDir.file("Mirelon_Manual.pdf"), "%PDF-1.4\nnothing more\n");
    frmMain& f = start();
    f.mnuHelpFile->trigger();
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].text, "There were a problem opening the Mirelon Manual file:\r\n" +
                                        programDir.file("Mirelon_Manual.pdf") +
                                        "\r\n\r\nThe file is not a PDF file, or it is damaged");
    EXPECT_EQ(prompt.calls[0].icon, platform::MsgIcon::Exclamation);
    ASSERT_NE(manual(), nullptr);
    EXPECT_FALSE(manual()->isVisible());
}

TEST_F(HelpManual, aMissingManualIsReportedWithItsPath) {
    // A folder name beyond ASCII reaches the message intact.
    const fs::path folder = programDir.path() / "Prüfplatz";
    fs::create_directories(folder);
    frmMain& f = start(nullptr, folder.string());
    f.mnuHelpFile->trigger();
    EXPECT_EQ(manual(), nullptr) << "no window for a file that is not there";
    ASSERT_EQ(prompt.calls.size(), 1u);
    const std::string path =
        platform::fromQt(QString::fromStdString((folder / "Mirelon_Manual.pdf").string()));
    // The program shows the manual itself: the message names what is wrong, not a viewer to install.
    EXPECT_EQ(prompt.calls[0].text,
              "There were a problem opening the Mirelon Manual file:\r\n" + path + "\r\n\r\nFile not found");
    EXPECT_EQ(prompt.calls[0].icon, platform::MsgIcon::Exclamation);
    EXPECT_EQ(prompt.calls[0].buttons, platform::MsgButtons::Ok);
    EXPECT_NE(path.find("Pr\xFC"
                        "fplatz"),
              std::string::npos);
}

} // namespace
