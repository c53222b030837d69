// A simulated instrument on a pseudo-terminal pair. It maps a COM number to the pty's slave in
// ports.ini of a data folder, and on a background thread plays the instrument's side of the
// line: every command frame gets ACK and its answer (or the fault a test asked for), it keeps a
// mode byte, a sensor list, the current sensor and the configuration record, sends event frames,
// live readings and exposure records when asked, and logs every byte it receives.
#pragma once

#include "link/core/commands.h"
#include "sim/pty_pair.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What the instrument does with a command instead of answering it properly.
enum class Fault {
    None,
    Nak,             // NAK, nothing else
    Silence,         // neither ACK nor answer
    AckOnly,         // ACK, no answer
    ForeignAnswer,   // ACK, an answer to another command, then the right answer
    ForeignOnly,     // ACK, an answer to another command only
    WrongClass,      // ACK, the right answer code in the other frame class only
    DamagedAnswer,   // ACK, the answer with a wrong checksum
    TruncatedAnswer, // ACK, the answer cut after its ADDR byte
    Refused,         // ACK, the answer with status byte 0
    EventFirst,      // ACK, a live value event, then the answer
    SlowAnswer,      // ACK, three answers to another command 200 ms apart, then the right one
};

// One live value event (class 0x11, code 0x21).
struct LiveValue {
    uint8_t kind = 0;
    uint8_t typeByte = 1;
    uint8_t unit = 0;
    uint8_t time = 0;
    float a = 0, b = 0, c = 0;
};

class Instrument {
  public:
    struct Options {
        int com = 7;
        std::string dataFolder;  // where ports.ini is written; empty: not written
        uint8_t modeByte = 0x02; // R/F variant, waveform length 1
        std::vector<int32_t> sensors = {0x0001FF00, 0x0002FF00};
        int32_t currentSensor = 0x0001FF00;
        TavoTRX::ConfigBytes config{};
        uint8_t doseUnitByte = 1; // data byte 5 of the dose-unit answer
        int recordRetries = 1;    // times a record is sent again after a NAK
        milliseconds answerDelay{0};
    };

    struct Received {
        Clock::time_point at;
        uint8_t byte;
    };
    // The ACK or NAK the program gave to something the instrument sent, paired with it in order
    // (a light record expects no answer, so an answer after it belongs to what comes next).
    struct Reply {
        std::string what; // "answer 10 EB", "event 11 21", "record", or "unexpected"
        uint8_t byte;
        std::string label; // for a record: "record 3 (record_v600_rf.txt)"
    };

    Instrument();
    explicit Instrument(Options options);
    ~Instrument(); // stops

    // Opens the pty, maps the COM number to it in ports.ini, starts the thread.
    void start();
    // Stops the thread, closes the pty and takes back the ports.ini entry start() wrote.
    void stop();
    const std::string& slavePath() const;
    int masterFd() const;
    int slaveFd() const;

    // The next `times` commands (every one with times -1) matching class and code (-1: any)
    // get the fault. Rules apply in the order they were set.
    void setFault(Fault fault, int times = 1, int frameClass = -1, int code = -1);
    void clearFaults();

    uint8_t modeByte() const;
    void setModeByte(uint8_t mode);
    std::vector<int32_t> sensors() const;
    void setSensors(std::vector<int32_t> ids);
    int32_t currentSensor() const;
    void setCurrentSensor(int32_t id);
    TavoTRX::ConfigBytes config() const;
    void setConfig(const TavoTRX::ConfigBytes& config);
    void setDoseUnitByte(uint8_t value);

    // Unasked output; everything goes out in the order asked, each after the one before.
    void sendFrame(uint8_t frameClass, uint8_t code, const std::vector<uint8_t>& data,
                   milliseconds delay = {});
    void sendModeEvent(uint8_t code, uint8_t value) { sendFrame(0x10, code, {value}); }
    void sendSensorEvent(int32_t id);
    void sendDelayEnd() { sendFrame(0x11, TavoTRX::evt::DelayEnd, {}); }
    void sendLiveValue(const LiveValue& v);
    void sendRaw(const std::vector<uint8_t>& bytes, milliseconds delay = {});
    // An exposure record, in chunks of chunkSize bytes (0: at once) with gap before each
    // further chunk; sent again after a NAK up to recordRetries times.
    void sendRecord(const std::string& bytes, size_t chunkSize = 0, milliseconds gap = {});
    void sendRecordFile(const std::string& path, size_t chunkSize = 0, milliseconds gap = {});
    // An exposure record, sent delay after the program has answered everything sent before it.
    void sendRecordAfterAnswer(const std::string& bytes, milliseconds delay);
    // Whether a record is a light record, which the program does not answer.
    static bool isLightRecord(const std::string& bytes);
    // True once everything asked has been written to the line.
    bool waitUntilSent(milliseconds timeout);

    std::vector<Received> received() const;
    // When the last byte of each record sent so far went out, in order.
    std::vector<Clock::time_point> recordsWritten() const;
    std::vector<uint8_t> receivedBytes() const;
    void clearReceived();
    // Waits until pred holds for the bytes received so far; false on timeout.
    bool waitForBytes(const std::function<bool(const std::vector<uint8_t>&)>& pred, milliseconds timeout);
    // Complete command frames received with a right checksum, without STX.
    std::vector<FrameBytes> commands() const;
    bool waitForCommands(size_t count, milliseconds timeout);
    std::vector<Reply> replies() const;
    bool waitForReplies(size_t count, milliseconds timeout);
    // Frames from the program that were incomplete or had a wrong sum (each got NAK).
    int badFrames() const;
    // Command frames that came while an answer to an earlier command was still on its way or not
    // yet answered by the program: a command sent inside another's exchange.
    int commandsInsideExchanges() const;
    // What each of them came inside of, for a failing test's message.
    std::string insideExchangesText() const;

    static std::vector<uint8_t> liveValueData(const LiveValue& v);

    // Output items (public for the helpers that build them).
    // Something sent that the program answers with ACK or NAK.
    struct Pending {
        std::string what;
        std::string label;
        std::string record; // a record's text, to send again after a NAK
        size_t chunkSize = 0;
        milliseconds gap{};
        int retriesLeft = 0;
    };
    struct Out {
        std::vector<uint8_t> bytes;
        milliseconds delay{}; // after the item before it (or after being asked, when first)
        Clock::time_point asked{};
        Clock::time_point due{};
        size_t written = 0;
        std::shared_ptr<Pending> reply; // set on the last item of something answered
        bool afterAnswer = false;       // delay counts from the answer to all sent before
    };

  private:
    struct Rule {
        Fault fault;
        int times;
        int frameClass;
        int code;
    };

    void run();
    void onByte(uint8_t b, Clock::time_point now);
    void onCommand(const FrameBytes& f);
    std::vector<uint8_t> answerData(const FrameBytes& f, bool& known);
    Fault takeFault(uint8_t frameClass, uint8_t code);
    void enqueue(Out out);
    void enqueueRecord(const std::string& bytes, size_t chunkSize, milliseconds gap, int retriesLeft,
                       const std::string& label, bool afterAnswer = false);
    // "record N (name)" for the next record; empty for a light record, which is not answered.
    std::string recordLabel(const std::string& bytes, const std::string& name);
    // Labels the record (name: its file, or empty) and queues it for sending.
    void queueRecord(const std::string& bytes, const std::string& name, size_t chunkSize, milliseconds gap,
                     bool afterAnswer);
    // When the front item is due; false while it still waits for the program's answers.
    bool frontDue(Clock::time_point& due);
    void writeDue(Clock::time_point now);
    // Whether the program had the port open and has closed it since.
    bool portClosedByProgram();
    void wake();

    Options options_;
    std::unique_ptr<PtyPair> pty_;
    int wakeFd_ = -1;
    std::thread thread_;
    bool stopping_ = false;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Rule> rules_;
    std::vector<Received> received_;
    std::vector<FrameBytes> commands_;
    std::vector<Reply> replies_;
    int badFrames_ = 0;
    int commandsInsideExchanges_ = 0;
    std::string insideExchangesText_;

    std::deque<Out> out_;
    std::deque<std::shared_ptr<Pending>> awaiting_; // sent, waiting for the program's ACK or NAK
    Clock::time_point lastWriteDone_{};
    std::vector<Clock::time_point> recordsWritten_;
    Clock::time_point lastReply_{};
    bool frontActive_ = false;
    bool programHadPort_ = false;
    int recordsSent_ = 0;
    std::string mappedBefore_; // the ports.ini entry start() replaced

    std::vector<uint8_t> frame_; // command frame being read, without STX
    bool inFrame_ = false;
    Clock::time_point frameStart_{};
};

} // namespace sim
