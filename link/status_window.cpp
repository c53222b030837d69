#include "link/status_window.h"

#include "link/core/sensors.h"
#include "link/status_pictures.h"
#include "link/status_services.h"
#include "model/data.h"
#include "model/exposure.h"
#include "platform/qt/program_fonts.h"
#include "platform/qt/qt_prompt.h"
#include "platform/qt/skin_label.h"
#include "platform/qt/top_most.h"
#include "platform/qt/trans_pic_box.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QStyleOptionComboBox>

using namespace statuswindow;

frmStatus::frmStatus(StatusHost& host, StatusCommands& commands, QWidget* parent)
    : QWidget(parent, Qt::Window), host_(host), commands_(commands) {
    setObjectName(QStringLiteral("frmStatus"));
    setWindowTitle(QStringLiteral("Instrument Status"));
    createControls();
    Form_Load();
}

frmStatus::~frmStatus() = default;

void frmStatus::createControls() {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(60, 60, 60));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    const auto picture = [this](const QImage& img) {
        auto* box = new TransPicBox(this);
        box->MaskColor(PictureMask);
        box->Picture(img);
        return box;
    };

    imglistAnimation = stripPictures();
    timgAnimation = picture(imglistAnimation.front());
    placeTwips(timgAnimation, 240, 285, 675, 165);
    for (int i = 0; i < 2; ++i) {
        imgStatus[i] = picture(dotPicture(i == 1));
        placeTwips(imgStatus[i], 1200, 240, 240, 240);
        imgUndo[i] = picture(arrowPicture(false, i == 0));
        placeTwips(imgUndo[i], 1800, 240, 240, 240);
        imgRedo[i] = picture(arrowPicture(true, i == 0));
        placeTwips(imgRedo[i], 2160, 240, 240, 240);
        connect(imgUndo[i], &TransPicBox::PictureClick, this, [this, i] { imgUndo_PictureClick(i); });
        connect(imgRedo[i], &TransPicBox::PictureClick, this, [this, i] { imgRedo_PictureClick(i); });
        // Until the first refresh the arrows show that nothing can be undone or redone.
        imgUndo[i]->setVisible(i == 1);
        imgRedo[i]->setVisible(i == 1);
    }

    SCLabel1 = new QLabel(this);
    SCLabel1->setObjectName(QStringLiteral("SCLabel1"));
    placeTwips(SCLabel1, 2520, 120, 1935, 375);
    SCLabel1->setFont(platform::sansFont(12, true));
    SCLabel1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    cbxSelectSensor = new QComboBox(this);
    cbxSelectSensor->setObjectName(QStringLiteral("cbxSelectSensor"));
    cbxWaveFormLenght = new QComboBox(this);
    cbxWaveFormLenght->setObjectName(QStringLiteral("cbxWaveFormLenght"));
    // The selectors' font: Arial 8 pt (its metric twin), a point smaller where this style's
    // frame and drop-down arrow leave less room than the old selectors had, so that the longest
    // waveform length (and with it every sensor name) fits.
    QFont small = platform::sansFont(8);
    for (;;) {
        cbxSelectSensor->setFont(small);
        cbxWaveFormLenght->setFont(small);
        const int comboHeight = cbxSelectSensor->sizeHint().height();
        cbxSelectSensor->setGeometry(twipsToPx(120), twipsToPx(600), twipsToPx(2415), comboHeight);
        cbxWaveFormLenght->setGeometry(twipsToPx(2640), twipsToPx(600), twipsToPx(1695), comboHeight);
        QStyleOptionComboBox opt;
        opt.initFrom(cbxWaveFormLenght);
        const int room =
            style()
                ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, cbxWaveFormLenght)
                .width();
        if (small.pointSize() <= 6 ||
            QFontMetrics(small).horizontalAdvance(QString::fromLatin1(WaveformTexts[3])) <= room)
            break;
        small.setPointSize(small.pointSize() - 1);
    }
    // Only a choice the user made in a selector is sent (activated is not raised when the
    // program changes the selection), whichever control has the focus meanwhile.
    connect(cbxSelectSensor, &QComboBox::activated, this, &frmStatus::cbxSelectSensor_Click);
    connect(cbxWaveFormLenght, &QComboBox::activated, this, &frmStatus::cbxWaveFormLenght_Click);

    timeDelay.setSingleShot(true);
    connect(&timeDelay, &QTimer::timeout, this, [this] {
        timeDelay.stop();
        RefreshStatusTimed(pendingLink_, pendingBusy_);
    });
    connect(&timeAnimate, &QTimer::timeout, this, [this] {
        const int32_t picture = StripPicture(animationFrame_, static_cast<int32_t>(imglistAnimation.size()));
        showPicture(picture);
        animationFrame_ = picture + 1;
    });
    timeDelayUI.setSingleShot(true);
    connect(&timeDelayUI, &QTimer::timeout, this, [this] { sensorChoiceReady_ = true; });

    // The window is 4515 x 1350 twips outside; inside it holds both rows and a small margin.
    setFixedSize(twipsToPx(4515), cbxSelectSensor->geometry().bottom() + twipsToPx(120));
}

void frmStatus::Form_Load() {
    bool top = true;
    SetTopMost(this, top);
    showDot(Dot::None);
    sensorChoiceReady_ = true;
    host_.SetIcon(this);
    cbxWaveFormLenght->clear();
    cbxSelectSensor->setEnabled(false);
    cbxWaveFormLenght->setEnabled(false);
    waveformAllowed_ = false;
}

void frmStatus::closeEvent(QCloseEvent* e) {
    e->accept();
    host_.statusWindowClosed();
}

// --- link and busy state ---

void frmStatus::RefreshStatus(bool ComR, bool RxR, int32_t delay) {
    const RefreshPlan plan = PlanRefresh(ComR, RxR, delay, shownLink_, shownBusy_);
    if (plan.hideDots) showDot(Dot::None);
    if (plan.delay > 0) {
        pendingLink_ = ComR;
        pendingBusy_ = RxR;
        // The status refresh repeats this every poll tick; restarting the countdown each time
        // would keep the window busy for as long as the link runs.
        startDelay(plan.delay, false);
    } else {
        timeDelay.stop();
        RefreshStatusTimed(ComR, RxR);
    }
}

void frmStatus::RefreshStatusTimed(bool ComR, bool RxR) {
    shownLink_ = ComR;
    shownBusy_ = RxR;
    UpdateStatus();
}

void frmStatus::timeDelay_Stop() {
    RefreshStatusTimed(pendingLink_, false);
    timeDelay.stop();
}

void frmStatus::StartAnimate(int32_t timeout) {
    shownBusy_ = true;
    startDelay(timeout, true);
    SetAnimation(true);
}

void frmStatus::startDelay(int32_t ms, bool restart) {
    if (timeDelay.isActive() && !restart) return;
    timeDelay.start(ms);
}

void frmStatus::ResetFrm() {
    LastExpCount = host_.gData().ExpCount();
    showDot(Dot::None);
    UpdateStatus();
}

void frmStatus::UpdateStatus() {
    SetAnimation(StripRuns(shownLink_, shownBusy_));
    const clsData& log = host_.gData();
    const int32_t n = log.ExpCount();
    const bool newestError = n > LastExpCount && n >= 1 && log.Exposure(n)->error();
    const Marks m = MarksAfterRefresh(shownDot(), n, LastExpCount, newestError, log.CanUndo(), log.CanRedo());
    showDot(m.dot);
    LastExpCount = n;
    imgUndo[0]->setVisible(m.undoWhite);
    imgUndo[1]->setVisible(!m.undoWhite);
    imgRedo[0]->setVisible(m.redoWhite);
    imgRedo[1]->setVisible(!m.redoWhite);
}

void frmStatus::showDot(Dot dot) {
    imgStatus[0]->setVisible(dot == Dot::Good);
    imgStatus[1]->setVisible(dot == Dot::Error);
}

Dot frmStatus::shownDot() const {
    if (!imgStatus[0]->isHidden()) return Dot::Good;
    if (!imgStatus[1]->isHidden()) return Dot::Error;
    return Dot::None;
}

void frmStatus::SetAnimation(bool on) {
    if (on) {
        if (timeAnimate.isActive()) return;
        animationFrame_ = 1;
        timeAnimate.start(AnimateMs);
    } else {
        timeAnimate.stop();
        showPicture(1);
    }
}

void frmStatus::showPicture(int32_t picture) {
    shownPicture_ = picture;
    timgAnimation->Picture(imglistAnimation[static_cast<size_t>(picture - 1)]);
}

// --- sensor selector ---

void frmStatus::SelectSensorInit(const SensorIdList& dsfs, int32_t Selected, int32_t EdVariant) {
    cbxSelectSensor->clear();
    const auto entries = BuildSensorEntries(dsfs, EdVariant);
    if (!entries) {
        cbxSelectSensor->setEnabled(false);
        return;
    }
    ids_ = entries->ids;
    sensorCount_ = entries->sensorCount;
    for (const std::string& text : entries->texts)
        cbxSelectSensor->addItem(platform::toQt(text));
    // Qt selects the first entry ("none") by itself: that is no sensor the instrument reported,
    // and a waveform choice would send it. Only the current sensor's entry is selected.
    cbxSelectSensor->setCurrentIndex(-1);
    SelectSensorId(Selected);
    waveformAllowed_ = WaveformLengthsAllowed(Selected);
    if (waveformAllowed_)
        FillWaveformLengths();
    else
        cbxWaveFormLenght->clear();
}

void frmStatus::SelectSensorId(int32_t id) {
    sensorChoiceReady_ = false;
    timeDelayUI.start(SensorChoiceBlockMs);
    const int32_t p =
        PositionOfSensor(ids_, sensorCount_, cbxSelectSensor->count(), id, cbxSelectSensor->currentIndex());
    cbxSelectSensor->setCurrentIndex(p);
}

void frmStatus::FillWaveformLengths() {
    cbxWaveFormLenght->clear();
    for (const char* text : WaveformTexts)
        cbxWaveFormLenght->addItem(QString::fromLatin1(text));
    cbxWaveFormLenght->setCurrentIndex(0);
}

void frmStatus::CtrlEnabled() {
    cbxSelectSensor->clear();
    cbxSelectSensor->setEnabled(false);
    cbxWaveFormLenght->setEnabled(false);
}

void frmStatus::ModeComEnabled(bool value) {
    cbxSelectSensor->setEnabled(value);
    cbxWaveFormLenght->setEnabled(value && waveformAllowed_);
}

void frmStatus::ChangeTavoModeBits(int32_t mode) {
    modeBits_ = mode;
    const int32_t p = WaveformPosition(mode);
    if (cbxWaveFormLenght->count() > p) cbxWaveFormLenght->setCurrentIndex(p);
    ModeComEnabled(SelectorsEnabled(mode));
}

void frmStatus::RateValue(const std::string& value) {
    SCLabel1->setText(platform::toQt(value));
}

QString frmStatus::rateText() const {
    return SCLabel1->text();
}

// --- the user's choices ---

ChoiceState frmStatus::choiceState() const {
    ChoiceState s;
    s.ids = ids_;
    s.sensorCount = sensorCount_;
    s.sensorPosition = cbxSelectSensor->currentIndex();
    s.choiceReady = sensorChoiceReady_;
    s.modeBits = modeBits_;
    return s;
}

void frmStatus::SendSensorSelection() {
    const ChoiceState s = choiceState();
    const auto commands = SensorChoiceCommands(s);
    if (commands.empty()) return;
    // The busy phase starts once the selection has gone to the instrument.
    std::function<void()> sent;
    if (SensorChoiceStartsBusy(s.sensorPosition))
        sent = [self = QPointer<frmStatus>(this)] {
            if (self) self->StartAnimate(BusyPhaseMs);
        };
    commands_.SelectSensor(commands.front().value, std::move(sent));
}

void frmStatus::cbxSelectSensor_Click(int) {
    SendSensorSelection();
}

void frmStatus::cbxWaveFormLenght_Click(int index) {
    // The waveform length goes out first, then the sensor again.
    modeBits_ = WaveformModeBits(index, modeBits_);
    commands_.SelectTavoMode(modeBits_);
    SendSensorSelection();
}

// --- undo and redo ---

void frmStatus::imgUndo_PictureClick(int index) {
    if (index != 0) return;
    // The exposure on top when the arrow was clicked: by the command's turn a record may be.
    const clsData::ExpRef meant = host_.gData().UndoTarget();
    host_.command(host_.undoRedoKey("undo", meant), [self = QPointer<frmStatus>(this), meant] {
        if (!self) return; // closed meanwhile
        try {
            self->host_.UndoExp(meant);
        } catch (...) {
            // The spreadsheet refused the undo; the log is as it was, and the window shows it so.
        }
        self->UpdateStatus();
        self->host_.Update_Data();
    });
}

void frmStatus::imgRedo_PictureClick(int index) {
    if (index != 0) return;
    const clsData::ExpRef meant = host_.gData().RedoTarget();
    host_.command(host_.undoRedoKey("redo", meant), [self = QPointer<frmStatus>(this), meant] {
        if (!self) return; // closed meanwhile
        clsData& log = self->host_.gData();
        const int32_t before = log.ExpCount();
        try {
            self->host_.RedoExp(meant);
        } catch (...) {
            // The spreadsheet refused the redo; the log is as it was.
        }
        // The exposure that came back is not new: the dots stay as they were.
        self->LastExpCount += log.ExpCount() - before;
        self->UpdateStatus();
        self->host_.Update_Data();
    });
}
