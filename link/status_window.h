// frmStatus: the small always-on-top window that shows whether the link is busy with an
// exposure (a running strip), whether the newest exposure is good or in error (a green or an
// orange-red dot), undo and redo as arrow buttons, the live reading, and the sensor and
// waveform-length selectors whose choices go to the instrument. The link and the main window
// drive it through its public operations; it never touches the serial port itself.
#pragma once

#include "link/core/commands.h"
#include "link/status_logic.h"

#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class StatusCommands;
class StatusHost;
class TransPicBox;

class frmStatus : public QWidget {
    Q_OBJECT
  public:
    // host and commands must outlive the window.
    frmStatus(StatusHost& host, StatusCommands& commands, QWidget* parent = nullptr);
    ~frmStatus() override;

    // New link and busy state, at once or after delay ms (a busy phase ends 5000 ms after it, or
    // earlier at the instrument's delay-end event).
    void RefreshStatus(bool ComR, bool RxR, int32_t delay);
    void RefreshStatusTimed(bool ComR, bool RxR);
    // The instrument's delay-end event: ends a busy phase at once.
    void timeDelay_Stop();
    // A busy phase of timeout ms (the instrument settings command).
    void StartAnimate(int32_t timeout);
    // A new or opened log: the dots forget the exposures it had.
    void ResetFrm();
    // The instrument's sensors (from element 1) and the selected one.
    void SelectSensorInit(const SensorIdList& dsfs, int32_t Selected, int32_t EdVariant);
    // Selects the entry of sensor id; a user's choice is not sent for 250 ms after.
    void SelectSensorId(int32_t id);
    // Empties the sensor selector and disables both selectors.
    void CtrlEnabled();
    void ModeComEnabled(bool value);
    void ChangeTavoModeBits(int32_t mode);
    // The live reading's text.
    void RateValue(const std::string& value);
    void UpdateStatus();

    // The log's exposure count that the dots last reflected; the main window's Redo adds 1.
    int32_t LastExpCount = 0;

    // State, for the main window and tests.
    bool shownLink() const { return shownLink_; }
    bool shownBusy() const { return shownBusy_; }
    int32_t modeBits() const { return modeBits_; }
    bool sensorChoiceReady() const { return sensorChoiceReady_; }
    bool waveformLengthsAllowed() const { return waveformAllowed_; }
    bool animating() const { return timeAnimate.isActive(); }
    int32_t animationPicture() const { return shownPicture_; }
    const std::vector<int32_t>& sensorIds() const { return ids_; }
    QString rateText() const;

    // Controls, named as the rest of the program knows them.
    QComboBox* cbxSelectSensor = nullptr;
    QComboBox* cbxWaveFormLenght = nullptr;
    QLabel* SCLabel1 = nullptr;
    std::array<TransPicBox*, 2> imgStatus{}; // 0 green: good; 1 orange-red: error
    std::array<TransPicBox*, 2> imgUndo{};   // 0 white: possible; 1 grey
    std::array<TransPicBox*, 2> imgRedo{};
    TransPicBox* timgAnimation = nullptr;
    std::vector<QImage> imglistAnimation;

    QTimer timeDelay;   // ends a busy phase
    QTimer timeAnimate; // next picture of the strip
    QTimer timeDelayUI; // one-shot after the program selected a sensor

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    void Form_Load();
    void createControls();
    void SetAnimation(bool on);
    void showPicture(int32_t picture);
    void showDot(statuswindow::Dot dot);
    statuswindow::Dot shownDot() const;
    // Starts a busy phase that ends after ms; a phase already counting down keeps its end.
    void startDelay(int32_t ms, bool restart);
    void FillWaveformLengths();
    void SendSensorSelection();
    void cbxSelectSensor_Click(int index);
    void cbxWaveFormLenght_Click(int index);
    void imgUndo_PictureClick(int index);
    void imgRedo_PictureClick(int index);
    statuswindow::ChoiceState choiceState() const;

    StatusHost& host_;
    StatusCommands& commands_;

    bool shownLink_ = false;
    bool shownBusy_ = false;
    bool pendingLink_ = false;
    bool pendingBusy_ = false;
    int32_t animationFrame_ = 0;
    int32_t shownPicture_ = 1;
    int32_t modeBits_ = 0;
    std::vector<int32_t> ids_;
    int32_t sensorCount_ = 0;
    bool sensorChoiceReady_ = true;
    bool waveformAllowed_ = false;
};
