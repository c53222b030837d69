// The receive poll: byte dispatch, frame reading with ACK/NAK, and the instrument's events.
#include "link/core/link_engine.h"
#include "link/core/live_reading.h"

#include <chrono>

using namespace TavoTRX;

namespace {

constexpr uint8_t kRecordStart = '<';
// The polls of a frame's rest before the silence rule applies, and the silence after the last
// byte that ends the wait: a frame split across USB transfers arrives in pieces some ms apart.
constexpr int kFramePolls = 256;
constexpr auto kFrameSilence = std::chrono::milliseconds(100);

// What may wait behind a record for the next tick: the start of a frame or of another record,
// and acknowledgements (a command's ACK can follow a record that came during its wait).
bool canStartSomething(uint8_t b) {
    return b == STX || b == kRecordStart || b == ACK || b == NAK;
}

} // namespace

void LinkEngine::timeSp_Timer() {
    if (inTick_) return; // the poll never runs inside itself, nor while its record is collected
    inTick_ = true;
    tickStarted_ = pump_.now();
    tookRecords_ = false;
    if (busy_) return endTick(false);
    dispatch(false);
}

void LinkEngine::dispatch(bool more) {
    while (input_.count() > 0) {
        switch (const uint8_t b = input_.byte()) {
        case STX:
            RxFrame();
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
    inTick_ = false;
    if (lineFailed()) return lineLost();
    obs_.refreshStatus();
    if (!deferred_.empty()) scheduleDrain();
}

void LinkEngine::RxFrame() {
    FrameBytes f(ReceiveBufferSize); // a frame of its own: an event never overwrites an answer
    f(1) = 1;                        // provisional LEN: at least 3 bytes are awaited
    int32_t index = 1;
    int polls = 0;
    auto last = pump_.now();
    for (;;) {
        if (input_.count() > 0) {
            f(index++) = input_.byte();
            last = pump_.now();
            if (index == 2 && f(1) < 3) break; // no room for ADDR, CLASS and CODE
        }
        ++polls;
        if (index > f(1) + 2 || index > ReceiveBufferSize) break;
        if (polls > kFramePolls && pump_.now() - last >= kFrameSilence) break;
        pump_.sleepAndPump(polls > kFramePolls ? 1 : 0);
    }

    const bool valid = f(1) >= 3 && f(1) == index - 3 && FrameSumIsRight(f);
    if (!valid) {
        answerState_ = 21;
        if (awaitingAnswer_) answers_.push_back({f, true});
        port().OutputByte(NAK);
        return;
    }
    if (f(4) & AnswerBit) {
        answerState_ = 6;
        if (awaitingAnswer_)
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
            // No command from inside the poll: the handshake runs from its timer.
            obs_.setMousePointer(11);
            CheckTargetTimer.start(4000);
            obs_.timersChanged();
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
