// The receive poll: byte dispatch, frame reading with ACK/NAK, and the instrument's events.
#include "link/core/link_engine.h"
#include "link/core/live_reading.h"

using namespace TavoTRX;

namespace {

constexpr uint8_t kRecordStart = '<';
constexpr int32_t kFrameStepMs = 1; // the next look for a frame's rest

// What may wait behind a record for the next tick: the start of a frame or of another record,
// and acknowledgements (a command's ACK can follow a record that came during its wait).
bool canStartSomething(uint8_t b) {
    return b == STX || b == kRecordStart || b == ACK || b == NAK;
}

} // namespace

void LinkEngine::timeSp_Timer() {
    // The poll never runs inside itself, nor while its frame or record is read.
    if (phase_ != Phase::Listening) return;
    phase_ = Phase::Dispatching;
    tick_ = Tick{clock_.now()};
    if (busy_) return endTick(false);
    dispatch(false);
}

void LinkEngine::dispatch(bool more) {
    // A log-file command that began while a frame's rest was awaited holds what waits behind it.
    while (!busy_ && input_.count() > 0) {
        switch (const uint8_t b = input_.byte()) {
        case STX:
            // A frame whose rest is still on its way is read on in the frame timer's turns; the
            // dispatch goes on once it is in.
            if (!RxFrame()) return;
            if (phase_ != Phase::Dispatching) return; // an event's handler stopped the link
            break;
        case ACK:
        case NAK:
            ackState_ = b;
            break;
        case kRecordStart:
            // The collection goes on in the cycles of its own timer; when it ends, so does the
            // tick or its dispatch goes on.
            return beginCollection(!more);
        default:
            break; // not ours: skipped
        }
        more = true;
    }
    endTick(false);
}

void LinkEngine::endTick(bool dropRest) {
    // Of what came behind the record that ended the tick (within the collector's last cycle, or
    // in the record's own read) only bytes that can start nothing are dropped: a record or a
    // frame sent right after the answer waits for the next tick. Bytes that arrive after this
    // look are never touched.
    if (dropRest) input_.dropUntil(canStartSomething);
    if (!inTick()) return; // stopped meanwhile
    phase_ = Phase::Listening;
    if (lineFailed()) return lineLost();
    obs_.refreshStatus();
}

bool LinkEngine::RxFrame() {
    frame_ = FrameRead{}; // a frame of its own: an event never overwrites an answer
    frame_.f(1) = 1;      // provisional LEN: at least 3 bytes are awaited
    frame_.last = clock_.now();
    if (!readFrameBytes()) {
        phase_ = Phase::ReadingFrame;
        setTimer(frameTimer, kFrameStepMs);
        return false;
    }
    finishFrame();
    return true;
}

bool LinkEngine::readFrameBytes() {
    FrameRead& r = frame_;
    for (;;) {
        if (r.index > r.f(1) + 2 || r.index > ReceiveBufferSize) return true;
        if (input_.count() <= 0) break;
        r.f(r.index++) = input_.byte();
        r.last = clock_.now();
        if (r.index == 2 && r.f(1) < 3) return true; // no room for ADDR, CLASS and CODE
    }
    return clock_.now() - r.last >= FrameSilence;
}

void LinkEngine::frameTimer_Timer() {
    if (phase_ != Phase::ReadingFrame) return stopTimer(frameTimer);
    if (!readFrameBytes()) return;
    stopTimer(frameTimer);
    phase_ = Phase::Dispatching;
    finishFrame();
    if (phase_ == Phase::Dispatching) dispatch(true); // unless an event's handler stopped the link
}

void LinkEngine::finishFrame() {
    const FrameBytes& f = frame_.f;
    const int32_t index = frame_.index;
    // Answers go to the request that waits for them (from the moment it goes out).
    const bool awaited = wait_ && wait_->kind == Wait::Kind::Request && wait_->stage != Wait::Stage::Unsent;
    const bool valid = f(1) >= 3 && f(1) == index - 3 && FrameSumIsRight(f);
    if (!valid) {
        answerState_ = 21;
        if (awaited) answers_.push_back({f, true});
        port().OutputByte(NAK);
        return;
    }
    if (f(4) & AnswerBit) {
        answerState_ = 6;
        if (awaited)
            answers_.push_back({f, false});
        else
            rx_ = f; // nobody waits: kept, and nothing else happens
        port().OutputByte(ACK);
        return;
    }
    handleEvent(f);
    port().OutputByte(ACK);
}

void LinkEngine::handleEvent(const FrameBytes& f) {
    const uint8_t cls = f(3), code = f(4);
    const int32_t dataCount = f(1) - 3;
    if (cls == cmd::ClassMain && code == evt::ModeChange && dataCount >= 1) {
        if (f(5) == 0xFF) {
            obs_.CtrlEnabled();
        } else {
            // No command from inside the poll: the handshake is asked for by its timer.
            obs_.setMousePointer(11);
            setTimer(CheckTargetTimer, 4000);
        }
    } else if (cls == cmd::ClassMain && code == evt::ModeState && dataCount >= 1) {
        if (f(5) == 0) obs_.CtrlEnabled();
    } else if (cls == cmd::ClassSensor && code == evt::LiveValue) {
        obs_.RateValue(LiveValueText(f, skipNextReading_));
    } else if (cls == cmd::ClassSensor && code == evt::DelayEnd) {
        obs_.timeDelay_Stop();
    } else if (cls == cmd::ClassSensor && code == evt::Sensor && dataCount >= 4) {
        obs_.SelectSensorId(ParseLong(f));
    }
}
