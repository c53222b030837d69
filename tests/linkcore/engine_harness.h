// What the link engine's tests share: an event loop standing in for the main window's (it
// fires the engine's timers and runs posted work while the engine waits), an observer that
// records what the windows would be told, and a fixture with the simulated instrument.
#pragma once

#include "link/core/link_engine.h"
#include "model/context.h"
#include "sim/bytes.h"
#include "sim/data_folder.h"
#include "sim/fake_sio.h"
#include "sim/instrument.h"
#include "sim/on_com.h"
#include "sim/wait.h"
#include "support/scripted_prompt.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace enginetest {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;
using std::chrono::milliseconds;

// The window's event loop: timers fire when due (never inside their own handler, as with Qt),
// posted work runs, and a hook lets a test act at each pump.
class TestLoop : public Pump {
  public:
    LinkEngine* engine = nullptr;
    std::function<void(int ms)> onPump; // called at every pump, after the sleep
    // Called before each cycle of a record's collection (collectTimer), after its sleep.
    std::function<void()> onCycle;
    int pumps = 0;
    // False: sleeps only move the loop's clock on (a test of long waits runs in no time).
    bool realSleep = true;

    void sleepAndPump(int ms) override {
        noteStarts();
        if (ms > 0 && realSleep) std::this_thread::sleep_for(milliseconds(ms));
        if (!realSleep) skipped_ += milliseconds(ms);
        ++pumps;
        if (onPump) onPump(ms);
        runPosted();
        if (!engine) return;
        fire(engine->timeSp, poll_, [this] { engine->timeSp_Timer(); });
        fire(engine->CheckTargetTimer, check_, [this] { engine->CheckTargetTimer_Timer(); });
        fire(engine->collectTimer, collect_, [this] {
            if (onCycle) onCycle();
            engine->collectTimer_Timer();
        });
    }

    // One tick of the poll run to its end, as the window's event loop runs it: a record's
    // collection goes on in the cycles of its timer, each after its sleep (onPump sees 50).
    void tick() {
        engine->timeSp_Timer();
        while (engine->receiving())
            sleepAndPump(engine->collectTimer.Interval);
    }
    void post(std::function<void()> fn) override { posted_.push_back(std::move(fn)); }
    Clock::time_point now() const override { return Clock::now() + skipped_; }

    // What the window's event loop does once the handler that posted work has returned.
    void runPosted() {
        auto work = std::move(posted_);
        posted_.clear();
        for (auto& fn : work)
            fn();
    }

    // Pumps until done() holds; false when timeout passes first.
    bool runUntil(const std::function<bool()>& done, milliseconds timeout = std::chrono::seconds(5)) {
        const auto end = Clock::now() + timeout;
        while (!done()) {
            if (Clock::now() > end) return false;
            sleepAndPump(2);
        }
        return true;
    }

  private:
    struct TimerRun {
        uint32_t starts = 0;
        Clock::time_point due{};
        bool firing = false;
    };

    // A timer (re)started since the last look counts its interval from now.
    void note(LinkTimer& t, TimerRun& run) {
        if (t.Starts == run.starts) return;
        run.starts = t.Starts;
        run.due = now() + milliseconds(t.Interval);
    }
    void noteStarts() {
        if (!engine) return;
        note(engine->timeSp, poll_);
        note(engine->CheckTargetTimer, check_);
        note(engine->collectTimer, collect_);
    }

    void fire(LinkTimer& t, TimerRun& run, const std::function<void()>& handler) {
        note(t, run);
        const auto now = this->now();
        if (!t.Enabled || run.firing || now < run.due) return;
        run.firing = true;
        handler();
        run.firing = false;
        run.due = this->now() + milliseconds(t.Interval);
    }

    milliseconds skipped_{0};
    TimerRun poll_, check_, collect_;
    std::vector<std::function<void()>> posted_;
};

// Records what the link tells the windows. Records are answered ACK unless onRecord says else.
class Recorder : public LinkObserver {
  public:
    LinkEngine* engine = nullptr;
    std::vector<std::string> calls;
    std::vector<std::string> records;
    std::vector<std::string> rates;
    std::vector<int32_t> modeBits;
    SensorIdList sensorList;
    int32_t selected = 0x7FFFFFFF;
    int32_t variant = -1;
    std::vector<int32_t> sensorEvents;
    int updates = 0;
    int refreshes = 0;
    int delayStops = 0;
    int ctrlDisabled = 0;
    bool portListEnabled_ = true;
    bool settingsEnabled = false;
    std::string panel;
    std::vector<int> pointers;
    // Decides the answer to a record: true ACK, false NAK.
    std::function<bool(const std::string&)> accept = [](const std::string&) { return true; };
    // Called inside the poll with each live reading (tests act from inside a tick here).
    std::function<void()> onRate;
    // Called with each change of the mouse pointer (a collection sets 11 as it begins, 0 as it ends).
    std::function<void(int)> onPointer;

    void linkStateChanged(bool started) override { calls.push_back(started ? "started" : "stopped"); }
    void statusPanelText(const std::string& text) override { panel = text; }
    void portListEnabled(bool enabled) override { portListEnabled_ = enabled; }
    void tavoSettingsEnabled(bool enabled) override { settingsEnabled = enabled; }
    void clearUndoRedo() override { calls.push_back("clearUndoRedo"); }
    void refreshStatus() override { ++refreshes; }
    void setMousePointer(int p) override {
        pointers.push_back(p);
        if (onPointer) onPointer(p);
    }
    bool ProcessIncomingExposure(const std::string& record) override {
        records.push_back(record);
        const bool ok = accept(record);
        engine->answerRecord(ok);
        return ok;
    }
    void Update_Data() override { ++updates; }
    void CtrlEnabled() override { ++ctrlDisabled; }
    void SelectSensorInit(const SensorIdList& dsfs, int32_t Selected, int32_t EdVariant) override {
        sensorList = dsfs;
        selected = Selected;
        variant = EdVariant;
    }
    void ChangeTavoModeBits(int32_t mode) override { modeBits.push_back(mode); }
    void SelectSensorId(int32_t id) override { sensorEvents.push_back(id); }
    void RateValue(const std::string& value) override {
        rates.push_back(value);
        if (onRate) {
            auto handler = onRate; // the handler may replace itself
            handler();
        }
    }
    void timeDelay_Stop() override { ++delayStops; }
};

using sim::cat;

inline Bytes wire(const FrameBytes& f) {
    return TavoTRX::wireBytes(f);
}

// The engine over a recording serial layer whose port is open; the test runs the poll's ticks.
class EngineOnFake : public ::testing::Test {
  protected:
    void SetUp() override {
        loop.engine = &engine;
        obs.engine = &engine;
        engine.port().CommPort(1);
        engine.port().PortOpen(true);
        ASSERT_TRUE(engine.port().PortOpen());
    }

    sim::FakeSio sio;
    ProgramContext ctx;
    LastError err;
    TestLoop loop;
    Recorder obs;
    LinkEngine engine{ctx, loop, obs, sio, &err};
};

// The engine over quillon's serial functions, talking to the simulated instrument on COM7.
class EngineOnSim : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string why = sim::quillonMissing(); !why.empty()) GTEST_SKIP() << why;
        instrument = sim::startOnCom(7, folder.dataFolder(), [this](sim::Instrument::Options& o) {
            o.modeByte = 0x32;
            o.sensors = {0x0001FF00, 0x0204FF00};
            o.currentSensor = 0x0204FF00;
            o.config = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
            adjust(o);
        });
        ctx.COM = 7;
        ctx.prompt = &prompt;
        engine = std::make_unique<LinkEngine>(ctx, loop, obs, quillonSio(), &err);
        loop.engine = engine.get();
        obs.engine = engine.get();
    }
    void TearDown() override {
        if (engine && !engine->linkStopped()) engine->boxStartStop_Click();
    }
    virtual void adjust(sim::Instrument::Options&) {}

    // Starts the link (with its handshake) and forgets what the handshake put on the line.
    void startQuietly() {
        engine->boxStartStop_Click();
        ASSERT_FALSE(engine->linkStopped());
        ASSERT_TRUE(instrument->waitForReplies(4, std::chrono::seconds(5)));
        instrument->clearReceived();
        obs.calls.clear();
    }

    // Milliseconds that f took.
    static long long timed(const std::function<void()>& f) {
        const auto t0 = Clock::now();
        f();
        return std::chrono::duration_cast<milliseconds>(Clock::now() - t0).count();
    }

    sim::TempDataFolder folder;
    std::unique_ptr<sim::Instrument> instrument;
    ScriptedPrompt prompt;
    ProgramContext ctx;
    LastError err;
    TestLoop loop;
    Recorder obs;
    std::unique_ptr<LinkEngine> engine;
};

} // namespace enginetest
