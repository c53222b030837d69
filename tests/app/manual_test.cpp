// The user manual: built into the program folder as a PDF, and opened by Help > Mirelon Manual.
#include "main_window_fixture.h"

#include "platform/qt/qt_prompt.h"
#include "support/fake_opener.h"

#include <QCoreApplication>
#include <QProcess>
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

class HelpManual : public MainWindowFixture {};

TEST_F(HelpManual, opensThePdfOfTheProgramFolder) {
    TempDir::write(programDir.file("Mirelon_Manual.pdf"), "%PDF-1.4\n");
    FakeOpener viewer(0);
    frmMain& f = start();
    f.mnuHelpFile->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.opened().empty(); }, 5000));
    EXPECT_EQ(viewer.opened(), programDir.file("Mirelon_Manual.pdf"));
    EXPECT_TRUE(prompt.calls.empty());
}

TEST_F(HelpManual, aDesktopWithoutAPdfViewerIsReported) {
    TempDir::write(programDir.file("Mirelon_Manual.pdf"), "%PDF-1.4\n");
    FakeOpener noViewer(3); // what xdg-open answers when nothing can open the file
    frmMain& f = start();
    f.mnuHelpFile->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompt.calls.empty(); }, 5000));
    EXPECT_EQ(prompt.calls[0].text, "There were a problem opening the Mirelon Manual file:\r\n" +
                                        programDir.file("Mirelon_Manual.pdf") +
                                        "\r\n\r\nMake sure that a PDF viewer is installed");
    EXPECT_EQ(noViewer.opened(), programDir.file("Mirelon_Manual.pdf"));
}

TEST_F(HelpManual, aMissingManualIsReportedWithItsPath) {
    // A folder name beyond ASCII reaches the message intact.
    const fs::path folder = programDir.path() / "Prüfplatz";
    fs::create_directories(folder);
    frmMain& f = start(nullptr, folder.string());
    FakeOpener viewer(0);
    f.mnuHelpFile->trigger();
    EXPECT_EQ(viewer.opened(), "");
    ASSERT_EQ(prompt.calls.size(), 1u);
    const std::string path =
        platform::fromQt(QString::fromStdString((folder / "Mirelon_Manual.pdf").string()));
    EXPECT_EQ(prompt.calls[0].text, "There were a problem opening the Mirelon Manual file:\r\n" + path +
                                        "\r\n\r\nMake sure that a PDF viewer is installed");
    EXPECT_EQ(prompt.calls[0].icon, platform::MsgIcon::Exclamation);
    EXPECT_EQ(prompt.calls[0].buttons, platform::MsgButtons::Ok);
    EXPECT_NE(path.find("Pr\xFC"
                        "fplatz"),
              std::string::npos);
}

} // namespace
