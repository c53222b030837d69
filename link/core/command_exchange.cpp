// The command exchange: one command frame out, the instrument's ACK, then its answer frame, both
// read by the receive poll while the request waits; the step timer counts the request's passes
// and hands the outcome to the sequence that awaits it. On top of it the turns of the sequences,
// the handshake and the command functions.
#include "link/core/link_engine.h"
#include "link/core/sensors.h"

#include <algorithm>

using namespace TavoTRX;

namespace {

constexpr int kAckPasses = 26;
constexpr int kAckStepMs = 10;
constexpr int kAnswerPasses = 21;
constexpr int kAnswerStepMs = 25;
constexpr int kAnswerPeriods = 4;
constexpr int kQuietStepMs = 10;          // a request waits this long for a tick to end
constexpr uint8_t kModeBitsLinked = 0x09; // bits 0 and 3, set by the handshake
constexpr int32_t kSensorAnswerLen = 3 + 4;
constexpr int32_t kConfigAnswerLen = 3 + 13;
constexpr int32_t kDoseUnitAnswerLen = 3 + 5;

} // namespace

// --- turns ---

bool LinkEngine::TurnAwaiter::await_ready() {
    if (e.hasShutDown() || e.held_ || !e.turns_.empty()) return false;
    e.held_ = true;
    return true;
}

void LinkEngine::TurnAwaiter::await_suspend(std::coroutine_handle<> h) {
    if (e.hasShutDown()) return; // nobody gets the link any more
    waiting = h;
    e.turns_.push_back(h);
}

LinkEngine::TurnAwaiter::~TurnAwaiter() {
    if (waiting) std::erase(e.turns_, waiting);
}

LinkEngine::Held::~Held() {
    if (e_) e_->release();
}

void LinkEngine::release() {
    held_ = false;
    if (!hasShutDown() && !turns_.empty()) setTimer(turnTimer, 0);
}

void LinkEngine::turnTimer_Timer() {
    stopTimer(turnTimer);
    grantNext();
}

void LinkEngine::grantNext() {
    if (held_ || turns_.empty() || hasShutDown()) return;
    const std::coroutine_handle<> next = turns_.front();
    turns_.pop_front();
    held_ = true;
    next.resume();
}

// --- requests and pauses ---

bool LinkEngine::WaitAwaiter::await_ready() {
    if (wait.kind == Wait::Kind::Pause) return false;
    // Nothing goes out on a closed port, nor a frame too short to be one.
    if (!e.hasShutDown() && e.port().PortOpen() && wait.frame.Count() >= 4) return false;
    wait.result = false;
    return true;
}

void LinkEngine::WaitAwaiter::await_suspend(std::coroutine_handle<> h) {
    if (e.hasShutDown()) return;
    wait.waiter = h;
    e.beginWait(wait);
}

LinkEngine::WaitAwaiter::~WaitAwaiter() {
    e.dropWait(wait);
}

void LinkEngine::beginWait(Wait& w) {
    wait_ = &w;
    if (w.kind == Wait::Kind::Pause)
        setTimer(stepTimer, w.passes);
    else
        advance();
}

void LinkEngine::dropWait(const Wait& w) {
    if (wait_ != &w) return;
    // The sequence was dropped while it waited (its owner is gone): an answer that still comes
    // is nobody's.
    wait_ = nullptr;
    stopTimer(stepTimer);
}

void LinkEngine::finishWait(bool result) {
    Wait& w = *wait_;
    w.result = result;
    wait_ = nullptr;
    stopTimer(stepTimer);
    w.waiter.resume();
}

void LinkEngine::stepTimer_Timer() {
    if (!wait_) return stopTimer(stepTimer);
    Wait& w = *wait_;
    if (w.kind == Wait::Kind::Pause) return finishWait(true);
    // A record (or a frame's rest) that came meanwhile is read first: the instrument sends the
    // acknowledgement and the answer behind it, so this pass does not count.
    if (inTick()) return;
    if (w.stage != Wait::Stage::Unsent) --w.passes;
    advance();
}

void LinkEngine::advance() {
    Wait& w = *wait_;
    clsWscl32& p = port();
    for (;;) {
        if (!p.PortOpen()) return finishWait(false); // the link stopped meanwhile
        switch (w.stage) {
        case Wait::Stage::Unsent:
            // Never into a tick: the poll must read the acknowledgement and the answer.
            if (inTick()) return setTimer(stepTimer, kQuietStepMs);
            ackState_ = 0;
            answerState_ = 0;
            std::fill(rx_.values().begin(), rx_.values().end(), uint8_t{0});
            answers_.clear();
            p.OutputByte(STX);
            for (uint8_t byte : w.frame.values())
                p.OutputByte(byte);
            w.stage = Wait::Stage::Ack;
            w.passes = kAckPasses;
            return setTimer(stepTimer, kAckStepMs);
        case Wait::Stage::Ack:
            if (ackState_ == 0 && w.passes > 0) return;
            if (ackState_ != ACK) return finishWait(false);
            w.stage = Wait::Stage::Answer;
            w.period = 1;
            w.passes = kAnswerPasses;
            setTimer(stepTimer, kAnswerStepMs);
            break; // the answer may have come with the ACK
        case Wait::Stage::Answer: {
            if (answers_.empty() && w.passes > 0) return;
            // A missing answer ends the wait, unless a foreign answer came before it; from then on
            // the wait goes on for all the periods (the flag is never reset).
            const auto nextPeriod = [&w, this] {
                if (w.period >= kAnswerPeriods) return false;
                ++w.period;
                w.passes = kAnswerPasses;
                setTimer(stepTimer, kAnswerStepMs);
                return true;
            };
            if (answers_.empty()) {
                if (w.wrongAnswer && nextPeriod()) break;
                return finishWait(false);
            }
            Answer a = std::move(answers_.front());
            answers_.pop_front();
            if (a.damaged) return finishWait(false);
            rx_ = std::move(a.frame);
            if (rx_(4) != (w.frame(4) | AnswerBit) || rx_(3) != w.frame(3)) { // answers another command
                w.wrongAnswer = true;
                if (nextPeriod()) break;
                return finishWait(false);
            }
            return finishWait(!w.returnok || (rx_(1) == 5 && rx_(5) == 1)); // the status: accepted
        }
        }
    }
}

// --- the held link's commands ---

LinkEngine::Task<bool> LinkEngine::Held::TxFrame(FrameBytes b, bool returnok) {
    Wait w;
    w.frame = std::move(b);
    w.returnok = returnok;
    const bool ok = co_await WaitAwaiter(*e_, std::move(w));
    co_return ok;
}

LinkEngine::Task<> LinkEngine::Held::pause(int ms) {
    Wait w;
    w.kind = Wait::Kind::Pause;
    w.passes = ms;
    co_await WaitAwaiter(*e_, std::move(w));
}

std::optional<int32_t> LinkEngine::sensorOfAnswer() const {
    if (rx_(1) < kSensorAnswerLen) return std::nullopt;
    return ParseLong(rx_);
}

LinkEngine::Task<std::optional<int32_t>> LinkEngine::Held::GetSensor() {
    const bool answered = co_await TxFrame(FrameGetSensor(), false);
    std::optional<int32_t> sensor;
    if (answered) sensor = e_->sensorOfAnswer();
    co_return sensor;
}

LinkEngine::Task<> LinkEngine::Held::SelectSensor(int32_t dsf) {
    e_->TavoSelectedSensor = dsf;
    co_await TxFrame(FrameSelectSensor(dsf), true);
}

LinkEngine::Task<bool> LinkEngine::Held::GetConfig(TavoConfigRecord* config) {
    if (!config) co_return false;
    LinkEngine& e = *e_;
    // A short answer would fill the record with zeros that a later write sends back.
    const bool answered = co_await TxFrame(FrameGetConfig(), false);
    const bool ok = answered && e.rx_(1) >= kConfigAnswerLen;
    if (ok) config->SetFrom(e.rx_, 4);
    const bool doseAnswered = co_await TxFrame(FrameGetDoseUnit(), false);
    const bool dose = doseAnswered && e.rx_(1) >= kDoseUnitAnswerLen;
    config->FullDoseUnitMenu(!dose || e.rx_(9) != 0);
    co_return ok;
}

LinkEngine::Task<bool> LinkEngine::Held::SetConfig(TavoConfigRecord* config) {
    if (!config) co_return false;
    const bool ok = co_await TxFrame(FrameSetConfig(config->bytes()), false);
    co_return ok;
}

LinkEngine::Task<> LinkEngine::Held::SelectTavoMode(int32_t mode) {
    e_->TavoModeBits = mode;
    co_await TxFrame(FrameSetModeBits(mode), true);
}

LinkEngine::Task<> LinkEngine::Held::handshake() {
    LinkEngine& e = *e_;
    e.obs_.setMousePointer(11);
    const bool modeRead = co_await TxFrame(FrameGetModeBits(), false);
    if (!modeRead) {
        e.TavoModeBits = 0;
    } else {
        const uint8_t mode = e.rx_(5);
        e.TavoEdVariant = (mode & 0xF0) / 16;
        e.TavoModeBits = mode | kModeBitsLinked;
        co_await TxFrame(FrameSetModeBits(e.TavoModeBits), true);
        const bool listRead = co_await TxFrame(FrameGetSensorList(), false);
        if (!listRead) {
            e.TavoModeBits = 0;
        } else {
            SensorIdList list;
            ParseLongList(list, e.rx_);
            const std::optional<int32_t> current = co_await GetSensor();
            e.obs_.SelectSensorInit(list, current.value_or(NoSensor), e.TavoEdVariant);
            e.obs_.tavoSettingsEnabled(true);
        }
    }
    e.obs_.ChangeTavoModeBits(e.TavoModeBits);
    e.obs_.setMousePointer(0);
}

// --- the commands, each in its turn ---

LinkEngine::Task<bool> LinkEngine::TxFrame(FrameBytes b, bool returnok) {
    Held held = co_await hold();
    const bool ok = co_await held.TxFrame(std::move(b), returnok);
    co_return ok;
}

LinkEngine::Task<> LinkEngine::CheckTargetInterface() {
    Held held = co_await hold();
    co_await held.handshake();
}

LinkEngine::Task<bool> LinkEngine::GetConfig(TavoConfigRecord* config) {
    Held held = co_await hold();
    const bool ok = co_await held.GetConfig(config);
    co_return ok;
}

LinkEngine::Task<bool> LinkEngine::SetConfig(TavoConfigRecord* config) {
    Held held = co_await hold();
    const bool ok = co_await held.SetConfig(config);
    co_return ok;
}

LinkEngine::Task<> LinkEngine::SelectSensor(int32_t dsf) {
    Held held = co_await hold();
    co_await held.SelectSensor(dsf);
}

LinkEngine::Task<std::optional<int32_t>> LinkEngine::GetSensor() {
    Held held = co_await hold();
    const std::optional<int32_t> sensor = co_await held.GetSensor();
    co_return sensor;
}

LinkEngine::Task<> LinkEngine::SelectTavoMode(int32_t mode) {
    Held held = co_await hold();
    co_await held.SelectTavoMode(mode);
}

void LinkEngine::CheckTargetTimer_Timer() {
    // A one-shot: the window's timer stops it before this runs; a handler called by itself (as
    // tests do) stops it here.
    stopTimer(CheckTargetTimer);
    run(CheckTargetInterface(), "handshake");
}
