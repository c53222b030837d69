// dlgCalibrationWarning, "Instrument calibration": tells the user that a detector's calibration
// is more than a year old and lets them silence the warning for that detector and that
// calibration date. Shown modeless while the link goes on, without taking the keyboard from the
// window the user works in; the program keeps one instance that OK only hides. The check box keeps
// its state while the warning is shown again for the same detector and calibration date, and is
// unticked for another one: a tick given for one detector never silences another.
#pragma once

#include "platform/numbers.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

class BoxButton;
class QCheckBox;
class QLabel;

class dlgCalibrationWarning : public QWidget {
    Q_OBJECT
  public:
    // Silences the warning of detector EdSerial for the calibration date isoDate ("yyyy-mm-dd").
    using Silence = std::function<void(int32_t EdSerial, const std::string& isoDate)>;

    // setIcon gives the window the program's icon (may be empty).
    explicit dlgCalibrationWarning(Silence silence, std::function<void(QWidget*)> setIcon = {},
                                   QWidget* parent = nullptr);
    ~dlgCalibrationWarning() override;

    // The detector of the warning; set after the window is shown, before RefreshInfo.
    int32_t EdSerial = 0;
    vb::Date EdCalibrated = 0;

    // Puts the calibration date and the advice into the label, unticks the box when the detector
    // or date is another than the one shown, and puts the keyboard's place on the box.
    void RefreshInfo();

    // The calibration date as "yyyy-mm-dd" whatever the user's date format; nothing for a date
    // that cannot be written so.
    static std::optional<std::string> isoDate(vb::Date d);

    // Controls, named as the rest of the program knows them.
    QLabel* sc_labInfo = nullptr;
    QCheckBox* chkShowAgain = nullptr;
    BoxButton* boxOK = nullptr;

  protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    void Form_Load();
    void boxOK_Click();

    Silence silence_;
    std::function<void(QWidget*)> setIcon_;
    // The detector and calibration date ("yyyy-mm-dd") the window was last filled for.
    std::optional<std::pair<int32_t, std::string>> filledFor_;
};
