// File > Instrument Settings: read the instrument's configuration, let the user change it, write it back.
#include "app/link_glue.h"
#include "app/main_window.h"
#include "link/core/tavo_config.h"
#include "link/status_window.h"
#include "link/tavo_settings_dialog.h"
#include "platform/prompt.h"

namespace {

constexpr int32_t kNoSensorSelected = 0x00FF0000; // the id that selects no sensor
constexpr int32_t kNoSensorBits = 0x00FF0000;     // bits 16-23 all set: no sensor is selected
constexpr int kSettleWaits = 16;                  // 16 x 50 ms after the sensor is deselected
constexpr int kSettleStepMs = 50;
constexpr int32_t kBusyMs = 5000;

void instrumentSettings(frmMain& w) {
    LinkEngine& engine = w.link().engine();
    clsTavoConfiguration config;
    if (!engine.GetConfig(&config)) {
        w.prompt().messageBox(
            "Could not communicate with the Tavo.\r\nMake sure the instrument is connected.",
            platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
        return;
    }
    frmTavoSettings& dialog = w.link().tavoSettings();
    dialog.SetConfig(&config);
    dialog.showModal();
    if (!dialog.Ok) return;

    w.SetMousePointer(11);
    // The configuration is written with no sensor selected; a sensor that cannot be read is
    // left alone rather than replaced by one that was never selected.
    const std::optional<int32_t> sensor = engine.GetSensor();
    const bool reselect = sensor && (*sensor & kNoSensorBits) != kNoSensorBits;
    if (reselect) engine.SelectSensor(kNoSensorSelected);
    for (int i = 0; i < kSettleWaits; ++i)
        w.link().pump().sleepAndPump(kSettleStepMs);
    dialog.GetConfig(&config);
    const bool written = engine.SetConfig(&config);
    if (reselect) {
        w.link().status().window().StartAnimate(kBusyMs);
        engine.SelectSensor(*sensor);
    }
    w.SetMousePointer(0);
    if (!written)
        w.prompt().messageBox("Could not write the settings to the Tavo.\r\nMake sure the instrument is "
                              "connected and try again.",
                              platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
}

} // namespace

void frmMain::mnuTavoSettings_Click() {
    // Chosen while another command waits for the instrument (the menu works inside its waits),
    // the settings command runs once that one has ended instead of finding the link taken.
    link().engine().whenIdle([this] { instrumentSettings(*this); });
}
