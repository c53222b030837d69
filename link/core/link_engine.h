// The link to the instrument: Start and Stop of the serial port, the receive poll with its byte
// dispatch, frame reading with ACK/NAK, the collection of exposure-record text, the command
// exchange with the handshake, and the instrument's event frames. No window here: the main
// window owns the timers and calls the *_Timer handlers when they fire, and everything the
// windows show goes out through LinkObserver.
//
// Nothing here waits inside a handler. The line's state between events is one phase (stopped,
// listening, reading a frame, collecting a record, shut down); a command is a request that the
// poll feeds and the step timer ends (waiting for a quiet line, sent, waiting for its ACK,
// waiting for its answer); and a sequence of commands (the handshake, the instrument settings'
// read and write) is a coroutine that awaits its requests and pauses. One sequence holds the
// link at a time; the others wait their turn in order.
//
// In the program: on timersChanged the window applies the LinkTimers below to its timers (a
// changed Starts restarts one) and calls their handlers from their timeouts, each handler never
// inside itself. Tests run the same handlers from a loop of their own.
#pragma once

#include "link/core/commands.h"
#include "link/core/link_clock.h"
#include "link/core/link_input.h"
#include "link/core/link_observer.h"
#include "link/core/link_timer.h"
#include "link/core/tavo_config.h"
#include "link/core/wscl32.h"
#include "platform/task.h"

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ProgramContext;

class LinkEngine {
  public:
    template <typename T = void> using Task = platform::Task<T>;

    // ctx gives the COM setting; err is the program-wide last-error record (the engine keeps its
    // own when none is given).
    LinkEngine(ProgramContext& ctx, LinkClock& clock, LinkObserver& observer, SioApi& sio = quillonSio(),
               LastError* err = nullptr);
    ~LinkEngine();
    LinkEngine(const LinkEngine&) = delete;
    LinkEngine& operator=(const LinkEngine&) = delete;

    // The serial port object, created (closed) when there is none.
    clsWscl32& port();
    LastError& lastError() { return *err_; }

    // --- the line's state ---
    enum class Phase {
        Stopped,      // the port is closed (start-up, Stop, a failed Start, a lost line)
        Listening,    // started; the poll looks at the line every 100 ms
        Dispatching,  // a tick hands on what waits (an event's handlers run in here)
        ReadingFrame, // a tick reads a frame whose rest has not come yet
        Collecting,   // a tick collects an exposure record
        ShutDown,     // the program ends: nothing more happens
    };
    Phase phase() const { return phase_; }
    bool linkStopped() const { return phase_ == Phase::Stopped || phase_ == Phase::ShutDown; }
    bool hasShutDown() const { return phase_ == Phase::ShutDown; }
    // True while a record is being collected.
    bool receiving() const { return phase_ == Phase::Collecting; }
    // A poll tick is in progress (across the event loop's turns while it reads a frame's rest
    // or collects a record): no command goes out and no command's wait counts meanwhile.
    bool inTick() const {
        return phase_ == Phase::Dispatching || phase_ == Phase::ReadingFrame || phase_ == Phase::Collecting;
    }
    // No tick in progress, and no sequence holds the link or waits for it.
    bool idle() const { return !inTick() && !held_ && turns_.empty(); }

    // The main window's busy flag, mirrored here: set by the log file commands while they run;
    // the poll reads nothing meanwhile (a record waits in the port, a collection pauses).
    bool busy() const { return busy_; }
    void busy(bool value) { busy_ = value; }

    // --- Start and Stop ---
    // A press of Start/Stop as the button showed it then (start: it showed Start), as a sequence:
    // it waits for the sequence holding the link and for a record being received, and a press
    // whose state the link has reached meanwhile does nothing (two Stops never make a Start).
    // Start runs the handshake before it ends.
    Task<> startOrStop(bool start);
    Task<> boxStartStop_Click() { return startOrStop(linkStopped()); }
    // The program ends: the port is closed (nothing is sent), a record being collected is
    // dropped unanswered, the timers stop, and no sequence runs on or gets the link.
    void shutDown();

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
    // The silence after a frame's last byte that ends the wait for its rest: a frame split
    // across USB transfers arrives in pieces some ms apart.
    static constexpr std::chrono::milliseconds FrameSilence{100};

    LinkTimer timeSp;           // 100 ms while started
    LinkTimer CheckTargetTimer; // one-shot: asks for the handshake
    LinkTimer collectTimer;     // 50 ms while a record is collected
    LinkTimer frameTimer;       // 1 ms while a frame's rest is awaited
    LinkTimer stepTimer;        // the waiting request's or pause's next look
    LinkTimer turnTimer;        // one-shot, 0 ms: the next sequence gets the link
    void timeSp_Timer();
    void collectTimer_Timer();
    void frameTimer_Timer();
    void stepTimer_Timer();
    void turnTimer_Timer();
    void CheckTargetTimer_Timer();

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

    // --- the link held by one sequence ---
    // The link is held from co_await hold() until the Held is destroyed: commands and pauses of
    // one sequence (the instrument settings' write) with nobody else's in between. Whatever a
    // held sequence works on must be owned by its coroutine (a suspended sequence may outlive
    // a dialog). After shutDown nobody gets the link any more: the waiter stays suspended until
    // its owner drops it.
    class Held {
      public:
        Held(Held&& other) noexcept : e_(std::exchange(other.e_, nullptr)) {}
        Held& operator=(Held&&) = delete;
        Held(const Held&) = delete;
        ~Held();

        // One command frame out, the ACK, then the answer (into the receive frame buffer).
        Task<bool> TxFrame(FrameBytes b, bool returnok);
        // The current sensor id, or nothing when it could not be read (0 is a sensor).
        Task<std::optional<int32_t>> GetSensor();
        Task<> SelectSensor(int32_t dsf);
        Task<bool> SetConfig(TavoConfigRecord* config);
        Task<bool> GetConfig(TavoConfigRecord* config);
        Task<> SelectTavoMode(int32_t mode);
        Task<> handshake();
        // Waits ms; the poll and the user's input go on meanwhile.
        Task<> pause(int ms);

      private:
        friend class LinkEngine;
        explicit Held(LinkEngine& engine) : e_(&engine) {}
        LinkEngine* e_;
    };
    // Waits until the link is this sequence's: at once when nobody holds it or waits for it.
    auto hold() { return TurnAwaiter(*this); }

    // --- commands: each one a sequence that waits its turn for the link ---
    // A command fails (false, nothing) at once, with nothing on the line, while the port is
    // closed. Their results are the engine's receive frame buffer and the fields below.
    Task<bool> TxFrame(FrameBytes b, bool returnok);
    Task<> CheckTargetInterface();
    // config must outlive the task (its owner's frame holds it).
    Task<bool> GetConfig(TavoConfigRecord* config);
    Task<bool> SetConfig(TavoConfigRecord* config);
    Task<> SelectSensor(int32_t dsf);
    Task<std::optional<int32_t>> GetSensor();
    Task<> SelectTavoMode(int32_t mode);
    // A sequence of the engine's own (the handshake CheckTargetTimer asks for): it runs in its
    // turn, owned by the engine, and is dropped at shutDown. One that ends by an exception is told
    // (LinkObserver::sequenceFailed, with name), and the link goes on with the next.
    void run(Task<> sequence, std::string name);

    int32_t TavoEdVariant = 0;
    int32_t TavoModeBits = 0;
    int32_t TavoSelectedSensor = 0;

  private:
    struct TurnAwaiter {
        explicit TurnAwaiter(LinkEngine& engine) : e(engine) {}
        LinkEngine& e;
        std::coroutine_handle<> waiting;
        bool await_ready();
        void await_suspend(std::coroutine_handle<> h);
        Held await_resume() { return Held(e); }
        ~TurnAwaiter(); // a waiter dropped before its turn leaves the queue
    };
    // What the sequence holding the link waits for at the step timer.
    struct Wait {
        enum class Kind { Request, Pause } kind = Kind::Request;
        // Request stages: a quiet line (no tick) before it goes out, its ACK, its answer.
        enum class Stage { Unsent, Ack, Answer } stage = Stage::Unsent;
        FrameBytes frame;
        bool returnok = false;
        int passes = 0; // passes left in this stage
        int period = 0; // answer periods begun
        bool wrongAnswer = false;
        bool result = false;
        std::coroutine_handle<> waiter;
    };
    struct WaitAwaiter {
        WaitAwaiter(LinkEngine& engine, Wait w) : e(engine), wait(std::move(w)) {}
        LinkEngine& e;
        Wait wait;
        bool await_ready();
        void await_suspend(std::coroutine_handle<> h);
        bool await_resume() { return wait.result; }
        ~WaitAwaiter();
    };
    struct Answer {
        FrameBytes frame;
        bool damaged = false;
    };
    // The tick in progress: when it began, and whether it has taken records.
    struct Tick {
        std::chrono::steady_clock::time_point started{};
        bool tookRecords = false;
        bool collectionOpened = false; // the record collected now was the tick's first byte
    };
    // A frame whose rest is awaited.
    struct FrameRead {
        FrameBytes f = FrameBytes(TavoTRX::ReceiveBufferSize);
        int32_t index = 1;
        std::chrono::steady_clock::time_point last{};
    };
    // The record being collected, between the cycles of collectTimer.
    struct Collection {
        int countdown = 0; // empty cycles left
        bool firstCycle = true;
        bool rootSeen = false;
        std::chrono::steady_clock::time_point started{};
        // While the log is busy the collection waits (the record stays in the port) and its
        // time does not count.
        std::optional<std::chrono::steady_clock::time_point> pausedSince;
    };

    void start();
    void stop();
    void showStartError();
    void setTimer(LinkTimer& t, int32_t ms);
    void stopTimer(LinkTimer& t);
    // The tick's byte dispatch; more: bytes were already dispatched in this tick.
    void dispatch(bool more);
    // The tick is over (dropRest: a record ended it, and of what waits behind it only what can
    // start something stays).
    void endTick(bool dropRest);
    // The open port's device hung up or failed.
    bool lineFailed() const;
    // Stops the link as Stop does and tells the user.
    void lineLost();
    // Reads one frame after an STX; when its rest has not come yet the tick goes on in the
    // frame timer's turns. True when the frame was finished now.
    bool RxFrame();
    // Reads what came of the frame; true once it is complete or no more is awaited.
    bool readFrameBytes();
    // Answers and hands on the frame read (then the tick's dispatch goes on).
    void finishFrame();
    void handleEvent(const FrameBytes& f);
    // The collection of a record whose "<" was just read; opensTick: it was the tick's first byte.
    void beginCollection(bool opensTick);
    // One look at the input for the record text.
    void collectCycle();
    // overlong: the text was dropped as longer than any record (in bytes or in time).
    void endCollection(bool overlong);
    // A record being collected is dropped, unanswered and unshown (Stop, the program's end).
    void abortTick();
    // The tick has taken records for as long as others may wait for the link.
    bool heldLongEnough() const;

    // The sequences' side: turns, requests, pauses.
    void release();
    void grantNext();
    void beginWait(Wait& w);
    void advance();
    void finishWait(bool result);
    void dropWait(const Wait& w);
    std::optional<int32_t> sensorOfAnswer() const;

    ProgramContext& ctx_;
    LinkClock& clock_;
    LinkObserver& obs_;
    SioApi& sio_;
    LastError ownErr_;
    LastError* err_;
    std::unique_ptr<clsWscl32> port_;
    LinkInput input_{port_, LargestRecord};

    Phase phase_ = Phase::Stopped;
    bool busy_ = false;
    int32_t openedCom_ = 0; // the COM number Start opened
    Tick tick_;
    FrameRead frame_;
    Collection collection_;
    bool skipNextReading_ = false;
    std::string recordText_;
    int32_t ackState_ = 0;
    int32_t answerState_ = 0;
    FrameBytes rx_;
    std::deque<Answer> answers_; // answers and damaged frames that came while a request waited

    bool held_ = false;                         // a sequence holds the link
    std::deque<std::coroutine_handle<>> turns_; // sequences waiting for the link, in order
    Wait* wait_ = nullptr;                      // what the holding sequence waits for now
    std::vector<Task<>> own_;                   // the engine's own sequences
};
