// The status window on the link engine, against the simulated instrument on a pseudo-terminal:
// the handshake's result in the window, the bytes a choice puts on the line, live readings.
#include "link/status_instance.h"
#include "link/status_window.h"
#include "linkcore/engine_harness.h"
#include "platform/qt/trans_pic_box.h"
#include "qt_app.h"
#include "status_fakes.h"

#include <QComboBox>
#include <QDir>
#include <cmath>
#include <limits>

using namespace enginetest;
using namespace TavoTRX;

namespace {

// The main window's part: the link's calls for the status window go to the one instance, and
// the status refresh hands it the link's started and receiving flags.
class StatusObserver : public Recorder {
  public:
    StatusWindowInstance* status = nullptr;

    void refreshStatus() override {
        Recorder::refreshStatus();
        status->RefreshStatus(!engine->linkStopped(), engine->receiving(), 0);
    }
    void CtrlEnabled() override { status->CtrlEnabled(); }
    void SelectSensorInit(const SensorIdList& dsfs, int32_t Selected, int32_t EdVariant) override {
        Recorder::SelectSensorInit(dsfs, Selected, EdVariant);
        status->SelectSensorInit(dsfs, Selected, EdVariant);
    }
    void ChangeTavoModeBits(int32_t mode) override {
        Recorder::ChangeTavoModeBits(mode);
        status->ChangeTavoModeBits(mode);
    }
    void SelectSensorId(int32_t id) override { status->SelectSensorId(id); }
    void RateValue(const std::string& value) override {
        Recorder::RateValue(value);
        status->RateValue(value);
    }
    void timeDelay_Stop() override { status->timeDelay_Stop(); }
};

// The window's choices as the program sends them: each a sequence of the link, in its turn.
class EngineCommands : public StatusCommands {
  public:
    explicit EngineCommands(LinkEngine& engine) : engine_(engine) {}
    void SelectSensor(int32_t dsf, std::function<void()> sent = {}) override {
        run([](LinkEngine::Task<> step, std::function<void()> then) -> LinkEngine::Task<> {
            co_await std::move(step);
            if (then) then();
        }(engine_.SelectSensor(dsf), std::move(sent)));
    }
    void SelectTavoMode(int32_t mode) override { run(engine_.SelectTavoMode(mode)); }

  private:
    void run(LinkEngine::Task<> t) {
        running_.push_back(std::move(t));
        running_.back().start();
    }
    LinkEngine& engine_;
    std::vector<LinkEngine::Task<>> running_;
};

void choose(QComboBox* c, int index) {
    c->setCurrentIndex(index);
    emit c->activated(index);
}

class StatusOnSim : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string why = sim::quillonMissing(); !why.empty()) GTEST_SKIP() << why;
        instrument = sim::startOnCom(7, folder.dataFolder(), [](sim::Instrument::Options& o) {
            o.modeByte = 0x32; // RAD base unit
            o.sensors = {0x0001FF00, 0x0002FF00, 0x0204FF00};
            o.currentSensor = 0x0002FF00;
        });
        ctx.COM = 7;
        ctx.prompt = &prompt;
        engine = std::make_unique<LinkEngine>(ctx, loop, obs, quillonSio(), &err);
        commands = std::make_unique<EngineCommands>(*engine);
        status = std::make_unique<StatusWindowInstance>(host, *commands);
        loop.engine = engine.get();
        // The window's own timers run whenever the link pumps, as in the program's event loop.
        loop.onTurn = [](int) { QCoreApplication::processEvents(); };
        obs.engine = engine.get();
        obs.status = status.get();
    }
    void TearDown() override {
        if (engine && !engine->linkStopped()) loop.run(engine->startOrStop(false));
    }

    // Starts the link; the handshake fills the window. Waits until the window's block after
    // the program's own sensor selection has passed.
    void start() {
        loop.run(engine->boxStartStop_Click());
        ASSERT_FALSE(engine->linkStopped());
        ASSERT_NE(status->loaded(), nullptr);
        ASSERT_TRUE(loop.runUntil([&] { return status->loaded()->sensorChoiceReady(); }));
        instrument->clearReceived();
    }

    // Pumps until the line carries n bytes from the program.
    bool lineHas(size_t n) {
        return loop.runUntil([&] { return instrument->receivedBytes().size() >= n; });
    }

    linktest::QtAppGuard app;
    sim::TempDataFolder folder;
    std::unique_ptr<sim::Instrument> instrument;
    ScriptedPrompt prompt;
    ProgramContext ctx;
    LastError err;
    TestLoop loop;
    StatusObserver obs;
    linktest::FakeHost host;
    std::unique_ptr<LinkEngine> engine;
    std::unique_ptr<EngineCommands> commands;
    std::unique_ptr<StatusWindowInstance> status;
};

const Bytes kAck = {ACK};

} // namespace

TEST_F(StatusOnSim, theHandshakeFillsTheWindow) {
    start();
    frmStatus& w = *status->loaded();
    EXPECT_FALSE(w.isVisible()); // made hidden; only the View menu shows it
    ASSERT_EQ(w.cbxSelectSensor->count(), 4);
    EXPECT_EQ(w.cbxSelectSensor->itemText(1), "RAD");
    EXPECT_EQ(w.cbxSelectSensor->itemText(3), "Illuminance");
    EXPECT_EQ(w.cbxSelectSensor->currentIndex(), 2);
    EXPECT_EQ(w.cbxWaveFormLenght->currentIndex(), 1); // 0x3B: bits 1-2 = 1
    EXPECT_EQ(w.modeBits(), 0x3B);
    EXPECT_TRUE(w.cbxSelectSensor->isEnabled());
    EXPECT_TRUE(w.cbxWaveFormLenght->isEnabled());
    EXPECT_TRUE(w.shownLink());
}

TEST_F(StatusOnSim, choosingASensorAndAWaveformLengthPutsExactlyTheirFramesOnTheLine) {
    start();
    frmStatus& w = *status->loaded();

    choose(w.cbxSelectSensor, 1);
    Bytes expected = cat({wire(FrameSelectSensor(0x0001FF00)), kAck});
    ASSERT_TRUE(lineHas(expected.size()));
    EXPECT_EQ(instrument->receivedBytes(), expected);
    EXPECT_EQ(instrument->currentSensor(), 0x0001FF00);
    EXPECT_EQ(engine->TavoSelectedSensor, 0x0001FF00);
    // The busy phase begins when the selection's exchange has ended, which can be a step after
    // the program's ACK of the answer is on the line.
    EXPECT_TRUE(loop.runUntil([&] { return w.shownBusy(); }));

    // " 640 ms waveform" keeps bits 0 and 3 of 0x3B and drops the variant: 0x0D, then the
    // selected sensor again.
    instrument->clearReceived();
    choose(w.cbxWaveFormLenght, 2);
    expected = cat({wire(FrameSetModeBits(0x0D)), kAck, wire(FrameSelectSensor(0x0001FF00)), kAck});
    ASSERT_TRUE(lineHas(expected.size()));
    EXPECT_EQ(instrument->receivedBytes(), expected);
    EXPECT_EQ(instrument->modeByte(), 0x0D);
    EXPECT_EQ(engine->TavoModeBits, 0x0D);

    // Nothing more follows.
    loop.runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(instrument->receivedBytes(), expected);
}

TEST_F(StatusOnSim, theInstrumentsSensorEventSelectsTheEntryAndBlocksTheUsersChoiceBriefly) {
    start();
    frmStatus& w = *status->loaded();
    const size_t replies = instrument->replies().size();
    instrument->sendSensorEvent(0x0204FF00);
    ASSERT_TRUE(loop.runUntil([&] { return instrument->replies().size() > replies; }));
    EXPECT_EQ(w.cbxSelectSensor->currentIndex(), 3);
    EXPECT_FALSE(w.sensorChoiceReady());
    EXPECT_EQ(instrument->receivedBytes(), kAck); // the event's acknowledgement only
    // A user's sensor choice right after is not sent.
    instrument->clearReceived();
    choose(w.cbxSelectSensor, 1);
    loop.runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(instrument->receivedBytes().empty());
}

TEST_F(StatusOnSim, aLiveReadingThatIsNoFiniteNumberShowsADashAndTheWindowShowsReadingsOnlyWhenVisible) {
    start();
    frmStatus& w = *status->loaded();

    // Hidden: acknowledged, nothing shown.
    instrument->sendLiveValue({0, 1, 0, 2, 0, 0, 0.001f});
    ASSERT_TRUE(loop.runUntil([&] { return obs.rates.size() == 1; }));
    EXPECT_EQ(w.rateText(), "");

    w.show();
    struct Case {
        sim::LiveValue v;
        QString shown;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {{0, 1, 0, 2, 0, 0, 0.001f}, QStringLiteral("3.600 Gy/h")},
        {{0, 1, 0, 2, 0, 0, nan}, QStringLiteral(" - ")},
        {{1, 1, 0, 0, 0, 0, 0.5f}, QStringLiteral("500.0 µA")},
        {{1, 1, 0, 0, 0, 0, inf}, QStringLiteral(" - ")},
        {{2, 4, 1, 0, 0, 150.0f, 0}, QStringLiteral("13.94 fc")},
        {{2, 4, 1, 0, 0, -inf, 0}, QStringLiteral(" - ")},
    };
    size_t n = obs.rates.size();
    for (const Case& c : cases) {
        instrument->sendLiveValue(c.v);
        ASSERT_TRUE(loop.runUntil([&] { return obs.rates.size() == n + 1; }));
        ++n;
        EXPECT_EQ(w.rateText(), c.shown) << obs.rates.back();
    }
}

TEST_F(StatusOnSim, screenshotDuringALiveReading) {
    host.receive(false);
    start();
    frmStatus& w = *status->loaded();
    w.show();
    w.RefreshStatus(true, false, 0);
    instrument->sendLiveValue({0, 1, 0, 2, 0, 0, 0.00123f});
    ASSERT_TRUE(loop.runUntil([&] { return w.rateText() == "4.428 Gy/h"; }));

    const QImage shot = w.grab().toImage();
    ASSERT_EQ(shot.width(), w.width());
    // The good dot shows on the dark background.
    const QPoint dot = w.imgStatus[0]->geometry().center();
    EXPECT_GT(qGreen(shot.pixel(dot)), 150);
    EXPECT_LT(qRed(shot.pixel(dot)), 50);
    EXPECT_EQ(QColor(shot.pixel(2, 2)), QColor(60, 60, 60));

    const QString folder = qEnvironmentVariableIsEmpty("MIRELON_SCREENSHOT_DIR")
                               ? QDir::tempPath()
                               : qEnvironmentVariable("MIRELON_SCREENSHOT_DIR");
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/status-window.png")));
}
