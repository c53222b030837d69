// File > Instrument Settings: read the instrument's configuration, let the user change it, write it back.
#include "app/command_queue.h"
#include "app/event_turn.h"
#include "app/link_glue.h"
#include "app/main_window.h"
#include "link/core/tavo_config.h"
#include "link/status_window.h"
#include "link/tavo_settings_dialog.h"
#include "platform/prompt.h"

#include <memory>

namespace {

constexpr int32_t kNoSensorSelected = 0x00FF0000; // the id that selects no sensor
constexpr int32_t kNoSensorBits = 0x00FF0000;     // bits 16-23 all set: no sensor is selected
constexpr int kSettleWaits = 16;                  // 16 x 50 ms after the sensor is deselected
constexpr int kSettleStepMs = 50;
constexpr int32_t kBusyMs = 5000;

// The chosen values to the instrument, with no sensor selected meanwhile. The link is held for
// the whole of it: a handshake or a sensor choice asked for meanwhile comes after. The sequence
// owns the configuration it writes.
platform::Task<bool> writeSettings(frmMain& w, std::shared_ptr<clsTavoConfiguration> config) {
    LinkEngine::Held link = co_await w.link().engine().hold();
    w.SetMousePointer(11);
    // A sensor that cannot be read is left alone rather than replaced by one never selected.
    const std::optional<int32_t> sensor = co_await link.GetSensor();
    const bool reselect = sensor && (*sensor & kNoSensorBits) != kNoSensorBits;
    if (reselect) co_await link.SelectSensor(kNoSensorSelected);
    for (int i = 0; i < kSettleWaits; ++i)
        co_await link.pause(kSettleStepMs);
    const bool written = co_await link.SetConfig(config.get());
    if (reselect) {
        w.link().status().window().StartAnimate(kBusyMs);
        co_await link.SelectSensor(*sensor);
    }
    w.SetMousePointer(0);
    co_return written;
}

} // namespace

platform::Task<> frmMain::instrumentSettings() {
    LinkEngine& engine = link().engine();
    auto config = std::make_shared<clsTavoConfiguration>();
    const bool read = co_await linkStep(engine.GetConfig(config.get()));
    if (!read) {
        prompt().messageBox("Could not communicate with the Tavo.\r\nMake sure the instrument is connected.",
                            platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
        co_return;
    }
    frmTavoSettings& dialog = link().tavoSettings();
    dialog.SetConfig(config.get());
    dialog.showModal(); // each showing starts with Ok false
    if (!dialog.Ok) co_return;
    // The choices belong to this command from here: the dialog may be shown again before they
    // are written.
    dialog.GetConfig(config.get());
    const bool written = co_await linkStep(writeSettings(*this, config));
    if (!written)
        prompt().messageBox("Could not write the settings to the Tavo.\r\nMake sure the instrument is "
                            "connected and try again.",
                            platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
}

void frmMain::mnuTavoSettings_Click() {
    commands_->submit("instrument settings", [this] { return instrumentSettings(); });
}
