// What the link engine's tests share: an event loop standing in for the main window's (it
// fires the engine's timers, which drive the engine's sequences), an observer that records what
// the windows would be told, and a fixture with the simulated instrument.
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
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace enginetest {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;
using std::chrono::milliseconds;

// The window's event loop: it sleeps until the next of the engine's timers is due and fires it
// (never inside its own handler, as with Qt), and a hook lets a test act at each turn.
class TestLoop : public LinkClock {
  public:
    LinkEngine* engine = nullptr;
    // Called at every turn, after its sleep, with the interval of the timer about to fire (50:
    // a cycle of a record's collection).
    std::function<void(int ms)> onTurn;
    // Called before each cycle of a record's collection (collectTimer), after its sleep.
    std::function<void()> onCycle;
    int turns = 0;
    // False: sleeps only move the loop's clock on (a test of long waits runs in no time), and
    // the time the machine takes meanwhile does not count, however busy it is: each look at the
    // clock moves it on by a nanosecond only, so that what is looked at later is later.
    bool realSleep = true;

    Clock::time_point now() const override {
        const Clock::time_point real = Clock::now();
        if (!realSleep && !stoppedAt_) stoppedAt_ = real;
        if (realSleep && stoppedAt_) {
            skipped_ -= real - *stoppedAt_; // the clock stood still meanwhile
            stoppedAt_.reset();
        }
        if (!stoppedAt_) return real + skipped_;
        skipped_ += std::chrono::nanoseconds(1);
        return *stoppedAt_ + skipped_;
    }
    // Moves the loop's clock on, as if the time had passed.
    void advance(Clock::duration d) { skipped_ += d; }

    // One turn: sleep until the next timer is due, then fire what is due.
    void step() {
        bind();
        TimerRun* next = nullptr;
        for (TimerRun& r : runs_) {
            refresh(r);
            if (r.timer->Enabled && !r.firing && (!next || r.due < next->due)) next = &r;
        }
        // Nothing armed: a short look, as the event loop's other work would take.
        const auto due = next ? next->due : now() + milliseconds(2);
        const Clock::duration wait = due - now();
        if (wait > Clock::duration::zero()) {
            if (realSleep)
                std::this_thread::sleep_until(Clock::now() + wait);
            else
                skipped_ += wait;
        }
        ++turns;
        if (onTurn) onTurn(next ? next->timer->Interval : 2);
        for (TimerRun& r : runs_)
            fire(r);
    }

    // One tick of the poll run to its end, as the window's event loop runs it: a frame's rest and
    // a record's collection go on in the turns of their timers.
    void tick() {
        engine->timeSp_Timer();
        while (engine->inTick())
            step();
    }

    // Turns until done() holds; false when timeout passes first (the default only ends a test
    // that has failed, so it is long enough for a busy machine).
    bool runUntil(const std::function<bool()>& done, milliseconds timeout = std::chrono::seconds(30)) {
        const auto end = Clock::now() + timeout;
        while (!done()) {
            if (Clock::now() > end) return false;
            step();
        }
        return true;
    }

    // Starts a sequence and turns until it has ended; its result.
    template <typename T> T run(platform::Task<T> task, milliseconds timeout = std::chrono::seconds(30)) {
        task.start();
        if (!runUntil([&task] { return task.done(); }, timeout)) {
            ADD_FAILURE() << "the sequence did not end";
            if constexpr (!std::is_void_v<T>)
                return T{};
            else
                return;
        }
        return task.result();
    }

  private:
    struct TimerRun {
        TimerRun(LinkTimer* t, std::function<void()> h, bool once)
            : timer(t), handler(std::move(h)), oneShot(once) {}
        LinkTimer* timer = nullptr;
        std::function<void()> handler;
        bool oneShot = false;
        uint32_t starts = 0;
        Clock::time_point due{};
        bool firing = false;
    };

    void bind() {
        if (!engine || bound_ == engine) return;
        bound_ = engine;
        LinkEngine* e = engine;
        runs_ = {
            {&e->turnTimer, [e] { e->turnTimer_Timer(); }, true},
            {&e->frameTimer, [e] { e->frameTimer_Timer(); }, false},
            {&e->stepTimer, [e] { e->stepTimer_Timer(); }, false},
            {&e->timeSp, [e] { e->timeSp_Timer(); }, false},
            {&e->CheckTargetTimer, [e] { e->CheckTargetTimer_Timer(); }, true},
            {&e->collectTimer,
             [this, e] {
                 if (onCycle) onCycle();
                 e->collectTimer_Timer();
             },
             false},
        };
    }
    // A timer (re)started since the last look counts its interval from now.
    void refresh(TimerRun& r) {
        if (r.timer->Starts == r.starts) return;
        r.starts = r.timer->Starts;
        r.due = now() + milliseconds(r.timer->Interval);
    }
    void fire(TimerRun& r) {
        refresh(r);
        if (!r.timer->Enabled || r.firing || now() < r.due) return;
        if (r.oneShot) r.timer->stop(); // spent, as the window's timer is
        r.firing = true;
        r.handler();
        r.firing = false;
        if (r.timer->Starts == r.starts) r.due = now() + milliseconds(r.timer->Interval);
    }

    mutable Clock::duration skipped_{0};
    mutable std::optional<Clock::time_point> stoppedAt_; // the real time at which the clock stopped
    LinkEngine* bound_ = nullptr;
    std::vector<TimerRun> runs_;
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
    std::vector<std::string> lost; // the line-lost messages
    struct FailedStart {
        std::string text, title;
    };
    std::vector<FailedStart> failedStarts;
    std::vector<std::string> failedSequences; // "name: what"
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
    void lineLost(const std::string& text) override { lost.push_back(text); }
    void startFailed(const std::string& text, const std::string& title) override {
        failedStarts.push_back({text, title});
    }
    void sequenceFailed(const std::string& name, const std::string& what) override {
        failedSequences.push_back(name + ": " + what);
    }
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
        // Started as Start does; its handshake finds nobody on the line and is forgotten.
        ctx.COM = 1;
        loop.realSleep = false;
        loop.run(engine.startOrStop(true));
        loop.realSleep = true;
        ASSERT_TRUE(engine.port().PortOpen());
        ASSERT_FALSE(engine.linkStopped());
        engine.timeSp.stop(); // the test runs the poll's ticks itself
        sio.sent.clear();
        sio.takeCalls();
        obs = Recorder{};
        obs.engine = &engine;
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
        if (engine && !engine->linkStopped()) loop.run(engine->startOrStop(false));
    }
    virtual void adjust(sim::Instrument::Options&) {}

    // Starts the link (with its handshake) and forgets what the handshake put on the line.
    void startQuietly() {
        loop.run(engine->boxStartStop_Click());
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
