#include "link/core/link_engine.h"

#include "model/context.h"
#include "platform/numbers.h"
#include "platform/prompt.h"

namespace {

constexpr int32_t kRxQueueSize = 24576;
constexpr int32_t kPollInterval = 100;

} // namespace

LinkEngine::LinkEngine(ProgramContext& ctx, Pump& pump, LinkObserver& observer, SioApi& sio, LastError* err)
    : ctx_(ctx), pump_(pump), obs_(observer), sio_(sio), err_(err ? err : &ownErr_),
      rx_(TavoTRX::ReceiveBufferSize) {}

LinkEngine::~LinkEngine() {
    *alive_ = false; // posted work finds the engine gone
}

clsWscl32& LinkEngine::port() {
    if (!port_) port_ = std::make_unique<clsWscl32>(sio_, err_);
    return *port_;
}

void LinkEngine::startOrStop(bool start) {
    // Not in the middle of a command's exchange, nor of a record: a record that has begun is
    // answered and logged first.
    if (shutDown_) return;
    if (!idle()) return whenIdle([this, start] { startOrStop(start); });
    if (linkStopped_ != start) return; // done meanwhile by an earlier press
    if (start)
        this->start();
    else
        stop();
}

void LinkEngine::shutDown() {
    shutDown_ = true;
    abortCollection();
    deferred_.clear();
    linkStopped_ = true;
    if (port_ && port_->PortOpen()) port_->PortOpen(false);
    input_.clear();
    timeSp.stop();
    CheckTargetTimer.stop();
    obs_.timersChanged();
}

void LinkEngine::stop() {
    abortCollection();
    linkStopped_ = true;
    port().PortOpen(false);
    input_.clear();
    deferred_.clear(); // commands asked for while the link ran are not sent to a closed port
    timeSp.stop();
    obs_.timersChanged();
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

    linkStopped_ = false;
    obs_.linkStateChanged(true);
    timeSp.start(kPollInterval);
    obs_.timersChanged();
    obs_.statusPanelText("Started waiting for data");
    CheckTargetInterface();
    obs_.clearUndoRedo();
    obs_.refreshStatus();
}

void LinkEngine::showStartError() {
    if (err_->Number == 0) { // no error reported, yet the port is closed: say so all the same
        err_->Number = -1;
        err_->Description = port().GetErrorText(-1);
    }
    if (ctx_.prompt)
        ctx_.prompt->messageBox("Unable to open COM" + vb::IntText(ctx_.COM) +
                                    ". Please check your port settings.\r\n\r\n" + err_->Description,
                                platform::MsgButtons::Ok, platform::MsgIcon::Information,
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
    // Never a message box inside a tick or a command's wait: it would hold them up.
    std::weak_ptr<bool> alive = alive_;
    pump_.post([this, alive, com, why] {
        if (alive.expired() || !ctx_.prompt) return;
        ctx_.prompt->messageBox("The connection to COM" + vb::IntText(com) + " was lost.\r\n\r\n" + why,
                                platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, "Mirelon");
    });
}

void LinkEngine::answerRecord(bool ack) {
    port().OutputByte(ack ? TavoTRX::ACK : TavoTRX::NAK);
}
