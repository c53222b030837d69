// The whole program against the simulated instrument: a main window on a temporary data folder
// whose ports.ini maps COM7 to the simulator's pty and whose settings choose COM7; prompts are
// scripted and sounds recorded. Waits pump the window's event loop until a condition holds.
#pragma once

#include "app/command_queue.h"
#include "app/link_glue.h"
#include "app/main_window.h"
#include "app/value_grid.h"
#include "excel/memory_sheets.h"
#include "link/core/wscl32.h"
#include "model/data.h"
#include "model/exposure.h"
#include "sim/data_folder.h"
#include "sim/instrument.h"
#include "sim/on_com.h"
#include "support/record_builder.h"
#include "support/recording_sound.h"
#include "support/scripted_prompt.h"
#include "support/temp_dir.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace e2e {

using Bytes = std::vector<uint8_t>;
using std::chrono::milliseconds;

constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;
constexpr int kCom = 7;

// Watches the link every 2 ms: counts the collections of record text that began and ended.
class CollectionProbe : public QObject {
  public:
    explicit CollectionProbe(LinkEngine& engine) : engine_(engine) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            const bool now = engine_.receiving();
            if (now && !was_) ++begun;
            if (!now && was_) ++ended;
            was_ = now;
        });
        timer_.start(2);
    }
    int begun = 0, ended = 0;

  private:
    LinkEngine& engine_;
    QTimer timer_;
    bool was_ = false;
};

// Today's date as records give it ("2026-12-15").
inline std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

inline std::string fixture(const std::string& name) {
    return recordbuilder::readFixture(name);
}

// Whether another opener gets the port now (the program holds it exclusively while started).
inline bool portFreeForOthers() {
    LastError err;
    clsWscl32 other(quillonSio(), &err);
    other.CommPort(kCom);
    other.PortOpen(true);
    const bool opened = other.PortOpen();
    if (opened) other.PortOpen(false);
    return opened;
}

// Clicks the menu's title in the window's menu bar and then item in the menu that opens, as the
// user does.
inline void clickMenuItem(frmMain& w, QMenu* menu, QAction* item) {
    QMenuBar* bar = w.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

// Chooses entry index of a list as the user's choice does (its activated signal included).
inline void choose(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
}

class ProgramOnSim : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string why = sim::quillonMissing(); !why.empty()) GTEST_SKIP() << why;
        instrument = sim::startOnCom(kCom, folder.dataFolder(), [this](sim::Instrument::Options& o) {
            o.modeByte = 0x32;
            o.sensors = {0x0001FF00, 0x0204FF00};
            o.currentSensor = 0x0204FF00;
            o.recordRetries = 0; // each test says what comes after a NAK
            adjust(o);
        });
        TempDir::write(folder.dataFolder() + "/mirelon.ini",
                       "[Settings]\r\nCOM=" + std::to_string(kCom) + "\r\nPlaySound=True\r\n");

        // The display names the program ships with.
        std::filesystem::copy_file(std::string(MIRELON_TEST_DATA) + "/../../resources/program/strings.ini",
                                   programDir.file("strings.ini"));
        openWindow();
    }
    // Starts the program (again) on the data folder as it is now; its questions go to ask (null:
    // the scripted prompt).
    void openWindow(platform::Prompt* ask = nullptr) {
        w.reset();
        MainServices s = services;
        if (s.spreadsheet == nullptr) s.spreadsheet = &noOffice; // never the tester's own office
        s.prompt = ask ? ask : &prompt;
        s.sound = &sound;
        s.programFolder = programDir.path().string();
        s.devices = [] { return std::vector<ports::SerialDevice>{}; };
        w = std::make_unique<frmMain>(std::move(s));
        w->show();
    }
    void TearDown() override {
        if (w && !w->session().linkStopped) w->boxStartStop_Click();
        w.reset();
        instrument.reset();
    }
    virtual void adjust(sim::Instrument::Options&) {}

    LinkEngine& engine() { return w->link().engine(); }
    // No command of the user's runs or waits, and the link is idle.
    bool settled() { return w->commands().idle() && engine().idle(); }
    clsData& log() { return *w->session().gData; }
    std::string dataFile(const std::string& name) const { return folder.dataFolder() + "/" + name; }

    // Pumps the window's event loop until done() holds or timeout passes. The default is for
    // waits on an event: it only ends a test that has failed, so it is long enough for a busy
    // machine.
    static bool pumpUntil(const std::function<bool()>& done,
                          milliseconds timeout = std::chrono::seconds(30)) {
        return QTest::qWaitFor(done, static_cast<int>(timeout.count()));
    }
    // The display shows the newest exposure (it does so once the tick that took a record in is
    // over, after what the user did meanwhile).
    bool newestShown() { return log().ExpSelected() == log().ExpCount(); }
    // The program's bytes on the line since the last clear.
    Bytes line() const { return instrument->receivedBytes(); }
    bool lineHas(size_t n) const { return instrument->receivedBytes().size() >= n; }

    // Start through the button, wait for the handshake's four exchanges and forget them (as long
    // as a busy machine takes).
    void startLink() {
        // A Stop given before has had its turn.
        ASSERT_TRUE(pumpUntil([this] { return settled(); }, std::chrono::seconds(60)));
        w->boxStartStop_Click();
        ASSERT_FALSE(w->session().linkStopped) << (prompt.calls.empty() ? "" : prompt.calls.back().text);
        ASSERT_TRUE(pumpUntil([this] { return instrument->replies().size() >= 4 && settled(); }))
            << instrument->replies().size() << " answers to the handshake's exchanges, mode bits "
            << engine().TavoModeBits;
        instrument->clearReceived();
    }

    MainServices services; // a test's own services (the spreadsheet), set before SetUp
    excel::MemorySpreadsheet noOffice;
    sim::TempDataFolder folder;
    TempDir programDir;
    ScriptedPrompt prompt;
    RecordingSound sound;
    std::unique_ptr<sim::Instrument> instrument;
    std::unique_ptr<frmMain> w;
};

} // namespace e2e
