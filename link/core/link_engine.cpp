#include "link/core/link_engine.h"

#include "model/context.h"
#include "platform/numbers.h"

#include <algorithm>

namespace {

constexpr int32_t kRxQueueSize = 24576;
constexpr int32_t kPollInterval = 100;

} // namespace

LinkEngine::LinkEngine(ProgramContext& ctx, LinkClock& clock, LinkObserver& observer, SioApi& sio,
                       LastError* err)
    : ctx_(ctx), clock_(clock), obs_(observer), sio_(sio), err_(err ? err : &ownErr_),
      rx_(TavoTRX::ReceiveBufferSize) {}

LinkEngine::~LinkEngine() {
    // The engine's own sequences go while everything they refer to is still here.
    phase_ = Phase::ShutDown;
    wait_ = nullptr;
    turns_.clear();
    own_.clear();
}

clsWscl32& LinkEngine::port() {
    if (!port_) port_ = std::make_unique<clsWscl32>(sio_, err_);
    return *port_;
}

void LinkEngine::setTimer(LinkTimer& t, int32_t ms) {
    t.start(ms);
    obs_.timersChanged();
}

void LinkEngine::stopTimer(LinkTimer& t) {
    if (!t.Enabled) return;
    t.stop();
    obs_.timersChanged();
}

LinkEngine::Task<> LinkEngine::startOrStop(bool start) {
    if (hasShutDown()) co_return;
    Held held = co_await hold();
    // Not in the middle of a record: one that has begun is answered and logged first.
    while (inTick())
        co_await held.pause(10);
    if (linkStopped() != start) co_return; // done meanwhile by an earlier press
    if (!start) {
        stop();
        co_return;
    }
    this->start();
    if (linkStopped()) co_return;
    co_await held.handshake();
    obs_.clearUndoRedo();
    obs_.refreshStatus();
}

void LinkEngine::shutDown() {
    abortTick();
    phase_ = Phase::ShutDown;
    // Nothing suspended goes on: waiters stay where they are until their owners drop them.
    wait_ = nullptr;
    turns_.clear();
    if (port_ && port_->PortOpen()) port_->PortOpen(false);
    input_.clear();
    for (LinkTimer* t : {&timeSp, &CheckTargetTimer, &collectTimer, &frameTimer, &stepTimer, &turnTimer})
        t->stop();
    obs_.timersChanged();
    own_.clear();
}

void LinkEngine::stop() {
    abortTick();
    phase_ = Phase::Stopped;
    port().PortOpen(false);
    input_.clear();
    stopTimer(timeSp);
    obs_.linkStateChanged(false);
    obs_.statusPanelText("");
    obs_.CtrlEnabled();
    obs_.tavoSettingsEnabled(false);
    obs_.portListEnabled(true);
    obs_.clearUndoRedo();
    obs_.refreshStatus();
}

void LinkEngine::start() {
    obs_.portListEnabled(false);
    clsWscl32& p = port();
    err_->Clear();
    p.CommPort(ctx_.COM);
    if (err_->Number != 0) return showStartError();
    p.InBufferSize(kRxQueueSize);
    p.Settings("115200,N,8,1");
    p.InputLen(0);
    p.RThreshold(0);
    p.FlowControl(true);
    err_->Clear();
    p.PortOpen(true);
    // A COM number that selects no port, or whose device cannot be opened, is a failed Start.
    if (err_->Number != 0 || !p.PortOpen()) return showStartError();
    p.FlowControl(true); // takes effect now that the port is open
    input_.clear();
    openedCom_ = ctx_.COM;

    phase_ = Phase::Listening;
    obs_.linkStateChanged(true);
    setTimer(timeSp, kPollInterval);
    obs_.statusPanelText("Started waiting for data");
}

void LinkEngine::showStartError() {
    if (err_->Number == 0) { // no error reported, yet the port is closed: say so all the same
        err_->Number = -1;
        err_->Description = port().GetErrorText(-1);
    }
    // Told, not shown here: this may run in any of the link's handlers, which a box would hold up.
    obs_.startFailed("Unable to open COM" + vb::IntText(ctx_.COM) +
                         ". Please check your port settings.\r\n\r\n" + err_->Description,
                     "Mirelon (error " + vb::IntText(err_->Number) + ")");
    // The user must be able to pick another port after a failed Start.
    obs_.portListEnabled(true);
}

bool LinkEngine::lineFailed() const {
    return port_ && port_->PortOpen() && port_->LineError() < 0;
}

void LinkEngine::lineLost() {
    // The reason first: closing the port must not replace the serial layer's text.
    const std::string why = port().GetErrorText(port().LineError());
    const int32_t com = openedCom_;
    stop();
    obs_.lineLost("The connection to COM" + vb::IntText(com) + " was lost.\r\n\r\n" + why);
}

void LinkEngine::answerRecord(bool ack) {
    port().OutputByte(ack ? TavoTRX::ACK : TavoTRX::NAK);
}

namespace {

// A sequence of the engine's own, whose end by an exception (in its first run, inside the handler
// that began it, or later, inside whichever handler resumed it) is told instead of thrown into the
// window's event loop. The link is released as the sequence's frames go.
platform::Task<> toldWhenFailed(platform::Task<> sequence, LinkObserver& obs, std::string name) {
    bool failed = false;
    std::string what;
    try {
        co_await std::move(sequence);
    } catch (const std::exception& e) {
        failed = true;
        what = e.what();
    } catch (...) {
        failed = true;
    }
    if (failed) obs.sequenceFailed(name, what);
}

} // namespace

void LinkEngine::run(Task<> sequence, std::string name) {
    if (hasShutDown()) return;
    std::erase_if(own_, [](const Task<>& t) { return t.done(); });
    own_.push_back(toldWhenFailed(std::move(sequence), obs_, std::move(name)));
    own_.back().start();
}
