// The command exchange: one command frame out, the instrument's ACK, then its answer frame,
// both read by the receive poll while the sender waits. On top of it the handshake and the
// command functions.
#include "link/core/link_engine.h"
#include "link/core/scoped_flag.h"
#include "link/core/sensors.h"

#include <algorithm>

using namespace TavoTRX;

namespace {

constexpr int kAckPasses = 26;
constexpr int kAckStepMs = 10;
constexpr int kAnswerPasses = 21;
constexpr int kAnswerStepMs = 25;
constexpr int kAnswerPeriods = 4;
constexpr int32_t kRetryMs = 100;         // a handshake that found the link busy tries again this soon
constexpr uint8_t kModeBitsLinked = 0x09; // bits 0 and 3, set by the handshake
constexpr int32_t kSensorAnswerLen = 3 + 4;
constexpr int32_t kConfigAnswerLen = 3 + 13;
constexpr int32_t kDoseUnitAnswerLen = 3 + 5;

} // namespace

// Marks one exchange (or a sequence of them) as running; when the last one ends, what was asked
// for meanwhile gets its turn.
class LinkEngine::Exclusive {
  public:
    explicit Exclusive(LinkEngine& e) : e_(e) { ++e_.exchanges_; }
    ~Exclusive() {
        if (--e_.exchanges_ == 0 && !e_.deferred_.empty()) e_.scheduleDrain();
    }
    Exclusive(const Exclusive&) = delete;
    Exclusive& operator=(const Exclusive&) = delete;

  private:
    LinkEngine& e_;
};

void LinkEngine::whenIdle(std::function<void()> fn) {
    if (idle() && deferred_.empty()) {
        fn();
        return;
    }
    deferred_.push_back(std::move(fn));
    if (idle()) scheduleDrain();
}

void LinkEngine::whenIdleHeld(std::function<void(Held&)> fn) {
    whenIdle([this, fn = std::move(fn)] {
        Exclusive x(*this);
        Held held(*this);
        fn(held);
    });
}

std::optional<int32_t> LinkEngine::Held::GetSensor() {
    return e_.readSensor();
}

void LinkEngine::Held::SelectSensor(int32_t dsf) {
    e_.selectSensor(dsf);
}

bool LinkEngine::Held::SetConfig(TavoConfigRecord* config) {
    return e_.writeConfig(config);
}

void LinkEngine::Held::wait(int ms) {
    e_.pump_.waitWithInput(ms);
}

void LinkEngine::scheduleDrain() {
    if (drainPosted_) return;
    drainPosted_ = true;
    std::weak_ptr<bool> alive = alive_;
    pump_.post([this, alive] {
        if (alive.expired()) return;
        drainPosted_ = false;
        drain();
    });
}

void LinkEngine::drain() {
    while (idle() && !deferred_.empty()) {
        auto fn = std::move(deferred_.front());
        deferred_.pop_front();
        fn();
    }
}

bool LinkEngine::TxFrame(const FrameBytes& b, bool returnok) {
    if (!idle()) return false; // another exchange owns the acknowledgement and the answer
    Exclusive x(*this);
    return exchange(b, returnok);
}

bool LinkEngine::exchange(const FrameBytes& b, bool returnok) {
    clsWscl32& p = port();
    if (!p.PortOpen() || b.Count() < 4) return false;
    ackState_ = 0;
    answerState_ = 0;
    std::fill(rx_.values().begin(), rx_.values().end(), uint8_t{0});
    answers_.clear();

    // The answer often comes in the same read as the ACK: it is kept for this command from now.
    ScopedFlag awaiting(awaitingAnswer_);

    p.OutputByte(STX);
    for (uint8_t byte : b.values())
        p.OutputByte(byte);

    for (int i = 0; i < kAckPasses && p.PortOpen(); ++i)
        if (ackState_ == 0) commandWait(kAckStepMs);
    if (ackState_ != ACK) return false;

    // Answer periods: a missing answer ends the wait, unless a foreign answer came before it;
    // from then on the wait goes on for all the periods (the flag is never reset).
    bool wrongAnswer = false;
    for (int period = 1; period <= kAnswerPeriods; ++period) {
        for (int i = 0; i < kAnswerPasses && p.PortOpen(); ++i)
            if (answers_.empty()) commandWait(kAnswerStepMs);
        if (!p.PortOpen()) return false; // the link stopped meanwhile
        if (answers_.empty()) {
            if (wrongAnswer) continue;
            return false;
        }
        Answer a = std::move(answers_.front());
        answers_.pop_front();
        if (a.damaged) return false;
        rx_ = std::move(a.frame);
        if (rx_(4) != (b(4) | AnswerBit) || rx_(3) != b(3)) { // answers another command
            wrongAnswer = true;
            continue;
        }
        if (!returnok) return true;
        return rx_(1) == 5 && rx_(5) == 1; // status: accepted
    }
    return false;
}

void LinkEngine::commandWait(int ms) {
    pump_.waitWithInput(ms);
    // A record that began during the wait is collected across the event loop's turns; the
    // instrument sends the command's acknowledgement and answer behind it.
    while (inTick_ && port_ && port_->PortOpen())
        pump_.waitWithInput(ms);
}

void LinkEngine::CheckTargetInterface() {
    if (!idle()) return whenIdle([this] { CheckTargetInterface(); });
    Exclusive x(*this);
    handshake();
}

void LinkEngine::handshake() {
    obs_.setMousePointer(11);
    if (!exchange(FrameGetModeBits(), false)) {
        TavoModeBits = 0;
    } else {
        const uint8_t mode = rx_(5);
        TavoEdVariant = (mode & 0xF0) / 16;
        TavoModeBits = mode | kModeBitsLinked;
        exchange(FrameSetModeBits(TavoModeBits), true);
        if (!exchange(FrameGetSensorList(), false)) {
            TavoModeBits = 0;
        } else {
            SensorIdList list;
            ParseLongList(list, rx_);
            const std::optional<int32_t> current = readSensor();
            obs_.SelectSensorInit(list, current.value_or(NoSensor), TavoEdVariant);
            obs_.tavoSettingsEnabled(true);
        }
    }
    obs_.ChangeTavoModeBits(TavoModeBits);
    obs_.setMousePointer(0);
}

std::optional<int32_t> LinkEngine::readSensor() {
    if (!exchange(FrameGetSensor(), false) || rx_(1) < kSensorAnswerLen) return std::nullopt;
    return ParseLong(rx_);
}

bool LinkEngine::GetConfig(TavoConfigRecord* config) {
    if (!config || !idle()) return false;
    Exclusive x(*this);
    // A short answer would fill the record with zeros that a later write sends back.
    const bool ok = exchange(FrameGetConfig(), false) && rx_(1) >= kConfigAnswerLen;
    if (ok) config->SetFrom(rx_, 4);
    const bool dose = exchange(FrameGetDoseUnit(), false) && rx_(1) >= kDoseUnitAnswerLen;
    config->FullDoseUnitMenu(!dose || rx_(9) != 0);
    return ok;
}

bool LinkEngine::SetConfig(TavoConfigRecord* config) {
    if (!idle()) return false;
    Exclusive x(*this);
    return writeConfig(config);
}

bool LinkEngine::writeConfig(TavoConfigRecord* config) {
    return config && exchange(FrameSetConfig(config->bytes()), false);
}

void LinkEngine::SelectSensor(int32_t dsf) {
    if (!idle()) return whenIdle([this, dsf] { SelectSensor(dsf); });
    Exclusive x(*this);
    selectSensor(dsf);
}

void LinkEngine::selectSensor(int32_t dsf) {
    TavoSelectedSensor = dsf;
    exchange(FrameSelectSensor(TavoSelectedSensor), true);
}

std::optional<int32_t> LinkEngine::GetSensor() {
    if (!idle()) return std::nullopt;
    Exclusive x(*this);
    return readSensor();
}

void LinkEngine::SelectTavoMode(int32_t mode) {
    if (!idle()) return whenIdle([this, mode] { SelectTavoMode(mode); });
    Exclusive x(*this);
    TavoModeBits = mode;
    exchange(FrameSetModeBits(TavoModeBits), true);
}

void LinkEngine::CheckTargetTimer_Timer() {
    if (!idle()) {
        // Fired inside a poll tick or a running command: try again shortly instead.
        CheckTargetTimer.start(kRetryMs);
        obs_.timersChanged();
        return;
    }
    // One-shot: stopped first, so a mode event during the handshake arms it anew.
    CheckTargetTimer.stop();
    obs_.timersChanged();
    CheckTargetInterface();
}
