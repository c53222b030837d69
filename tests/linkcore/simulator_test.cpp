// The simulated instrument itself, driven from the slave end of its pty as the program would.
#include "sim/bytes.h"
#include "sim/data_folder.h"
#include "sim/instrument.h"
#include "sim/on_com.h"
#include "sim/wait.h"

#include "link/core/commands.h"
#include "platform/quillon_binder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <vector>

using namespace TavoTRX;
using Bytes = std::vector<uint8_t>;

namespace {

using sim::cat;

Bytes answer(uint8_t cls, uint8_t code, const Bytes& data) {
    return wireBytes(makeFrame(cls, code, data));
}

class Simulator : public ::testing::Test {
  protected:
    void SetUp() override {
        instrument = sim::startOnCom(7, folder.dataFolder(), [](sim::Instrument::Options& o) {
            o.modeByte = 0x32;
            o.sensors = {0x0001FF00, 0x0204FF00};
            o.currentSensor = 0x0204FF00;
            o.config = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
        });
        fd = instrument->slaveFd();
    }

    // Sends a command as the program does and reads back exactly n bytes.
    Bytes exchange(const FrameBytes& command, size_t n) {
        EXPECT_TRUE(sim::writeBytes(fd, wireBytes(command)));
        return sim::readBytes(fd, n);
    }

    sim::TempDataFolder folder;
    std::unique_ptr<sim::Instrument> instrument;
    int fd = -1;
};

} // namespace

namespace {
std::string portsIni(const sim::TempDataFolder& folder) {
    std::ifstream in(folder.dataFolder() + "/ports.ini");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

TEST_F(Simulator, mapsItsComNumberToThePtyInPortsIniAndTakesItBackWhenItStops) {
    EXPECT_EQ(portsIni(folder), "[Ports]\nCOM7=" + instrument->slavePath() + "\n");
    // Other entries of the map are kept.
    sim::writePortsMapping(folder.dataFolder(), 3, "/dev/ttyUSB0");
    instrument->stop();
    EXPECT_EQ(portsIni(folder), "[Ports]\nCOM3=/dev/ttyUSB0\n");

    // An entry it replaced comes back; one that someone wrote meanwhile stays.
    sim::writePortsMapping(folder.dataFolder(), 7, "/dev/ttyACM0");
    instrument->start();
    EXPECT_EQ(portsIni(folder), "[Ports]\nCOM3=/dev/ttyUSB0\nCOM7=" + instrument->slavePath() + "\n");
    instrument->stop();
    EXPECT_EQ(portsIni(folder), "[Ports]\nCOM3=/dev/ttyUSB0\nCOM7=/dev/ttyACM0\n");
    instrument->start();
    sim::writePortsMapping(folder.dataFolder(), 7, "/dev/pts/99");
    instrument->stop();
    EXPECT_EQ(portsIni(folder), "[Ports]\nCOM3=/dev/ttyUSB0\nCOM7=/dev/pts/99\n");
}

TEST_F(Simulator, answersTheCommandSetWithAckAndAnswerAndKeepsItsState) {
    const Bytes ack = {ACK};
    struct Step {
        const char* what;
        FrameBytes command;
        Bytes reply;
    };
    const std::vector<Step> steps = {
        {"mode bits", FrameGetModeBits(), cat({ack, answer(0x10, 0xEB, {0x32})})},
        {"set mode bits", FrameSetModeBits(0x3B), cat({ack, answer(0x10, 0xAB, {1, 0})})},
        {"mode bits again", FrameGetModeBits(), cat({ack, answer(0x10, 0xEB, {0x3B})})},
        {"sensor list", FrameGetSensorList(),
         cat({ack, answer(0x10, 0xED, {0x00, 0x01, 0xFF, 0x00, 0x02, 0x04, 0xFF, 0x00})})},
        {"current sensor", FrameGetSensor(), cat({ack, answer(0x11, 0xED, {0x02, 0x04, 0xFF, 0x00})})},
        {"select sensor", FrameSelectSensor(0x0001FF00), cat({ack, answer(0x11, 0xAD, {1, 0})})},
        {"current sensor again", FrameGetSensor(), cat({ack, answer(0x11, 0xED, {0x00, 0x01, 0xFF, 0x00})})},
        {"configuration", FrameGetConfig(),
         cat({ack, answer(0x10, 0xEA, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13})})},
        {"dose unit", FrameGetDoseUnit(), cat({ack, answer(0x10, 0xEC, {0, 0, 0, 0, 1})})},
        {"write configuration", FrameSetConfig({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 7}),
         cat({ack, answer(0x10, 0xAA, {1, 0})})},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(exchange(s.command, s.reply.size()), s.reply) << s.what;
        ASSERT_TRUE(sim::writeBytes(fd, {ACK})); // the program acknowledges each answer
    }
    EXPECT_EQ(instrument->modeByte(), 0x3B);
    EXPECT_EQ(instrument->currentSensor(), 0x0001FF00);
    EXPECT_EQ(instrument->config(), (ConfigBytes{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 7}));

    ASSERT_TRUE(instrument->waitForReplies(steps.size(), std::chrono::seconds(5)));
    const auto commands = instrument->commands();
    ASSERT_EQ(commands.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(commands[i], steps[i].command) << steps[i].what;
    EXPECT_EQ(instrument->replies().front().what, "answer 10 EB");
    EXPECT_EQ(instrument->replies().front().byte, ACK);

    // Every byte is logged with a steady time stamp, in order.
    const auto received = instrument->received();
    EXPECT_EQ(received.front().byte, STX);
    for (size_t i = 1; i < received.size(); ++i)
        EXPECT_LE(received[i - 1].at, received[i].at);
}

TEST_F(Simulator, faultsReplaceTheAnswerAsAsked) {
    const Bytes ack = {ACK};
    const Bytes mode = answer(0x10, 0xEB, {0x32});
    const Bytes config = answer(0x10, 0xEA, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    Bytes damaged = mode;
    ++damaged.back();
    struct Case {
        sim::Fault fault;
        Bytes reply;
    };
    const std::vector<Case> cases = {
        {sim::Fault::Nak, {NAK}},
        {sim::Fault::AckOnly, ack},
        {sim::Fault::ForeignAnswer, cat({ack, config, mode})},
        {sim::Fault::ForeignOnly, cat({ack, config})},
        {sim::Fault::WrongClass, cat({ack, answer(0x11, 0xEB, {0x32})})},
        {sim::Fault::DamagedAnswer, cat({ack, damaged})},
        {sim::Fault::TruncatedAnswer, cat({ack, {STX, 0x04, 0x07}})},
        {sim::Fault::Refused, cat({ack, answer(0x10, 0xEB, {0x00})})},
        {sim::Fault::EventFirst,
         cat({ack, answer(0x11, 0x21, sim::Instrument::liveValueData({0, 1, 0, 0, 0, 0, 0.001f})), mode})},
    };
    for (const Case& c : cases) {
        instrument->setFault(c.fault, 1, 0x10, 0x6B);
        // A second command behind it shows that nothing more came for the first.
        const Bytes tail = cat({ack, answer(0x11, 0xED, {0x02, 0x04, 0xFF, 0x00})});
        ASSERT_TRUE(sim::writeBytes(fd, wireBytes(FrameGetModeBits())));
        EXPECT_EQ(sim::readBytes(fd, c.reply.size()), c.reply) << static_cast<int>(c.fault);
        EXPECT_EQ(exchange(FrameGetSensor(), tail.size()), tail) << static_cast<int>(c.fault);
    }

    // Silence: not even an ACK; the next command is answered as usual.
    instrument->setFault(sim::Fault::Silence);
    ASSERT_TRUE(sim::writeBytes(fd, wireBytes(FrameGetModeBits())));
    EXPECT_EQ(exchange(FrameGetModeBits(), 1 + mode.size()), cat({ack, mode}));

    // A rule for every time stays until cleared; a rule for one code leaves the others alone.
    instrument->setFault(sim::Fault::Nak, -1, 0x11, 0x2D);
    EXPECT_EQ(exchange(FrameSelectSensor(0x0001FF00), 1), Bytes{NAK});
    EXPECT_EQ(exchange(FrameSelectSensor(0x0001FF00), 1), Bytes{NAK});
    EXPECT_EQ(exchange(FrameGetModeBits(), 1 + mode.size()), cat({ack, mode}));
    EXPECT_EQ(instrument->currentSensor(), 0x0204FF00); // a refused command changes nothing
    instrument->clearFaults();
    EXPECT_EQ(exchange(FrameSelectSensor(0x0001FF00), 1)[0], ACK);
}

TEST_F(Simulator, damagedOrUnfinishedFramesFromTheProgramGetNak) {
    Bytes bad = wireBytes(FrameGetConfig());
    ++bad.back();
    ASSERT_TRUE(sim::writeBytes(fd, bad));
    EXPECT_EQ(sim::readBytes(fd, 1), Bytes{NAK});
    // A frame that stops after its ADDR byte is given up after a while.
    ASSERT_TRUE(sim::writeBytes(fd, {STX, 0x03, 0x07}));
    EXPECT_EQ(sim::readBytes(fd, 1), Bytes{NAK});
    EXPECT_EQ(instrument->badFrames(), 2);
    EXPECT_TRUE(instrument->commands().empty());
}

TEST_F(Simulator, sendsARecordInChunksThatReadsBackByteForByteAndRepeatsItAfterNak) {
    std::string record = "<Tavo version=\"6.0\">";
    for (int i = 0; i < 200; ++i)
        record += "<Value type=\"" + std::to_string(i) + "\">\xB5Gy\r\n</Value>";
    record += "</Tavo>\r\n";
    instrument->sendRecord(record, 512, std::chrono::milliseconds(5));
    const Bytes got = sim::readBytes(fd, record.size());
    EXPECT_EQ(std::string(got.begin(), got.end()), record);

    // NAK: the instrument sends it again (once, as set up); a second NAK is not followed.
    ASSERT_TRUE(sim::writeBytes(fd, {NAK}));
    const Bytes again = sim::readBytes(fd, record.size());
    EXPECT_EQ(std::string(again.begin(), again.end()), record);
    ASSERT_TRUE(sim::writeBytes(fd, {NAK}));
    instrument->sendDelayEnd();
    EXPECT_EQ(sim::readBytes(fd, 6), answer(0x11, 0x23, {}));
    ASSERT_TRUE(sim::writeBytes(fd, {ACK}));
    ASSERT_TRUE(instrument->waitForReplies(3, std::chrono::seconds(5)));
    const auto replies = instrument->replies();
    EXPECT_EQ(replies[0].what, "record");
    EXPECT_EQ(replies[1].what, "record");
    EXPECT_EQ(replies[2].what, "event 11 23");
    EXPECT_EQ(replies[2].byte, ACK);
}

TEST_F(Simulator, sendsRecordFilesAndEventFrames) {
    const std::string path = folder.appData() + "/record_small.txt";
    std::ofstream(path, std::ios::binary) << "<Tavo a=\"1\"></Tavo>";
    instrument->sendRecordFile(path);
    instrument->sendModeEvent(evt::ModeChange, 0xFF);
    instrument->sendSensorEvent(-1);
    instrument->sendLiveValue({4, 4, 1, 2, 1.5f, -2.25f, 1e-3f});
    ASSERT_TRUE(instrument->waitUntilSent(std::chrono::seconds(5)));
    const Bytes live =
        answer(0x11, 0x21,
               {4, 4, 0, 1, 2, 0, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x10, 0xC0, 0x6F, 0x12, 0x83, 0x3A});
    const Bytes expected = cat(
        {Bytes{'<', 'T', 'a', 'v', 'o', ' ', 'a', '=', '"', '1', '"', '>', '<', '/', 'T', 'a', 'v', 'o', '>'},
         answer(0x10, 0x2D, {0xFF}), answer(0x11, 0x2D, {0xFF, 0xFF, 0xFF, 0xFF}), live});
    EXPECT_EQ(sim::readBytes(fd, expected.size()), expected);

    // The readings are IEEE singles, least significant byte first, where the program reads them.
    const FrameBytes frame =
        makeFrame(0x11, 0x21, sim::Instrument::liveValueData({4, 4, 1, 2, 1.5f, -2.25f, 1e-3f}));
    EXPECT_EQ(quillon::auxGetFloat32(frame.values().data(), 10), 1.5f);   // element 11
    EXPECT_EQ(quillon::auxGetFloat32(frame.values().data(), 14), -2.25f); // element 15
    EXPECT_EQ(quillon::auxGetFloat32(frame.values().data(), 18), 1e-3f);  // element 19
}

TEST_F(Simulator, pairsEachAnswerWithWhatItAnswersALightRecordExpectingNone) {
    const std::string light = "<Tavo TavoFirmwareVersion=\"6.10\" Sensor=\"Light\"></Tavo>";
    const std::string rf = "<Tavo TavoFirmwareVersion=\"6.10\" Sensor=\"R/F high\"></Tavo>";
    EXPECT_TRUE(sim::Instrument::isLightRecord(light));
    EXPECT_FALSE(sim::Instrument::isLightRecord(rf));
    EXPECT_FALSE(sim::Instrument::isLightRecord("<Value Sensor=\"Light\"/>"));

    instrument->sendRecord(light);
    instrument->sendRecord(rf);
    instrument->sendDelayEnd();
    const size_t total = light.size() + rf.size() + 6;
    ASSERT_EQ(sim::readBytes(fd, total).size(), total);
    // The program answers nothing to the light record: the NAK belongs to the R/F one.
    ASSERT_TRUE(sim::writeBytes(fd, {NAK, ACK}));
    ASSERT_TRUE(instrument->waitForReplies(2, std::chrono::seconds(5)));
    const auto replies = instrument->replies();
    EXPECT_EQ(replies[0].what, "record");
    EXPECT_EQ(replies[0].label, "record 1");
    EXPECT_EQ(replies[0].byte, NAK);
    EXPECT_EQ(replies[1].what, "event 11 23");
}

TEST_F(Simulator, aRecordSentWhileTheProgramHasThePortClosedExpectsNoAnswer) {
    // The program holds the port in exclusive mode while it is open, and answers.
    const auto answeredEvent = [&](size_t n) {
        instrument->sendDelayEnd();
        EXPECT_EQ(sim::readBytes(fd, 6), answer(0x11, 0x23, {}));
        EXPECT_TRUE(sim::writeBytes(fd, {ACK}));
        EXPECT_TRUE(instrument->waitForReplies(n, std::chrono::seconds(5)));
    };
    ASSERT_EQ(ioctl(fd, TIOCEXCL), 0);
    answeredEvent(1);
    // Closed: a record sent now is thrown away when the program opens the port again.
    ASSERT_EQ(ioctl(fd, TIOCNXCL), 0);
    const std::string rec = "<Tavo Sensor=\"R/F high\"></Tavo>";
    instrument->sendRecord(rec);
    ASSERT_TRUE(instrument->waitUntilSent(std::chrono::seconds(5)));
    ASSERT_EQ(sim::readBytes(fd, rec.size()).size(), rec.size());

    // Opened again: the next answer belongs to what comes now, not to that record.
    ASSERT_EQ(ioctl(fd, TIOCEXCL), 0);
    answeredEvent(2);
    ASSERT_EQ(instrument->replies().size(), 2u);
    EXPECT_EQ(instrument->replies()[1].what, "event 11 23");
    ASSERT_EQ(ioctl(fd, TIOCNXCL), 0);
}

TEST_F(Simulator, sendsARecordAGivenTimeAfterTheAnswerToWhatCameBefore) {
    const std::string rec = "<Tavo Sensor=\"R/F high\"></Tavo>";
    instrument->sendRecord(rec);
    instrument->sendRecordAfterAnswer(rec, std::chrono::milliseconds(40));
    ASSERT_EQ(sim::readBytes(fd, rec.size()).size(), rec.size());
    // Nothing more until the first is answered.
    EXPECT_TRUE(sim::readBytes(fd, 1, std::chrono::milliseconds(150)).empty());
    // Taken before the write: the simulator may read the answer before this thread runs on.
    const auto answered = sim::Clock::now();
    ASSERT_TRUE(sim::writeBytes(fd, {ACK}));
    ASSERT_EQ(sim::readBytes(fd, rec.size()).size(), rec.size());
    EXPECT_GE(sim::Clock::now() - answered, std::chrono::milliseconds(40));
}
