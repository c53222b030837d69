// File > Settings: the COM port, the default spreadsheet start cell and seven switches. OK stores
// them into the settings and writes the whole settings file; Cancel changes nothing, neither in
// the program nor in the file. Made anew for every opening. While the link runs the port cannot be
// changed here, so the port shown is always the port in use.
#pragma once

#include "link/core/serial_port_list.h"

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>

class BoxButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class SettingsFile;
struct ProgramContext;
namespace platform {
class Prompt;
}

// What the dialog works on.
struct SettingsDialogServices {
    ProgramContext* ctx = nullptr;
    const SettingsFile* settings = nullptr;
    platform::Prompt* prompt = nullptr;
    clsSerialPortList::DeviceSource devices; // empty: the machine's serial devices
    std::string dataFolder;                  // where ports.ini lies
    // The link runs on the port of the COM setting: the port list shows it dimmed, as the main
    // window's does, and OK keeps it. Its name as the main window's list shows it, for a port
    // that is no longer found.
    bool portInUse = false;
    std::string portInUseName = {};
};

class frmSettings : public QDialog {
    Q_OBJECT
  public:
    explicit frmSettings(SettingsDialogServices services, QWidget* parent = nullptr);
    ~frmSettings() override;

    void boxOK_Click();
    void boxCancel_Click();
    // The key filter of the start cell; KeyAscii becomes 0 when the key is dropped.
    void StartCell_KeyPress(int32_t& KeyAscii);
    void StartCell_LostFocus();
    // Takes the start cell text over, or complains; true when it was valid.
    bool ApplyStartCell();

    // The dialog's own start cell, changed only by a valid text.
    int32_t startColumn() const { return startCol_; }
    int32_t startRow() const { return startRow_; }

    QGroupBox* Frame2 = nullptr;
    QComboBox* comboPorts = nullptr;
    QLabel *Label4 = nullptr, *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr,
           *Label9 = nullptr, *Label10 = nullptr, *Label11 = nullptr;
    QLineEdit* StartCell = nullptr;
    QCheckBox *checkIncExpNumber = nullptr, *checkIncSerial = nullptr, *checkIncExpDate = nullptr,
              *checkIncludeSettings = nullptr, *chkAutoChartToExcel = nullptr, *checkPlaySound = nullptr,
              *chkDisplayRefKv = nullptr;
    BoxButton *boxOK = nullptr, *boxCancel = nullptr;

  protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void createControls();
    void Form_Load();
    void SkinButtons();

    SettingsDialogServices s_;
    std::unique_ptr<clsSerialPortList> ports_;
    int32_t startCol_ = 1, startRow_ = 1;
    // The start cell text last taken over (or shown at load): OK applies an edit still pending.
    QString appliedText_;
    bool complaining_ = false;
    bool closing_ = false; // closing: the box loses the focus to no one
};
