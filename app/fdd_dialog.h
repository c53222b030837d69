// Measure > FDD Compensation: the switch and the two focus-detector distances (whole millimetres)
// by which dose values are scaled. The dialog only stores them; the value texts apply them.
#pragma once

#include <QDialog>
#include <cstdint>
#include <optional>
#include <string>

class BoxButton;
class QCheckBox;
class QLabel;
class QLineEdit;
struct ProgramContext;
namespace platform {
class Prompt;
}

// A distance as typed: a number, rounded to whole millimetres (halves to even). nullopt for an
// empty text, no number or one beyond 32 bits.
std::optional<int32_t> distanceFromText(const std::string& text);

class frmFDDCompensation : public QDialog {
    Q_OBJECT
  public:
    frmFDDCompensation(ProgramContext& ctx, platform::Prompt& prompt, QWidget* parent = nullptr);

    void chkEnable_Click();
    // Stores the dialog into the three values and closes it; with compensation switched on, a
    // distance that is no number above 0 is refused with a message and nothing is stored.
    void boxOK_Click();

    QCheckBox* chkEnable = nullptr;
    QLabel *Label1ActDist = nullptr, *Label2DesDist = nullptr;
    QLineEdit *txtMeasured = nullptr, *txtCalculated = nullptr;
    BoxButton* boxOK = nullptr;

    static const char* const MeasuredMessage;
    static const char* const CalculatedMessage;

  private:
    void createControls();
    void Form_Load();
    // The distance of box, or nullopt after the message (focus and selection in the box).
    std::optional<int32_t> checkedDistance(QLineEdit* box, const char* message);

    ProgramContext& ctx_;
    platform::Prompt& prompt_;
};
