// The box that offers to stop waiting for a busy spreadsheet, and the keyboard on a desktop
// (tests/tools/on_desktop.sh): it comes up by itself, while the user may be typing a comment, and
// a key meant for the comment box must not press its Cancel.
#include "desktop/desktop_input.h"
#include "desktop/program_on_desktop.h"

#include "app/spreadsheet_panel.h"

#include <QApplication>
#include <QProcess>
#include <QProgressDialog>

#include <atomic>

namespace e2e {
namespace {

QProgressDialog* waitBox() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QProgressDialog*>(top); box && box->isVisible()) return box;
    return nullptr;
}

class OfficeWaitKeysOnDesktop : public ProgramOnDesktop {
  protected:
    void SetUp() override {
        office.running = true;
        office.addBook("QA.ods", {"Rows"});
        // A cell being edited in the spreadsheet: it takes no rows until busy_ is cleared.
        office.beforeCall = [this](const std::string& call) {
            if (busy_ && call == "writeRow") throw excel::Fault(excel::fault::Busy, "busy");
        };
        services.spreadsheet = &office;
        ProgramOnDesktop::SetUp();
    }
    bool exportsDone() { return !w->spreadsheet().busy(); }

    excel::MemorySpreadsheet office;
    std::atomic<bool> busy_{true};
};

TEST_F(OfficeWaitKeysOnDesktop, aCommentTypedWhileTheBusyBoxAppearsStaysInTheCommentBox) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // The book chosen in the list: arriving exposures are sent to it.
    w->combBooks->setFocus();
    ASSERT_TRUE(pumpUntil([this] { return w->combBooks->count() == 2 && exportsDone(); }));
    w->combBooks->setCurrentIndex(1);
    ASSERT_TRUE(pumpUntil([this] { return w->combSheets->currentText() == QStringLiteral("Rows"); }));
    startLink();
    ASSERT_TRUE(w->session().ExcelConnected);

    // A record arrives; its row waits for the busy spreadsheet. The user clicks into the comment
    // box, the wait's box comes up by itself, and the user types on at five characters a second.
    instrument->sendRecord(fixture("record_v600_rf.txt"));
    ASSERT_TRUE(pumpUntil([this] { return log().ExpCount() == 1 && settled() && newestShown(); }));
    ASSERT_TRUE(clickAt(w->txtComment));
    ASSERT_TRUE(pumpUntil([this] { return w->txtComment->hasFocus() && w->isActiveWindow(); }));
    ASSERT_TRUE(pumpUntil([] { return waitBox() != nullptr; }));
    const std::string typed = "dose check room three";
    QProcess typist;
    typist.start(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                             QStringLiteral("200"), QString::fromStdString(typed)});
    ASSERT_TRUE(pumpUntil([&] { return typist.state() == QProcess::NotRunning; }, std::chrono::seconds(20)));
    ASSERT_EQ(typist.exitCode(), 0) << typist.readAllStandardError().toStdString();
    pumpUntil([&] { return log().Exposure(1)->ExpComment.size() >= typed.size(); });

    // Every key went to the comment box; the wait goes on, and its row is written once the
    // spreadsheet takes it.
    EXPECT_EQ(log().Exposure(1)->ExpComment, typed);
    EXPECT_TRUE(w->isActiveWindow());
    EXPECT_NE(waitBox(), nullptr) << "the wait was not given up";
    busy_ = false;
    ASSERT_TRUE(pumpUntil([this] { return exportsDone(); }, std::chrono::seconds(30)));
    EXPECT_EQ(office.find("QA.ods")->sheets[0].cells.count({1, 1}), 1u) << "the row was written";
    EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
}

} // namespace
} // namespace e2e
