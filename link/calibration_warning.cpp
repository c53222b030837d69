#include "link/calibration_warning.h"

#include "platform/qt/box_button.h"
#include "platform/qt/dialog_keys.h"
#include "platform/qt/dialog_look.h"
#include "platform/qt/qt_prompt.h"
#include "platform/qt/skin_label.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QShowEvent>

namespace {

// The window is 4425 x 2520 twips with its frame and title bar; this is the part inside them.
constexpr int kClientWidth = 4425 - 120;
constexpr int kClientHeight = 2520 - 480;

} // namespace

dlgCalibrationWarning::dlgCalibrationWarning(Silence silence, std::function<void(QWidget*)> setIcon,
                                             QWidget* parent)
    : QWidget(parent, Qt::Dialog), silence_(std::move(silence)), setIcon_(std::move(setIcon)) {
    setObjectName(QStringLiteral("dlgCalibrationWarning"));
    setWindowTitle(QStringLiteral("Instrument calibration"));
    // It comes with a record, while the user may be typing a comment: shown, never activated, so
    // no key meant for the main window ticks the box or presses OK. A click on it gives it the
    // keys as any window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    applyDialogLook(this);
    const QFont font = dialogFont();
    setFont(font);

    sc_labInfo = skinLabel(this, QStringLiteral("sc_labInfo"), QString(), Qt::AlignLeft | Qt::AlignTop, font);
    placeTwips(sc_labInfo, 120, 120, kClientWidth - 240, 1080);
    chkShowAgain = new QCheckBox(QStringLiteral("Do not show warning again for this detector."), this);
    chkShowAgain->setObjectName(QStringLiteral("chkShowAgain"));
    placeTwips(chkShowAgain, 120, 1260, kClientWidth - 240, 255);
    boxOK = new BoxButton(this);
    boxOK->setObjectName(QStringLiteral("boxOK"));
    placeTwips(boxOK, (kClientWidth - 1215) / 2, 1590, 1215, 375);
    connect(boxOK, &BoxButton::clicked, this, &dlgCalibrationWarning::boxOK_Click);
    // Escape goes as the title bar's close does: hidden, nothing silenced.
    bindDialogKeys(this, boxOK, [this] { hide(); });
    Form_Load();
}

dlgCalibrationWarning::~dlgCalibrationWarning() = default;

void dlgCalibrationWarning::Form_Load() {
    EdSerial = 0;
    EdCalibrated = vb::Now();
    setFixedSize(twipsToPx(kClientWidth), twipsToPx(kClientHeight));
    DrawBoxButton(boxOK, QStringLiteral("OK"), 9, true);
    if (setIcon_) setIcon_(this);
}

std::optional<std::string> dlgCalibrationWarning::isoDate(vb::Date d) {
    try {
        return vb::FormatDate(d, "yyyy-mm-dd");
    } catch (const vb::Error&) {
        return std::nullopt;
    }
}

void dlgCalibrationWarning::RefreshInfo() {
    const std::string date = isoDate(EdCalibrated).value_or("");
    // A tick left from another detector or date would silence this one with the next OK (or
    // Return), which the user never asked for; the same one shown again keeps the box as it was.
    const std::pair<int32_t, std::string> now{EdSerial, date};
    if (filledFor_ != now) chkShowAgain->setChecked(false);
    filledFor_ = now;
    const std::string text = "Calibration date: " + date +
                             "\r\nThis detector was calibrated more than one year ago."
                             "\r\nTo ensure its accuracy, please consider a detector"
                             "\r\ncalibration.";
    sc_labInfo->setText(platform::toQt(text));
    // Every warning starts with the keyboard on the box, also one that refills the window while it
    // is open (no show event then): a Space meant to tick it must not press OK.
    chkShowAgain->setFocus(Qt::OtherFocusReason);
}

void dlgCalibrationWarning::boxOK_Click() {
    // A date that cannot be written as a date silences nothing.
    if (chkShowAgain->isChecked() && silence_)
        if (const auto date = isoDate(EdCalibrated)) silence_(EdSerial, *date);
    hide();
}

void dlgCalibrationWarning::closeEvent(QCloseEvent* e) {
    // Closed by its title bar: hidden like OK, but nothing is silenced.
    e->ignore();
    hide();
}

void dlgCalibrationWarning::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Each warning starts on its check box, whatever had the keyboard when the last one was put
    // away: a Space meant to tick the box must not press OK, and the Return after it must not go
    // to the main window. It is the window's focus for when the user clicks on it: showing it
    // takes no keyboard.
    if (!e->spontaneous()) chkShowAgain->setFocus(Qt::OtherFocusReason);
}
