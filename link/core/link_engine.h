// The link to the instrument: Start and Stop of the serial port, the receive poll with its byte
// dispatch, frame reading with ACK/NAK, the collection of exposure-record text, the command
// exchange with the handshake, and the instrument's event frames. No window here: the main
// window owns the timers and calls timeSp_Timer / CheckTargetTimer_Timer / collectTimer_Timer
// when they fire, waits go through Pump, and everything the windows show goes out through
// LinkObserver.
//
// In the program: Pump::sleepAndPump sleeps, then processes pending events (so the timers keep
// firing during a wait); Pump::waitWithInput does the same and handles the user's input too;
// Pump::post queues the work for the event loop (a zero-time single shot); on timersChanged the
// window applies timeSp, CheckTargetTimer and collectTimer to its timers (a changed Starts
// restarts one) and calls their handlers from their timeouts.
#pragma once

#include "link/core/commands.h"
#include "link/core/link_input.h"
#include "link/core/link_observer.h"
#include "link/core/link_timer.h"
#include "link/core/pump.h"
#include "link/core/tavo_config.h"
#include "link/core/wscl32.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct ProgramContext;

class LinkEngine {
  public:
    // ctx gives the COM setting and the prompt for the failed-Start message; err is the
    // program-wide last-error record (the engine keeps its own when none is given).
    LinkEngine(ProgramContext& ctx, Pump& pump, LinkObserver& observer, SioApi& sio = quillonSio(),
               LastError* err = nullptr);
    ~LinkEngine();
    LinkEngine(const LinkEngine&) = delete;
    LinkEngine& operator=(const LinkEngine&) = delete;

    // The serial port object, created (closed) when there is none.
    clsWscl32& port();
    LastError& lastError() { return *err_; }

    // --- Start and Stop ---
    // Start when stopped, Stop when started.
    void boxStartStop_Click() { startOrStop(linkStopped_); }
    // A press of Start/Stop as the button showed it then (start: it showed Start). While a
    // command, a handshake or a record's collection is in progress it runs once that is over,
    // and a press whose state the link has reached meanwhile does nothing: two Stops never make
    // a Start.
    void startOrStop(bool start);
    // The program ends: the port is closed (nothing is sent), a record being collected is dropped
    // unanswered, the timers stop and nothing asked for meanwhile runs. The link counts as stopped.
    void shutDown();
    bool hasShutDown() const { return shutDown_; }
    bool linkStopped() const { return linkStopped_; }
    // Set by the log file commands while they run; the poll reads nothing meanwhile (a record
    // waits in the port). Only they set and clear it: Start and Stop leave it as it is.
    bool busy() const { return busy_; }
    void busy(bool value) { busy_ = value; }

    // --- receive poll ---
    // Record text longer than this, or a collection running longer than that takes on the line
    // (plus the collector's patience), is dropped without an answer.
    static const size_t LargestRecord;
    static const std::chrono::milliseconds LongestCollection;
    // A flood of records: every complete record waiting in a collection cycle is taken, up to
    // this many; once a tick has taken records for LongestHold it ends, so that the commands
    // and the display waiting for the link get their turn, and the next tick takes what waits.
    static constexpr int RecordsPerCycle = 256;
    static constexpr std::chrono::milliseconds LongestHold{250};
    LinkTimer timeSp;           // 100 ms while started
    LinkTimer CheckTargetTimer; // one-shot: runs the handshake
    // The cycles of a record's collection: 50 ms while one is collected. A collection is part of
    // the tick that read its "<" and goes on across the event loop's turns, so the user's clicks,
    // keys, dialogs and closing run between its cycles; no further tick starts meanwhile.
    LinkTimer collectTimer;
    void timeSp_Timer();
    void collectTimer_Timer();
    // Reads one frame after an STX, answers ACK or NAK and hands it on.
    void RxFrame();
    // True while a record is being collected.
    bool receiving() const { return receiving_; }
    // Bytes read from the port and put back for the next look (what followed a record).
    size_t putBackSize() const { return input_.putBackSize(); }
    const std::string& recordText() const { return recordText_; }
    int32_t acknowledgement() const { return ackState_; } // 0 none, 6 ACK, 21 NAK
    int32_t answerState() const { return answerState_; }  // 0 none, 6 answer, 21 damaged frame
    // The receive frame buffer: the answer last taken by a command (256 elements).
    const FrameBytes& ReceiveFrame() const { return rx_; }
    // The answer to an exposure record (ProcessIncomingExposure sends it).
    void answerRecord(bool ack);
    // Set after every exposure record: the first dose or rate reading after it is not shown.
    bool skipNextReading() const { return skipNextReading_; }

    // --- commands ---
    // Only one exchange runs at a time, and none inside a poll tick or a record's collection (the
    // poll must read the acknowledgement and the answer). Asked for meanwhile, the commands
    // without a result (SelectSensor, SelectTavoMode, the handshake) run once the link is free
    // again; the others fail at once. A command's waits handle the user's input: what the user
    // starts there that needs the line waits for the command to end.
    bool TxFrame(const FrameBytes& b, bool returnok);
    void CheckTargetInterface();
    bool GetConfig(TavoConfigRecord* config);
    bool SetConfig(TavoConfigRecord* config);
    void SelectSensor(int32_t dsf);
    // The current sensor id, or nothing when it could not be read (0 is a sensor).
    std::optional<int32_t> GetSensor();
    void SelectTavoMode(int32_t mode);
    void CheckTargetTimer_Timer();
    // True while no command is exchanged and no poll tick (with a record's collection) runs.
    bool idle() const { return !inTick_ && exchanges_ == 0; }
    // Runs fn now when idle, else from the event loop once the link is idle.
    void whenIdle(std::function<void()> fn);

    // The link held for one sequence of commands (the instrument settings' write): commands,
    // handshakes and Start/Stop asked for meanwhile, also from inside its waits, run after it.
    class Held {
      public:
        std::optional<int32_t> GetSensor();
        void SelectSensor(int32_t dsf);
        bool SetConfig(TavoConfigRecord* config);
        // Waits ms; the program's timers and the user's input go on meanwhile.
        void wait(int ms);

      private:
        friend class LinkEngine;
        explicit Held(LinkEngine& engine) : e_(engine) {}
        LinkEngine& e_;
    };
    // Runs fn with the link held, once the link is idle (now when it is).
    void whenIdleHeld(std::function<void(Held&)> fn);

    int32_t TavoEdVariant = 0;
    int32_t TavoModeBits = 0;
    int32_t TavoSelectedSensor = 0;

  private:
    class Exclusive;
    struct Answer {
        FrameBytes frame;
        bool damaged = false;
    };

    void start();
    void stop();
    void showStartError();
    // The tick's byte dispatch; more: bytes were already dispatched in this tick.
    void dispatch(bool more);
    // The tick is over (dropRest: a record ended it, and of what waits behind it only what can
    // start something stays).
    void endTick(bool dropRest);
    // The open port's device hung up or failed.
    bool lineFailed() const;
    // Stops the link as Stop does and tells the user, once no wait is in progress.
    void lineLost();
    // The collection of a record whose "<" was just read; opensTick: it was the tick's first byte.
    void beginCollection(bool opensTick);
    // One look at the input for the record text.
    void collectCycle();
    // overlong: the text was dropped as longer than any record (in bytes or in time).
    void endCollection(bool overlong);
    // A record being collected is dropped, unanswered and unshown (Stop, the program's end).
    void abortCollection();
    // The tick has taken records for as long as others may wait for the link.
    bool heldLongEnough() const;
    // One wait of a command: its time does not count while a record that came meanwhile is
    // collected (the command's answer comes behind it).
    void commandWait(int ms);
    void handleEvent(const FrameBytes& f);
    bool exchange(const FrameBytes& b, bool returnok);
    std::optional<int32_t> readSensor();
    void selectSensor(int32_t dsf);
    bool writeConfig(TavoConfigRecord* config);
    void handshake();
    void scheduleDrain();
    void drain();

    ProgramContext& ctx_;
    Pump& pump_;
    LinkObserver& obs_;
    SioApi& sio_;
    LastError ownErr_;
    LastError* err_;
    std::unique_ptr<clsWscl32> port_;
    LinkInput input_{port_, LargestRecord};

    bool linkStopped_ = true;
    bool shutDown_ = false;
    int32_t openedCom_ = 0; // the COM number Start opened
    bool busy_ = false;
    bool inTick_ = false; // from a tick's start to its end, a record's collection included
    std::chrono::steady_clock::time_point tickStarted_{};
    bool tookRecords_ = false; // in this tick
    bool receiving_ = false;
    // The record being collected, between the cycles of collectTimer.
    struct Collection {
        bool opensTick = false;
        int countdown = 0; // empty cycles left
        bool firstCycle = true;
        bool rootSeen = false;
        std::chrono::steady_clock::time_point started{};
        // While the log is busy the collection waits (the record stays in the port) and its
        // time does not count.
        std::optional<std::chrono::steady_clock::time_point> pausedSince;
    };
    Collection collection_;
    bool skipNextReading_ = false;
    std::string recordText_;
    int32_t ackState_ = 0;
    int32_t answerState_ = 0;
    FrameBytes rx_;
    bool awaitingAnswer_ = false;
    std::deque<Answer> answers_; // answers and damaged frames that came while a command waited

    int exchanges_ = 0;
    std::deque<std::function<void()>> deferred_;
    bool drainPosted_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
