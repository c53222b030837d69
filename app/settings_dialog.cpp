#include "app/settings_dialog.h"

#include "app/settings_file.h"
#include "app/window_icon.h"
#include "excel/columns.h"
#include "model/context.h"
#include "platform/prompt.h"
#include "platform/qt/box_button.h"
#include "platform/qt/dialog_keys.h"
#include "platform/qt/dialog_look.h"
#include "platform/qt/fit_text.h"
#include "platform/qt/qt_prompt.h"
#include "platform/qt/skin_label.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {

// The labels end at x 2655, right-aligned; their check boxes stand at x 3000.
constexpr int32_t kLabelRight = 2655;
constexpr int32_t kCheckLeft = 3000;

QLabel* rightLabel(QWidget* parent, const char* name, const QString& text, int32_t left, int32_t top,
                   int32_t width) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    placeTwips(l, left, top, width, 255);
    // Where Arial is missing the stand-in font runs wider: grow to the left rather than clip.
    if (const int need = l->sizeHint().width(); need > l->width())
        l->setGeometry(std::max(0, l->geometry().right() + 1 - need), l->y(), need, l->height());
    return l;
}

QCheckBox* squareBox(QWidget* parent, const char* name, int32_t top) {
    auto* c = new QCheckBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    placeTwips(c, kCheckLeft, top, 255, 255);
    return c;
}

// A key event as the character code the key filter sees; 0 for keys without one. A character
// beyond ASCII keeps its code, so the filter drops it like any other non-letter.
int32_t keyAscii(const QKeyEvent* k) {
    switch (k->key()) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    default:
        break;
    }
    const QString t = k->text();
    if (t.isEmpty() || t[0].unicode() < 32 || t[0].unicode() == 127) return 0;
    return t[0].unicode();
}

} // namespace

frmSettings::frmSettings(SettingsDialogServices services, QWidget* parent)
    : QDialog(parent), s_(std::move(services)) {
    setObjectName(QStringLiteral("frmSettings"));
    createControls();
    Form_Load();
}

frmSettings::~frmSettings() = default;

void frmSettings::createControls() {
    applyDialogLook(this);
    setFont(dialogFont());
    Frame2 = new QGroupBox(QStringLiteral("Serial Port"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setStyleSheet(QStringLiteral("QGroupBox { color: white; border: 1px solid rgb(150,150,150); "
                                         "margin-top: 6px; } QGroupBox::title { subcontrol-origin: margin; "
                                         "left: 6px; padding: 0 2px; }"));
    placeTwips(Frame2, 120, 120, 3735, 735);
    comboPorts = new QComboBox(Frame2);
    comboPorts->setObjectName(QStringLiteral("comboPorts"));
    // The open list keeps the colours, so its white entries stay readable; dimmed while the link
    // runs, as the main window's list.
    comboPorts->setStyleSheet(
        QStringLiteral("QComboBox, QComboBox QAbstractItemView { background: rgb(128,128,128); color: white; "
                       "selection-background-color: rgb(118,147,153); selection-color: white; } "
                       "QComboBox:disabled { color: rgb(170,170,170); background: rgb(85,85,85); }"));
    placeTwips(comboPorts, 120, 240, 3495, 330);

    Label4 = rightLabel(this, "Label4", QStringLiteral("Default start cell:"), 1320, 1335, 1335);
    StartCell = new QLineEdit(QStringLiteral("A1"), this);
    StartCell->setObjectName(QStringLiteral("StartCell"));
    StartCell->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(240,240,240); color: black; }"));
    placeTwips(StartCell, 2760, 1320, 855, 285); // room for cells such as AAB1500
    keepTextWhole(StartCell);
    StartCell->installEventFilter(this);

    const auto row = [this](const char* label, const QString& text, const char* box, int32_t top, QLabel*& l,
                            QCheckBox*& c) {
        l = rightLabel(this, label, text, 120, top, kLabelRight - 120);
        c = squareBox(this, box, top);
    };
    row("Label6", QStringLiteral("Include exposure number:"), "checkIncExpNumber", 1800, Label6,
        checkIncExpNumber);
    row("Label5", QStringLiteral("Include serial number:"), "checkIncSerial", 2160, Label5, checkIncSerial);
    row("Label8", QStringLiteral("Include exposure date:"), "checkIncExpDate", 2520, Label8, checkIncExpDate);
    row("Label9", QStringLiteral("Include exposure settings:"), "checkIncludeSettings", 2880, Label9,
        checkIncludeSettings);
    row("Label11", QStringLiteral("Auto export waveforms to Excel:"), "chkAutoChartToExcel", 3360, Label11,
        chkAutoChartToExcel);
    row("Label7", QStringLiteral("Play sound on exposure:"), "checkPlaySound", 4080, Label7, checkPlaySound);
    row("Label10", QStringLiteral("Display reference kV waveforms:"), "chkDisplayRefKv", 4440, Label10,
        chkDisplayRefKv);

    boxOK = new BoxButton(this);
    boxOK->setObjectName(QStringLiteral("boxOK"));
    placeTwips(boxOK, 720, 5160, 1215, 375);
    boxCancel = new BoxButton(this);
    boxCancel->setObjectName(QStringLiteral("boxCancel"));
    placeTwips(boxCancel, 2040, 5160, 1215, 375);
    connect(boxOK, &BoxButton::clicked, this, &frmSettings::boxOK_Click);
    connect(boxCancel, &BoxButton::clicked, this, &frmSettings::boxCancel_Click);
    bindDialogKeys(this, boxOK, [this] { boxCancel_Click(); });
}

void frmSettings::Form_Load() {
    ports_ = std::make_unique<clsSerialPortList>();
    if (s_.devices) ports_->setDeviceSource(s_.devices);
    if (!s_.dataFolder.empty()) ports_->setDataFolder(s_.dataFolder);
    setDialogSizeTwips(this, 4095, 6210);
    setWindowTitle(QStringLiteral("Mirelon Settings"));
    SkinButtons();
    SkinLabels(this);

    const ProgramContext& ctx = *s_.ctx;
    ports_->EnumerateList(16, false, false, false);
    comboPorts->clear();
    int selected = -1;
    for (const auto& p : *ports_) {
        comboPorts->addItem(platform::toQt(p->Name()));
        if (p->COMx() == ctx.COM) selected = comboPorts->count() - 1;
    }
    if (s_.portInUse && !s_.portInUseName.empty()) {
        // The port held open, by the name of the device opened: its number may stand for another
        // device by now, or for none.
        const QString held = platform::toQt(s_.portInUseName);
        selected = comboPorts->findText(held);
        if (selected < 0) {
            comboPorts->addItem(held);
            selected = comboPorts->count() - 1;
        }
    }
    if (comboPorts->count() == 0) comboPorts->addItem(QStringLiteral("No serial ports detected"));
    comboPorts->setCurrentIndex(std::max(selected, 0));
    if (s_.portInUse) {
        comboPorts->setEnabled(false);
        comboPorts->setToolTip(QStringLiteral("The link uses this port: stop it to choose another."));
    }

    startCol_ = ctx.StartCol;
    startRow_ = ctx.StartRow;
    appliedText_ = QString::fromStdString(excel::startCellText(startCol_, startRow_));
    StartCell->setText(appliedText_);

    checkIncSerial->setChecked(ctx.IncludeSerial);
    checkIncExpNumber->setChecked(ctx.IncludeExposureNr);
    checkIncExpDate->setChecked(ctx.IncludeExposureDate);
    checkIncludeSettings->setChecked(ctx.IncludeExposureSettings);
    checkPlaySound->setChecked(ctx.PlaySound);
    chkDisplayRefKv->setChecked(ctx.DisplayReferenceKv);
    chkAutoChartToExcel->setChecked(ctx.AutoChartToExcel);
    SetIcon(this, "AAA", true);
}

void frmSettings::SkinButtons() {
    DrawBoxButton(boxOK, QStringLiteral("OK"), 9, true);
    DrawBoxButton(boxCancel, QStringLiteral("Cancel"), 9, false);
}

void frmSettings::boxOK_Click() {
    // A start cell typed without Enter is taken over first; an invalid one keeps the dialog open.
    if (StartCell->text() != appliedText_ && !ApplyStartCell()) return;
    ProgramContext& ctx = *s_.ctx;
    const int index = comboPorts->currentIndex();
    if (!s_.portInUse && ports_->PortCount() > 0 && index >= 0 && index < ports_->PortCount())
        ctx.COM = ports_->port(static_cast<int16_t>(index + 1))->COMx();
    ctx.StartCol = startCol_;
    ctx.StartRow = startRow_;
    // A greyed box counts as unchecked.
    const auto on = [](const QCheckBox* c) { return c->checkState() == Qt::Checked; };
    ctx.IncludeSerial = on(checkIncSerial);
    ctx.IncludeExposureNr = on(checkIncExpNumber);
    ctx.IncludeExposureDate = on(checkIncExpDate);
    ctx.IncludeExposureSettings = on(checkIncludeSettings);
    ctx.PlaySound = on(checkPlaySound);
    ctx.DisplayReferenceKv = on(chkDisplayRefKv);
    ctx.AutoChartToExcel = on(chkAutoChartToExcel);
    s_.settings->SaveSettings(ctx);
    accept();
}

void frmSettings::boxCancel_Click() {
    // Nothing was changed yet: the settings go in only on OK. Reading the file back would undo
    // what the program holds apart from it (an opened log's AMX4+ correction, a port chosen in
    // the main window).
    reject();
}

void frmSettings::done(int result) {
    closing_ = true;
    QDialog::done(result);
}

void frmSettings::StartCell_KeyPress(int32_t& KeyAscii) {
    if (KeyAscii >= 'a' && KeyAscii <= 'z') KeyAscii -= 32;
    if (KeyAscii == 13) {
        ApplyStartCell();
        return;
    }
    if (KeyAscii < 1 || KeyAscii > 127) {
        KeyAscii = 0; // no letter or digit of a cell
        return;
    }
    const auto key =
        excel::startCellKey(static_cast<char>(KeyAscii), static_cast<int>(StartCell->text().size()),
                            StartCell->hasSelectedText());
    KeyAscii = key ? *key : 0;
}

void frmSettings::StartCell_LostFocus() {
    ApplyStartCell();
}

bool frmSettings::ApplyStartCell() {
    const std::string text = platform::fromQt(StartCell->text());
    if (const auto cell = excel::parseStartCell(text)) {
        startCol_ = cell->col;
        startRow_ = cell->row;
        appliedText_ = StartCell->text();
        return true;
    }
    // The message box takes the focus from the box: that is no leaving of the box.
    complaining_ = true;
    s_.prompt->messageBox(excel::kInvalidStartCell, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation,
                          "Mirelon");
    complaining_ = false;
    StartCell->setFocus();
    StartCell->selectAll();
    return false;
}

bool frmSettings::eventFilter(QObject* watched, QEvent* e) {
    if (watched == StartCell && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Ctrl and Alt combinations keep their editing meaning (copy, cut, undo...).
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        int32_t key = keyAscii(k);
        if (key == 0) return false; // arrows, Delete, Home...: no character
        const int32_t typed = key;
        StartCell_KeyPress(key);
        // Return checks the box's text and is used up there: it does not also press OK.
        if (typed == 13) return true;
        if (key == 8) return false;
        if (key != 0) StartCell->insert(QString(QChar(key)));
        return true;
    }
    if (watched == StartCell && e->type() == QEvent::FocusOut && !complaining_ && !closing_) {
        // Leaving the box by the user's doing; not a message box or a menu taking the focus.
        const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
        if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason) StartCell_LostFocus();
    }
    return QDialog::eventFilter(watched, e);
}
