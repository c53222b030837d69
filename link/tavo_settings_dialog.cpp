/*
 * Edits an instrument configuration record in a modal dialog with two pages, General and Units,
 * switched by a TabStrip. Each record byte k is shown either by a combo box kept in lists_ or by
 * an option group kept in groups_ whose button ids are the byte values. createControls builds the
 * controls, Form_Load fills the delay lists and sets the size, and SetConfig then shows a record
 * and keeps its bytes in shown_. GetConfig writes the chosen values back and falls back to shown_
 * wherever nothing is chosen. OK and Cancel only set Ok and hide the dialog, which ends the exec
 * in showModal.
 */
#include "link/tavo_settings_dialog.h"

#include "link/tab_strip.h"
#include "platform/qt/box_button.h"
#include "platform/qt/dialog_keys.h"
#include "platform/qt/dialog_look.h"
#include "platform/qt/skin_label.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace tavoconfig;

namespace {

// The window is 6150 x 6240 twips with its frame and title bar; this is the part inside them.
constexpr int kClientWidth = 6150 - 120;
constexpr int kClientHeight = 6240 - 480;
constexpr int kButtonWidth = 1215, kButtonHeight = 375;

// The length is passed explicitly, so the view needs no terminating null.
QString qt(std::string_view s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

void select(QButtonGroup* g, int value) {
    if (QAbstractButton* b = g->button(value)) {
        b->setChecked(true);
        return;
    }
    // No option has this value: none is shown checked (an exclusive group cannot uncheck).
    g->setExclusive(false);
    for (QAbstractButton* b : g->buttons())
        b->setChecked(false);
    g->setExclusive(true);
}

} // namespace

frmTavoSettings::frmTavoSettings(std::function<void(QWidget*)> setIcon, QWidget* parent)
    : QDialog(parent), setIcon_(std::move(setIcon)) {
    setObjectName(QStringLiteral("frmTavoSettings"));
    setWindowTitle(QStringLiteral("Instrument Settings"));
    createControls();
    Form_Load();
}

frmTavoSettings::~frmTavoSettings() = default;

void frmTavoSettings::createControls() {
    applyDialogLook(this);
    setFont(dialogFont());

    // The option group of record byte k: one option per value, ids = values, in frame.
    const auto options = [this](int k, QGroupBox* frame) {
        const Choices& c = choices()[static_cast<size_t>(k)];
        auto* g = new QButtonGroup(this);
        g->setObjectName(qt(c.control));
        for (int v = 0; v < static_cast<int>(c.captions.size()); ++v) {
            auto* b = new QRadioButton(qt(c.captions[static_cast<size_t>(v)]), frame);
            // Each option is named after its group's control with its value in brackets, so value
            // 2 of a control gets "(2)" after the control name.
            b->setObjectName(QStringLiteral("%1(%2)").arg(qt(c.control)).arg(v));
            g->addButton(b, v);
        }
        groups_[static_cast<size_t>(k)] = g;
        tabToChosenOption(g);
        return g;
    };
    // Options perRow to a row.
    const auto grid = [](QButtonGroup* g, QGroupBox* frame, int perRow) {
        auto* l = new QGridLayout(frame);
        l->setContentsMargins(9, 3, 9, 3);
        l->setVerticalSpacing(2);
        const QList<QAbstractButton*> buttons = g->buttons();
        for (int v = 0; v < buttons.size(); ++v)
            l->addWidget(buttons[v], v / perRow, v % perRow);
    };
    const auto frame = [](QWidget* page, const char* name, const QString& caption) {
        auto* f = new QGroupBox(caption, page);
        f->setObjectName(QString::fromLatin1(name));
        return f;
    };

    tabBox = new TabStrip({QStringLiteral("General"), QStringLiteral("Units")}, this);
    tabBox->setObjectName(QStringLiteral("tabBox"));
    tabBox->setFixedHeight(twipsToPx(375));
    connect(tabBox, &TabStrip::tabPressed, this, &frmTavoSettings::tabBox_MouseDown);

    // Page General.
    fraGeneral = new QWidget(this);
    fraGeneral->setObjectName(QStringLiteral("fraGeneral"));
    auto* general = new QVBoxLayout(fraGeneral);
    general->setContentsMargins(0, 0, 0, 0);

    fraDelays = frame(fraGeneral, "fraDelays", QStringLiteral("Measurement Delays"));
    auto* delays = new QGridLayout(fraDelays);
    const auto delayList = [this, delays](int k, int row, const char* labelName, const char* caption) {
        auto* label = skinLabel(fraDelays, QString::fromLatin1(labelName), QString::fromLatin1(caption),
                                Qt::AlignRight | Qt::AlignVCenter, font());
        auto* box = new QComboBox(fraDelays);
        box->setObjectName(qt(choices()[static_cast<size_t>(k)].control));
        box->setMinimumWidth(twipsToPx(1800));
        delays->addWidget(label, row, 0);
        delays->addWidget(box, row, 1, Qt::AlignLeft);
        lists_[static_cast<size_t>(k)] = box;
        return box;
    };
    // Top to bottom: trigger, calculation, kVp delay.
    cbxTrigDelay = delayList(TrigDelay, 0, "sc_lblTrigDelay", "Trig Delay:");
    cbxCalcDelay = delayList(CalcDelay, 1, "sc_lblCalcDelay", "Calc. Delay:");
    cbxkVpDelay = delayList(kVpDelay, 2, "sc_lblkVpDelay", "kVp Delay:");
    delays->setColumnStretch(1, 1);

    // "Never" and "Always On" are bare option circles, each followed by its own label.
    const int circle = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, this);
    const auto narrowLast = [this, circle](QButtonGroup* g, QGroupBox* f, const char* labelName,
                                           const char* caption) { // one row
        auto* row = new QHBoxLayout(f);
        const QList<QAbstractButton*> buttons = g->buttons();
        for (QAbstractButton* b : buttons)
            row->addWidget(b);
        // Only the last option is narrowed, to the indicator's width plus 2 pixels; its own
        // caption has no room, so the label added next carries the visible word.
        buttons.back()->setFixedWidth(circle + 2);
        row->addWidget(skinLabel(f, QString::fromLatin1(labelName), QString::fromLatin1(caption),
                                 Qt::AlignLeft | Qt::AlignVCenter, font()));
        row->addStretch(1);
    };
    fraAutoPowerOff = frame(fraGeneral, "fraAutoPowerOff", QStringLiteral("Auto Power Off"));
    enmAutoPowerOff = options(AutoPowerOff, fraAutoPowerOff);
    narrowLast(enmAutoPowerOff, fraAutoPowerOff, "sc_lblNever", "Never");
    fraBackLight = frame(fraGeneral, "fraBackLight", QStringLiteral("Backlight"));
    enmBackLight = options(BackLight, fraBackLight);
    narrowLast(enmBackLight, fraBackLight, "sc_lblOn", "On");

    general->addWidget(fraDelays);
    general->addWidget(fraAutoPowerOff);
    general->addWidget(fraBackLight);
    general->addStretch(1);

    // Page Units: two columns of four frames.
    fraUnits = new QWidget(this);
    fraUnits->setObjectName(QStringLiteral("fraUnits"));
    auto* units = new QGridLayout(fraUnits);
    units->setContentsMargins(0, 0, 0, 0);
    units->setVerticalSpacing(4);
    struct UnitFrame {
        QGroupBox** frame;
        const char* name;
        const char* caption;
        QButtonGroup** group;
        int byte, perRow, column, row;
    };
    // Made in reading order, down the left column and then down the right one: Tab follows the
    // order in which controls are made.
    const UnitFrame unitFrames[] = {
        {&Frame2, "Frame2", "Dose Unit R/F && MAM", &enmDoseUnit, DoseUnit, 2, 0, 0},
        {&Frame3, "Frame3", "Time Unit  R/F && MAM", &enmTimeUnit, TimeUnit, 2, 0, 1},
        {&Frame4, "Frame4", "Light Unit", &enmLightUnit, LightUnit, 1, 0, 2},
        {&Frame6, "Frame6", "Temperature Unit CT", &enmCtTempUnit, CtTempUnit, 2, 0, 3},
        {&Frame5, "Frame5", "Dose Unit CT", &enmCtDoseUnit, CtDoseUnit, 2, 1, 0},
        {&Frame7, "Frame7", "Pressure Unit CT", &emnCtPressureUnit, CtPressureUnit, 2, 1, 1},
        {&Frame8, "Frame8", "Dose Unit Survey", &enmSurveyDoseUnit, SurveyDoseUnit, 2, 1, 2},
        {&Frame9, "Frame9", "Time Unit Survey ", &enmSurveyTimeUnit, SurveyTimeUnit, 2, 1, 3},
    };
    for (const UnitFrame& u : unitFrames) {
        *u.frame = frame(fraUnits, u.name, QString::fromLatin1(u.caption));
        *u.group = options(u.byte, *u.frame);
        grid(*u.group, *u.frame, u.perRow);
        units->addWidget(*u.frame, u.row, u.column);
    }
    // The expanding spacer under both columns takes any extra height, so the frames stay packed at
    // the top of the page.
    units->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 0, 1, 2);

    OKBox = new BoxButton(this);
    OKBox->setObjectName(QStringLiteral("OKBox"));
    CancelBox = new BoxButton(this);
    CancelBox->setObjectName(QStringLiteral("CancelBox"));
    for (BoxButton* b : {OKBox, CancelBox})
        b->setFixedSize(twipsToPx(kButtonWidth), twipsToPx(kButtonHeight));
    connect(OKBox, &BoxButton::clicked, this, &frmTavoSettings::OKBox_Click);
    connect(CancelBox, &BoxButton::clicked, this, &frmTavoSettings::CancelBox_Click);
    bindDialogKeys(this, OKBox, [this] { CancelBox_Click(); });

    // Both pages share one place, sized for the larger of them whichever is shown.
    for (QWidget* page : {fraGeneral, fraUnits}) {
        QSizePolicy policy = page->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        page->setSizePolicy(policy);
    }
    auto* pages = new QGridLayout;
    // Both pages sit in the same grid cell, one over the other; ShowTab makes exactly one of them
    // visible.
    pages->addWidget(fraGeneral, 0, 0);
    pages->addWidget(fraUnits, 0, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBox);
    buttons->addWidget(CancelBox);
    auto* all = new QVBoxLayout(this);
    all->addWidget(tabBox);
    all->addLayout(pages, 1);
    all->addLayout(buttons);
}

void frmTavoSettings::Form_Load() {
    fraGeneral->setVisible(true);
    fraUnits->setVisible(false);
    // The designed size, or more where this machine's fonts need it: nothing is cut off.
    const QSize designed(twipsToPx(kClientWidth), twipsToPx(kClientHeight));
    // setFixedSize keeps the user from resizing; minimumSizeHint only ever enlarges the designed
    // size.
    setFixedSize(designed.expandedTo(minimumSizeHint()));
    currentTab_ = 0;
    tabCount_ = 2;
    tabBox->setCurrent(currentTab_);
    DrawBoxButton(OKBox, QStringLiteral("OK"), 9, true);
    DrawBoxButton(CancelBox, QStringLiteral("Cancel"), 9, false);
    if (setIcon_) setIcon_(this);
    // The delay lists get their entries only here, so they stay empty until Form_Load has run;
    // entry 0 is shown until SetConfig picks a value.
    for (int k : {kVpDelay, TrigDelay, CalcDelay}) {
        QComboBox* box = list(k);
        for (std::string_view caption : choices()[static_cast<size_t>(k)].captions)
            box->addItem(qt(caption));
        box->setCurrentIndex(0);
    }
}

QComboBox* frmTavoSettings::list(int k) const {
    return k >= 0 && k < RecordSize ? lists_[static_cast<size_t>(k)] : nullptr;
}

QButtonGroup* frmTavoSettings::group(int k) const {
    return k >= 0 && k < RecordSize ? groups_[static_cast<size_t>(k)] : nullptr;
}

void frmTavoSettings::SetConfig(const clsTavoConfiguration* config) {
    if (config == nullptr) return;
    shown_ = config->bytes();
    for (int k = 0; k < RecordSize; ++k) {
        const int value = shown_[static_cast<size_t>(k)];
        if (QButtonGroup* g = group(k)) select(g, value);
        // A value with no entry in the list, such as 9 in a list of 6, selects nothing; GetConfig
        // then reads index -1 and writes back the byte from shown_ unchanged.
        if (QComboBox* box = list(k)) box->setCurrentIndex(value < box->count() ? value : -1);
    }
    const bool roentgen = config->DoseUnitEnabled();
    for (const Choice& c : RoentgenChoices)
        group(c.byte)->button(c.value)->setEnabled(roentgen);
}

void frmTavoSettings::GetConfig(clsTavoConfiguration* config) const {
    if (config == nullptr) return;
    for (int k = 0; k < RecordSize; ++k) {
        int value = -1;
        // A list overrides a group for the same byte; a byte with neither keeps value -1.
        if (QButtonGroup* g = group(k)) value = g->checkedId();
        if (QComboBox* box = list(k)) value = box->currentIndex();
        // checkedId is -1 when no option is checked and currentIndex is -1 with no entry, so in
        // both cases the byte shown by SetConfig is kept rather than cast from -1.
        config->field(k) = value >= 0 ? static_cast<uint8_t>(value) : shown_[static_cast<size_t>(k)];
    }
}

void frmTavoSettings::showModal() {
    // Only an OK pressed in this showing counts, and the keyboard starts at the top, on the tab
    // strip, not on the OK or the option that had it when the dialog was last put away.
    Ok = false;
    tabBox->setFocus(Qt::OtherFocusReason);
    exec();
}

void frmTavoSettings::ShowTab() {
    fraGeneral->setVisible(currentTab_ == 0);
    fraUnits->setVisible(currentTab_ == 1);
    tabBox->setCurrent(currentTab_);
}

// The strip only reports the tab pressed; storing it here and calling ShowTab is what moves the
// highlight and swaps the pages.
void frmTavoSettings::tabBox_MouseDown(int tab) {
    currentTab_ = tab;
    ShowTab();
}

void frmTavoSettings::OKBox_Click() {
    Ok = true;
    hide();
}

void frmTavoSettings::CancelBox_Click() {
    // Hiding a dialog that runs in exec ends that exec, so showModal returns with Ok false.
    Ok = false;
    hide();
}

// Escape and the title bar's close both come through reject in QDialog, so they count as Cancel
// and leave Ok false.
void frmTavoSettings::reject() {
    CancelBox_Click();
}
