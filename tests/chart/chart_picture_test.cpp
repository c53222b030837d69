// Copying the chart to the clipboard and saving it as a Windows bitmap: the picture's size, the
// save dialog and its replace question, saves that fail without losing an earlier file, and links.
#include "chart_fixture.h"
#include "support/foreign_link.h"
#include "support/scripted_prompt.h"
#include "support/temp_dir.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>

#include <csignal>
#include <sys/resource.h>

namespace {

using platform::MsgResult;

struct PictureFixture : ChartFixture {
    ScriptedPrompt prompt;
    TempDir dir;
    void SetUp() override {
        chart.setPrompt(&prompt);
        show("record_v600_rf_curves.txt");
    }
    // A bitmap file read by its content, whatever its name says.
    static QImage readBitmap(const std::string& path) {
        QImageReader reader(QString::fromStdString(path), "BMP");
        return reader.read();
    }
};

TEST_F(PictureFixture, copyPutsThePictureOfTheChartsPixelSizeOnTheClipboard) {
    QGuiApplication::clipboard()->clear();
    chart.resize(777, 333);
    chart.rmnuChartCopy->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(777, 333));
    EXPECT_EQ(copied.size(), chart.DataChart->size());
    EXPECT_EQ(copied.pixel(2, 2), QColor(243, 243, 243).rgb());
}

TEST_F(PictureFixture, saveWritesABitmapWhateverTheNamesExtension) {
    const std::string path = dir.file("waves.png");
    prompt.scriptFiles({path});
    chart.rmnuChartSave->trigger();
    ASSERT_EQ(prompt.fileDialogs.size(), 1u);
    const auto& d = prompt.fileDialogs[0];
    EXPECT_EQ(d.title, "Save As");
    EXPECT_EQ(d.filter, "All Files (*.*)|*.*|Windows Bitmap (*.bmp)|*.bmp");
    EXPECT_EQ(d.filterIndex, 2);
    EXPECT_EQ(d.fileName, "");
    EXPECT_TRUE(prompt.calls.empty());
    EXPECT_EQ(TempDir::read(path).substr(0, 2), "BM");
    const QImage saved = readBitmap(path);
    ASSERT_EQ(saved.size(), chart.DataChart->size());
    EXPECT_EQ(saved.pixel(2, 2), QColor(243, 243, 243).rgb());
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"waves.png"})); // no temporary file left

    // The next save offers the name chosen this time; cancelling writes nothing.
    prompt.scriptFiles({std::nullopt});
    chart.rmnuChartSave_Click();
    ASSERT_EQ(prompt.fileDialogs.size(), 2u);
    EXPECT_EQ(prompt.fileDialogs[1].fileName, path);
    prompt.scriptFiles({std::string()});
    chart.rmnuChartSave_Click();
    EXPECT_EQ(dir.names().size(), 1u);
    EXPECT_TRUE(prompt.calls.empty());
}

TEST_F(PictureFixture, noToTheReplaceQuestionShowsTheDialogAgain) {
    const std::string old = dir.file("old.bmp"), other = dir.file("other.bmp");
    TempDir::write(old, "earlier file");
    prompt.scriptFiles({old, other});
    prompt.script({MsgResult::No});
    chart.rmnuChartSave_Click();
    EXPECT_EQ(prompt.fileDialogs.size(), 2u);
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].text,
              "The file " + old + " already exists.\r\n\r\n Do you want to replace the existing file?");
    EXPECT_EQ(prompt.calls[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(prompt.calls[0].icon, platform::MsgIcon::Exclamation);
    EXPECT_EQ(prompt.calls[0].title, "Mirelon");
    EXPECT_EQ(TempDir::read(old), "earlier file");
    EXPECT_FALSE(readBitmap(other).isNull());

    // Yes replaces it.
    prompt.scriptFiles({old});
    prompt.script({MsgResult::Yes});
    chart.rmnuChartSave_Click();
    EXPECT_EQ(readBitmap(old).size(), chart.DataChart->size());
}

TEST_F(PictureFixture, aSaveThatCannotBeWrittenSaysWhyAndKeepsTheEarlierFile) {
    // A folder that is a regular file: nothing can be created in it, even for root.
    TempDir::write(dir.file("plain"), "x");
    const std::string impossible = dir.file("plain/waves.bmp");
    prompt.scriptFiles({impossible});
    chart.rmnuChartSave_Click();
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].text.rfind("Error saving file " + impossible + "\r\n", 0), 0u)
        << prompt.calls[0].text;
    EXPECT_NE(prompt.calls[0].text.find("Not a directory"), std::string::npos) << prompt.calls[0].text;
    EXPECT_EQ(prompt.calls[0].text.find(".saving-"), std::string::npos) << "no hidden temporary name";
    EXPECT_EQ(prompt.calls[0].icon, platform::MsgIcon::Stop);

    // A write that fails half way (the file-size limit stands in for a full disk): the earlier file
    // of that name is untouched and no temporary file is left behind.
    const std::string old = dir.file("old.bmp");
    TempDir::write(old, "earlier file");
    prompt.calls.clear();
    prompt.scriptFiles({old});
    prompt.script({MsgResult::Yes});
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small{4096, before.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    chart.rmnuChartSave_Click();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_EQ(prompt.calls.size(), 2u);
    EXPECT_EQ(prompt.calls[1].text.rfind("Error saving file " + old + "\r\n", 0), 0u) << prompt.calls[1].text;
    EXPECT_NE(prompt.calls[1].text.find("File too large"), std::string::npos) << prompt.calls[1].text;
    EXPECT_EQ(prompt.calls[1].text.find(".saving-"), std::string::npos) << prompt.calls[1].text;
    EXPECT_EQ(TempDir::read(old), "earlier file");
    EXPECT_EQ(dir.names().size(), 2u) << "plain and old.bmp only";
}

TEST_F(PictureFixture, aFolderWithAccentsIsTheFolderOnDisk) {
    // The dialog gives the file system's bytes; the file lands under that very name.
    const std::string folder = dir.file("Wellenformen-\xC3\xA9t\xC3\xA9");
    std::filesystem::create_directory(folder);
    prompt.scriptFiles({folder + "/r\xC3\xB6ntgen.bmp"});
    chart.rmnuChartSave_Click();
    EXPECT_TRUE(prompt.calls.empty());
    EXPECT_FALSE(readBitmap(folder + "/r\xC3\xB6ntgen.bmp").isNull());
}

// Another user's link in a folder open to everyone, every question answered Yes: nothing is
// written, the message names the link and where it points. Our own link saves into its file, which
// the replace question names, and stays a link.
TEST_F(PictureFixture, saveThroughLinks_anotherUsersWritesNothing_oursSavesIntoItsFile) {
    if (!ForeignLink::possible()) GTEST_SKIP() << ForeignLink::kSkipReason;
    ForeignLink f;
    const std::string planted = f.plant("waves.bmp");
    prompt.script({MsgResult::Yes, MsgResult::Yes});
    prompt.scriptFiles({planted});
    chart.rmnuChartSave_Click();
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].text.rfind(
                  "Error saving file " + planted + "\r\n" + planted + " is a link to " + f.secret(), 0),
              0u)
        << prompt.calls[0].text;
    EXPECT_EQ(prompt.calls[0].icon, platform::MsgIcon::Stop);
    f.expectUntouched(planted);
    f.expectSharedHolds(1);

    const std::string mine = f.ownLink("mine.bmp");
    prompt.calls.clear();
    prompt.script({MsgResult::Yes});
    prompt.scriptFiles({mine});
    chart.rmnuChartSave_Click();
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].text,
              "The file " + f.ownTarget() + " already exists (" + mine +
                  " is a link to it).\r\n\r\n Do you want to replace the existing file?");
    EXPECT_TRUE(std::filesystem::is_symlink(mine));
    EXPECT_EQ(readBitmap(f.ownTarget()).size(), chart.DataChart->size());
}

} // namespace
