/*
 * A modal dialog for the FDD compensation switch and its two distances, read from and written back
 * to ProgramContext. The constructor builds the controls and then loads the current values into
 * them. The check box only enables or disables the boxes. OK validates and stores everything at
 * once, and closing any other way stores nothing.
 */
#include "app/fdd_dialog.h"

#include "app/window_icon.h"
#include "model/context.h"
#include "platform/numbers.h"
#include "platform/prompt.h"
#include "platform/qt/box_button.h"
#include "platform/qt/dialog_keys.h"
#include "platform/qt/dialog_look.h"
#include "platform/qt/program_fonts.h"
#include "platform/qt/qt_prompt.h"
#include "platform/qt/skin_label.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

const char* const frmFDDCompensation::MeasuredMessage =
    "The actual distance must be a number of millimetres greater than 0.";
const char* const frmFDDCompensation::CalculatedMessage =
    "The desired distance must be a number of millimetres greater than 0.";

// The IsNumeric check comes first, so CLng sees only numeric text. A vb::Error from CLng, such as
// a value out of range, becomes nullopt. Zero and negative numbers pass here; the range rule is in
// checkedDistance.
std::optional<int32_t> distanceFromText(const std::string& text) {
    if (!vb::IsNumeric(text)) return std::nullopt;
    try {
        return vb::CLng(text);
    } catch (const vb::Error&) {
        return std::nullopt;
    }
}

frmFDDCompensation::frmFDDCompensation(ProgramContext& ctx, platform::Prompt& prompt, QWidget* parent)
    : QDialog(parent), ctx_(ctx), prompt_(prompt) {
    setObjectName(QStringLiteral("frmFDDCompensation"));
    setWindowTitle(QStringLiteral("FDD Compensation"));
    createControls();
    Form_Load();
}

void frmFDDCompensation::createControls() {
    applyDialogLook(this);
    setFont(dialogFont());
    chkEnable = new QCheckBox(QStringLiteral("Compensate measured Dose for Focus Detector Distance"), this);
    chkEnable->setObjectName(QStringLiteral("chkEnable"));
    chkEnable->move(16, 16);
    chkEnable->adjustSize();
    connect(chkEnable, &QCheckBox::clicked, this, &frmFDDCompensation::chkEnable_Click);

    const QFont arial = platform::sansFont(9);
    // placeTwips takes left, top, width and height in twips. Every label shares its left edge and
    // width.
    const auto label = [this](const char* name, const QString& text, int32_t top, int32_t height) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        placeTwips(l, 120, top, 2295, height);
        return l;
    };
    // arial is captured by reference; it is safe because the lambda is used only inside this
    // function.
    const auto box = [this, &arial](const char* name, int32_t top) {
        auto* t = new QLineEdit(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setFont(arial);
        placeTwips(t, 2640, top, 1095, 285);
        return t;
    };
    Label1ActDist = label("Label1ActDist", QStringLiteral("Actual distance [mm]:"), 720, 255);
    txtMeasured = box("txtMeasured", 690);
    Label2DesDist = label("Label2DesDist", QStringLiteral("Desired distance [mm]:"), 1080, 375);
    txtCalculated = box("txtCalculated", 1080);
    boxOK = new BoxButton(this);
    boxOK->setObjectName(QStringLiteral("boxOK"));
    placeTwips(boxOK, 1875, 1680, 1215, 375);
    connect(boxOK, &BoxButton::clicked, this, &frmFDDCompensation::boxOK_Click);
    // No Cancel: Escape closes as the title bar does, storing nothing.
    bindDialogKeys(this, boxOK, [this] { reject(); });
}

void frmFDDCompensation::Form_Load() {
    // The boxes are editable only while compensation is on, matching chkEnable_Click.
    chkEnable->setChecked(ctx_.gFDDCompensation);
    txtMeasured->setEnabled(ctx_.gFDDCompensation);
    txtCalculated->setEnabled(ctx_.gFDDCompensation);
    setDialogSizeTwips(this, 5055, 2640);
    DrawBoxButton(boxOK, QStringLiteral("OK"), 9, true);
    SetIcon(this, "AAA", true);
    txtCalculated->setText(QString::fromStdString(vb::IntText(ctx_.gFDDCalculatedDistance)));
    txtMeasured->setText(QString::fromStdString(vb::IntText(ctx_.gFDDMeasuredDistance)));
    SkinLabels(this);
}

void frmFDDCompensation::chkEnable_Click() {
    // Only the enabled state changes here; nothing reaches the context before OK.
    const bool on = chkEnable->checkState() == Qt::Checked;
    txtMeasured->setEnabled(on);
    txtCalculated->setEnabled(on);
}

std::optional<int32_t> frmFDDCompensation::checkedDistance(QLineEdit* box, const char* message) {
    const auto d = distanceFromText(platform::fromQt(box->text()));
    // For example, "0" and "abc" both give the message, while "15" returns 15.
    if (d && *d > 0) return d;
    prompt_.messageBox(message, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, "Mirelon");
    box->setFocus();
    box->selectAll();
    return std::nullopt;
}

void frmFDDCompensation::boxOK_Click() {
    const bool on = chkEnable->checkState() == Qt::Checked;
    if (on) {
        // Compensating with a distance of 0 or none would show every dose as 0 or as nonsense.
        const auto measured = checkedDistance(txtMeasured, MeasuredMessage);
        if (!measured) return;
        const auto calculated = checkedDistance(txtCalculated, CalculatedMessage);
        if (!calculated) return;
        // Both distances are stored only after both have passed.
        ctx_.gFDDMeasuredDistance = *measured;
        ctx_.gFDDCalculatedDistance = *calculated;
    } else {
        // Switched off the distances are not used; keep what the boxes hold when it is a number.
        if (const auto d = distanceFromText(platform::fromQt(txtMeasured->text())))
            ctx_.gFDDMeasuredDistance = *d;
        if (const auto d = distanceFromText(platform::fromQt(txtCalculated->text())))
            ctx_.gFDDCalculatedDistance = *d;
    }
    // The switch is written last, so a refused OK leaves it unchanged too.
    ctx_.gFDDCompensation = on;
    accept();
}
