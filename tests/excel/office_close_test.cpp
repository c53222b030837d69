// The program closes while a call into the office is held beyond what closing waits for; the window
// and everything it owns are destroyed, and only then does the call come back, busy (as a call
// broken off does). The job left behind runs on through the busy wait, the prompt and the export
// with what the office's thread keeps, and hands nothing to the window. Under AddressSanitizer
// (the sanitizer build) any touch of what went with the window is a report that fails the test.
#include "app/main_window_fixture.h"
#include "app/spreadsheet_panel.h"
#include "model/data.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using std::chrono::milliseconds;

class OfficeAtClose : public MainWindowFixture {
  protected:
    excel::MemorySpreadsheet office;
    std::atomic<bool> holding{false}, held{false}, release{false};

    void SetUp() override {
        MainWindowFixture::SetUp();
        office.running = true;
        office.addBook("Book1", {"Sheet1"});
        // A write that nothing ends until the test says so, then busy.
        office.beforeCall = [this](const std::string& call) {
            if (call != "writeRow" || !holding) return;
            held = true;
            while (!release)
                std::this_thread::sleep_for(milliseconds(5));
            throw excel::Fault(excel::fault::Busy, "The office did not answer in time");
        };
    }
    void TearDown() override {
        release = true;
        MainWindowFixture::TearDown();
    }
    bool pumpUntil(const std::function<bool()>& done, milliseconds limit = milliseconds(10000)) {
        return QTest::qWaitFor(done, static_cast<int>(limit.count()));
    }
};

TEST_F(OfficeAtClose, aCallThatReturnsAfterTheWindowIsGoneTouchesNothingOfIt) {
    frmMain& window = start(&office);
    SpreadsheetPanel& panel = window.spreadsheet();
    panel.UpdateBooksAndSheets();
    ASSERT_TRUE(pumpUntil([&] { return !panel.busy() && window.combBooks->count() == 2; }));
    window.combBooks->setCurrentIndex(1);
    ASSERT_TRUE(pumpUntil([&] { return !panel.busy() && window.combSheets->currentText() == "Sheet1"; }));
    window.session().gData->ParseData(record("record_v600_rf.txt"), true, true);

    holding = true;
    panel.exporter().DataToExcel(1);
    ASSERT_TRUE(pumpUntil([&] { return held.load(); }));
    const std::weak_ptr<excel::OfficeThread> thread = panel.officeThread();
    prompt.script({platform::MsgResult::No}); // not saved
    EXPECT_TRUE(window.close());
    w.reset();
    const size_t asked = prompt.calls.size();

    EXPECT_FALSE(thread.expired()) << "the job left behind holds what it works with";
    release = true;
    const auto until = std::chrono::steady_clock::now() + milliseconds(10000);
    while (!thread.expired() && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(milliseconds(5));
    }
    EXPECT_TRUE(thread.expired()) << "the job ended, and what it kept went with it";
    QCoreApplication::processEvents();
    EXPECT_EQ(prompt.calls.size(), asked) << "nothing reached the window that is gone";
    EXPECT_FALSE(office.books[0]->sheets[0].cells.count({1, 1})) << "the busy write wrote nothing";
}

} // namespace
