// File > Instrument Settings: read the instrument's configuration, let the user change it, write it back.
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

// The dialog's values to the instrument, with no sensor selected meanwhile. The link is held for
// the whole of it: a Stop, a handshake or a sensor choice asked for in its waits comes after.
void writeSettings(frmMain& w, LinkEngine::Held& link, clsTavoConfiguration& config) {
    w.SetMousePointer(11);
    // A sensor that cannot be read is left alone rather than replaced by one never selected.
    const std::optional<int32_t> sensor = link.GetSensor();
    const bool reselect = sensor && (*sensor & kNoSensorBits) != kNoSensorBits;
    if (reselect) link.SelectSensor(kNoSensorSelected);
    for (int i = 0; i < kSettleWaits; ++i)
        link.wait(kSettleStepMs);
    w.link().tavoSettings().GetConfig(&config);
    const bool written = link.SetConfig(&config);
    if (w.link().engine().hasShutDown()) { // closed meanwhile: nothing more to do, no one to tell
        w.SetMousePointer(0);
        return;
    }
    if (reselect) {
        w.link().status().window().StartAnimate(kBusyMs);
        link.SelectSensor(*sensor);
    }
    w.SetMousePointer(0);
    if (!written)
        w.prompt().messageBox("Could not write the settings to the Tavo.\r\nMake sure the instrument is "
                              "connected and try again.",
                              platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
}

void instrumentSettings(frmMain& w) {
    LinkEngine& engine = w.link().engine();
    auto config = std::make_shared<clsTavoConfiguration>();
    if (!engine.GetConfig(config.get())) {
        if (!engine.hasShutDown())
            w.prompt().messageBox(
                "Could not communicate with the Tavo.\r\nMake sure the instrument is connected.",
                platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
        return;
    }
    frmTavoSettings& dialog = w.link().tavoSettings();
    dialog.SetConfig(config.get());
    dialog.showModal();
    if (!dialog.Ok) return;
    // A record may have begun while the dialog was open: the write comes after its answer.
    engine.whenIdleHeld([&w, config](LinkEngine::Held& link) { writeSettings(w, link, *config); });
}

} // namespace

void frmMain::mnuTavoSettings_Click() {
    // Chosen while another command waits for the instrument (the menu works inside its waits),
    // the settings command runs once that one has ended instead of finding the link taken.
    link().engine().whenIdle([this] { instrumentSettings(*this); });
}
