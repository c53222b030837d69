// The exposure navigator: back and forward arrows, the exposure-number box (n of m, editable),
// the "+" and "-" keys anywhere in the main window, and the status-bar panels that describe the
// selected exposure.
#pragma once

#include "app/log_source.h"

#include <QObject>

#include <array>
#include <cstdint>

class ExposureDisplay;
class QLabel;
class QLineEdit;
class QWidget;

// The widgets the navigator drives. Each arrow has element 0 (active picture) and element 1
// (grey picture) at the same place; exactly one is visible.
struct NavigatorWidgets {
    std::array<QLabel*, 2> imgBack{}, imgForward{};
    QLineEdit* txtExposure = nullptr;
    std::array<QLabel*, 3> panels{}; // status-bar panels 2, 3 and 4

    // A complete set as children of parent, with simple arrow pictures (50 x 25 pixels).
    static NavigatorWidgets create(QWidget* parent);
};

class ExposureNavigator : public QObject {
    Q_OBJECT
  public:
    // Takes over the display's status step (UpdateExposureStatus).
    ExposureNavigator(LogSource log, ExposureDisplay& display, NavigatorWidgets widgets,
                      QObject* parent = nullptr);

    const NavigatorWidgets& widgets() const { return w_; }

    void UpdateExposureStatus();
    void GoToTypedExposure();
    void txtExposure_Click();
    // Enter: go to the typed exposure. True when the key was taken.
    bool txtExposure_KeyPress(int32_t KeyAscii);
    void txtExposure_LostFocus();
    // Clicks on element Index of an arrow at x (pixels within the picture); element 1 does nothing.
    void imgBack_PictureClick(int32_t Index, double x);
    void imgForward_PictureClick(int32_t Index, double x);
    // "+" and "-" move the selection and are discarded (KeyAscii becomes 0); true when discarded.
    bool Form_KeyPress(int32_t& KeyAscii);
    // Lets Form_KeyPress see every key typed anywhere in window before the focused control does.
    void installKeyPreview(QWidget* window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void select(int32_t n);
    double arrowWidth(int32_t which) const;

    LogSource log_;
    ExposureDisplay& display_;
    NavigatorWidgets w_;
    QObject* keyPreview_ = nullptr; // a child of this navigator; sees every event of the program
};
