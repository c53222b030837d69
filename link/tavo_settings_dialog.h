// frmTavoSettings, "Instrument Settings": the modal dialog in which the user edits the
// instrument's configuration record. Page General holds the three measurement delays, the
// automatic power-off and the backlight; page Units the eight unit groups. The program keeps one
// instance and only hides it, so the next use shows the tab that was current when it closed.
#pragma once

#include "link/core/tavo_config.h"

#include <QDialog>
#include <array>
#include <functional>

class BoxButton;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class TabStrip;

class frmTavoSettings : public QDialog {
    Q_OBJECT
  public:
    // setIcon gives the window the program's icon (may be empty).
    explicit frmTavoSettings(std::function<void(QWidget*)> setIcon = {}, QWidget* parent = nullptr);
    ~frmTavoSettings() override;

    // Shows config in the controls; nothing for a null config. Keeps Ok and the current tab.
    // A byte beyond its control's choices shows no selection there.
    void SetConfig(const clsTavoConfiguration* config);
    // Writes the controls into config's record; nothing for a null config. A control showing no
    // selection writes back the byte SetConfig showed.
    void GetConfig(clsTavoConfiguration* config) const;

    // Shows the dialog modally; returns once OK, Cancel or the title bar's close has hidden it.
    void showModal();

    // True after OK, False after Cancel or a close by the title bar.
    bool Ok = false;

    int currentTab() const { return currentTab_; }
    int tabCount() const { return tabCount_; }
    // Shows the page of the current tab and repaints the strip.
    void ShowTab();

    // The control of record byte k: a list for bytes 0-2, an option group (ids = values) after.
    QComboBox* list(int k) const;
    QButtonGroup* group(int k) const;

    // Controls, named as the rest of the program knows them.
    TabStrip* tabBox = nullptr;
    QWidget *fraGeneral = nullptr, *fraUnits = nullptr;
    QGroupBox *fraDelays = nullptr, *fraAutoPowerOff = nullptr, *fraBackLight = nullptr;
    QGroupBox *Frame2 = nullptr, *Frame3 = nullptr, *Frame4 = nullptr, *Frame5 = nullptr, *Frame6 = nullptr,
              *Frame7 = nullptr, *Frame8 = nullptr, *Frame9 = nullptr;
    QComboBox *cbxkVpDelay = nullptr, *cbxTrigDelay = nullptr, *cbxCalcDelay = nullptr;
    QButtonGroup *enmDoseUnit = nullptr, *enmTimeUnit = nullptr, *enmLightUnit = nullptr,
                 *enmCtDoseUnit = nullptr, *enmCtTempUnit = nullptr, *emnCtPressureUnit = nullptr,
                 *enmSurveyDoseUnit = nullptr, *enmSurveyTimeUnit = nullptr, *enmAutoPowerOff = nullptr,
                 *enmBackLight = nullptr;
    BoxButton *OKBox = nullptr, *CancelBox = nullptr;

  public slots:
    // The title bar's close and Escape end the use as Cancel does.
    void reject() override;

  private:
    void createControls();
    void Form_Load();
    void OKBox_Click();
    void CancelBox_Click();
    void tabBox_MouseDown(int tab);

    std::function<void(QWidget*)> setIcon_;
    std::array<QComboBox*, tavoconfig::RecordSize> lists_{};
    std::array<QButtonGroup*, tavoconfig::RecordSize> groups_{};
    TavoTRX::ConfigBytes shown_{}; // the record SetConfig showed last
    int currentTab_ = 0;
    int tabCount_ = 0;
};
