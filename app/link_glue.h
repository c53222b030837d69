// The main window's side of the link to the instrument: it owns the link engine with its clock
// and timers and the status window, and turns what the link reports into the main window's
// controls (Start/Stop button, port list, status panel, instrument-settings item), the exposure
// arrival and display, and the status window.
#pragma once

#include "app/exposure_arrival.h"
#include "app/link_timers.h"
#include "link/core/link_engine.h"
#include "link/status_instance.h"
#include "link/status_services.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class dlgCalibrationWarning;
class CommandQueue;
class frmMain;
class frmTavoSettings;
class SioApi;
class QRect;
class QSize;
class QPoint;

// Where the status window opens (the top left of its frame): beside the main window's right
// edge and level with its top; left of it when the screen has no room on the right; else over
// the main window's right edge. Always inside the screen.
QPoint besideMainWindow(const QRect& mainFrame, const QSize& statusFrame, const QRect& screen);

class LinkGlue : public LinkObserver, public StatusHost, public ArrivalHooks {
  public:
    // sio: the serial layer (null: quillon's). The status window's commands go to commands.
    LinkGlue(frmMain& window, CommandQueue& commands, SioApi* sio = nullptr);
    ~LinkGlue() override;
    LinkGlue(const LinkGlue&) = delete;
    LinkGlue& operator=(const LinkGlue&) = delete;

    LinkEngine& engine() { return *engine_; }
    StatusWindowInstance& status() { return status_; }
    ExposureArrival& arrival() { return *arrival_; }
    // The instrument settings dialog and the calibration warning: made on first use, then only
    // hidden; null until then.
    frmTavoSettings& tavoSettings();
    dlgCalibrationWarning* calibrationWarning() const { return warning_.get(); }

    // View > status window: show it and shake hands, or hide it (a command of its own).
    platform::Task<> mnuViewStatus_Click(bool show);
    // Shutdown: the port is closed, nothing is sent; a record being collected is dropped and
    // nothing the link still had to do runs.
    void closePort();

    // --- LinkObserver: the main window ---
    void linkStateChanged(bool started) override;
    void statusPanelText(const std::string& text) override;
    void portListEnabled(bool enabled) override;
    void tavoSettingsEnabled(bool enabled) override;
    void clearUndoRedo() override;
    void refreshStatus() override;
    void setMousePointer(int pointer) override;
    bool ProcessIncomingExposure(const std::string& record) override;
    void Update_Data() override;
    void timersChanged() override;
    void lineLost(const std::string& text) override;
    void startFailed(const std::string& text, const std::string& title) override;
    void sequenceFailed(const std::string& name, const std::string& what) override;
    // --- LinkObserver: the status window ---
    void CtrlEnabled() override { status_.CtrlEnabled(); }
    void SelectSensorInit(const SensorIdList& dsfs, int32_t Selected, int32_t EdVariant) override;
    void ChangeTavoModeBits(int32_t mode) override { status_.ChangeTavoModeBits(mode); }
    void SelectSensorId(int32_t id) override { status_.SelectSensorId(id); }
    void RateValue(const std::string& value) override { status_.RateValue(value); }
    void timeDelay_Stop() override { status_.timeDelay_Stop(); }

    // --- ArrivalHooks ---
    void ShowCalibrationWarning(int32_t EdSerial, vb::Date EdCalibrated) override;
    void ExportChartToSheet(int32_t n) override;

    // --- StatusHost ---
    clsData& gData() override;
    void UndoExp(const clsData::ExpRef& meant) override;
    void RedoExp(const clsData::ExpRef& meant) override;
    void statusWindowClosed() override;
    void command(const std::string& key, std::function<void()> fn) override;
    std::string undoRedoKey(const char* command, const clsData::ExpRef& meant) override;
    void SetIcon(QWidget* window) override;

  private:
    // The status window's choices, each a command of the window that waits its turn.
    class QueuedStatusCommands : public StatusCommands {
      public:
        explicit QueuedStatusCommands(LinkGlue& glue) : glue_(glue) {}
        void SelectSensor(int32_t dsf, std::function<void()> sent) override;
        void SelectTavoMode(int32_t mode) override;

      private:
        LinkGlue& glue_;
    };
    class LineAnswer : public ExposureAnswer {
      public:
        explicit LineAnswer(LinkGlue& glue) : glue_(glue) {}
        void OutputByte(uint8_t value) override;

      private:
        LinkGlue& glue_;
    };

    frmMain& w_;
    CommandQueue& queue_;
    LinkClock clock_;
    std::unique_ptr<LinkEngine> engine_;
    QueuedStatusCommands commands_{*this};
    StatusWindowInstance status_;
    // The cycles of a record's collection, the looks for a frame's rest, the waiting request's
    // steps and the hand-on of the link to the next sequence.
    QTimer collectTimer_, frameTimer_, stepTimer_, turnTimer_;
    LinkTimerBinding poll_, check_, collect_, frame_, step_, turn_;
    LineAnswer answer_{*this};
    std::unique_ptr<ExposureArrival> arrival_;
    std::unique_ptr<frmTavoSettings> settings_;
    std::unique_ptr<dlgCalibrationWarning> warning_;
    QPointer<QWidget> placed_; // the status window last placed beside the main window
};
