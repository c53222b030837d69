// quillon's Sio functions on a real pseudo-terminal pair: the test holds the master (the far
// end of the line) and points a COM number at the slave through ports.ini in a temporary data
// folder.
#include "helper/sio.h"
#include "sim/data_folder.h"
#include "sim/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Returns the library's last error text. The buffer is filled with spaces first, so the string
// ends only where SioWinError put its terminator.
std::string winError() {
    char buf[120];
    std::memset(buf, ' ', sizeof buf);
    SioWinError(buf, sizeof buf);
    return buf;
}

// Each test gets a fresh pseudo-terminal pair, with COM 40 mapped to its slave in a temporary
// ports.ini.
class SioPty : public ::testing::Test {
  protected:
    static constexpr int kCom = 40;
    // The Sio calls take a zero-based index, so COM 40 is index 39; failedOpensTellWhy shows the
    // same with index 199 naming COM200.
    static constexpr int kPort = kCom - 1;

    void SetUp() override {
        // The master is nonblocking. grantpt and unlockpt must succeed before the slave can be
        // opened.
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        slavePath_ = ptsname(master_);
        // Opened before quillon's exclusive open, so the test can look at the line settings.
        slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(slave_, 0);
        writeMap({{kCom, slavePath_}});
    }

    void TearDown() override {
        // Closes every index 0..254 the library may hold, ignoring the codes for ports that are
        // not open. A test that closed its own ends sets them to -1 so they are not closed twice.
        for (int p = 0; p < 255; ++p)
            SioDone(p);
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }

    void writeMap(const std::vector<std::pair<int, std::string>>& entries) {
        for (const auto& [com, path] : entries)
            sim::writePortsMapping(data_.dataFolder(), com, path);
    }

    // Opens the port as the link does.
    void openLikeTheLink(int32_t rx = 24576) {
        ASSERT_EQ(SioReset(kPort, rx, 1024), 0) << winError();
        ASSERT_EQ(SioParms(kPort, NoParity, OneStopBit, WordLength8), 0);
        ASSERT_EQ(SioBaud(kPort, Baud115200), 0);
        SioFlow(kPort, 'H');
        SiofOutxCtsFlow(kPort, 0);
    }

    void writeMaster(const std::vector<uint8_t>& bytes) {
        // A single write must take all the bytes, since the nonblocking master could otherwise
        // return a short count.
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    std::vector<uint8_t> readMaster(size_t count) { return sim::readBytes(master_, count); }

    sim::TempDataFolder data_; // APPDATA points here while the test runs
    std::string slavePath_;
    int master_ = -1;
    int slave_ = -1;
};

std::vector<uint8_t> allBytes() {
    std::vector<uint8_t> v(256);
    for (int i = 0; i < 256; ++i)
        v[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    return v;
}

TEST_F(SioPty, opensRaw115200EightNoneOneWithoutEcho) {
    openLikeTheLink();
    // termios settings belong to the device, so the slave descriptor held by the test shows what
    // the library applied through its own descriptor.
    termios tio{};
    ASSERT_EQ(tcgetattr(slave_, &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), B115200);
    EXPECT_EQ(cfgetispeed(&tio), B115200);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(tio.c_cflag & (PARENB | CSTOPB));
    EXPECT_FALSE(tio.c_cflag & CRTSCTS) << "sending must not wait for CTS";
    EXPECT_TRUE(tio.c_cflag & (CREAD | CLOCAL));
    EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    EXPECT_FALSE(tio.c_oflag & OPOST);
    EXPECT_FALSE(tio.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP));

    // The same as a user sees it with stty, reading the line through the test's descriptor.
    const std::string cmd = "stty -a 0<&" + std::to_string(slave_) + " 2>&1";
    FILE* out = popen(cmd.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, out))
        text.append(buf, n);
    pclose(out);
    for (const char* word :
         {"speed 115200 baud", " cs8", "-parenb", "-cstopb", "-icanon", "-echo ", "-opost", "-isig"})
        EXPECT_NE(text.find(word), std::string::npos) << word << " missing in:\n" << text;
}

TEST_F(SioPty, everyByteValuePassesUnchangedBothWays) {
    openLikeTheLink();
    const std::vector<uint8_t> bytes = allBytes();

    writeMaster(bytes);
    // Reads return at once with whatever has arrived, so the test waits until all 256 bytes are
    // queued before a single SioGets takes them.
    ASSERT_TRUE(sim::waitUntil([] { return SioRxQue(kPort) == 256; })) << SioRxQue(kPort);
    std::vector<uint8_t> in(24576, ' ');
    ASSERT_EQ(SioGets(kPort, reinterpret_cast<char*>(in.data()), static_cast<int32_t>(in.size())), 256);
    in.resize(256);
    EXPECT_EQ(in, bytes);

    // Each SioPutc queues exactly one byte. SioPuts then sends the same 256 bytes at once and
    // returns the count.
    for (uint8_t b : bytes)
        ASSERT_EQ(SioPutc(kPort, b), 1);
    EXPECT_EQ(readMaster(256), bytes);

    ASSERT_EQ(SioPuts(kPort, reinterpret_cast<const char*>(bytes.data()), 256), 256);
    EXPECT_EQ(readMaster(256), bytes);
}

TEST_F(SioPty, readsReturnAtOnceWithWhatWaits) {
    openLikeTheLink();
    char buf[16];
    // With nothing received, SioGetc gives WSC_NO_DATA and SioGets gives 0, both without waiting.
    EXPECT_EQ(SioRxQue(kPort), 0);
    EXPECT_EQ(SioGetc(kPort), WSC_NO_DATA);
    EXPECT_EQ(SioGets(kPort, buf, sizeof buf), 0);

    writeMaster({0x02, 0xFF, 0x06});
    ASSERT_TRUE(sim::waitUntil([] { return SioRxQue(kPort) == 3; }));
    EXPECT_EQ(SioGetc(kPort), 0x02);
    // 0xFF comes back as 255, apart from the negative codes. SioUnGetc puts it back at the front,
    // where the next read finds it before 0x06.
    EXPECT_EQ(SioGetc(kPort), 0xFF);
    EXPECT_EQ(SioUnGetc(kPort, 0xFF), 0);
    EXPECT_EQ(SioGets(kPort, buf, 1), 1);
    EXPECT_EQ(static_cast<uint8_t>(buf[0]), 0xFF);
    EXPECT_EQ(SioGets(kPort, buf, sizeof buf), 1);
    EXPECT_EQ(buf[0], 0x06);
    EXPECT_EQ(SioGetc(kPort), WSC_NO_DATA);
}

TEST_F(SioPty, fullReceiveQueueHoldsTheRestBackWithoutLosingBytes) {
    // A 64-byte receive queue meets 1000 bytes sent. The queue stops at 64 and the rest waits in
    // the pseudo-terminal. Draining 100 at a time must return all 1000 in order without the count
    // ever passing 64.
    openLikeTheLink(64);
    std::vector<uint8_t> sent(1000);
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<uint8_t>(i * 7);
    writeMaster(sent);
    ASSERT_TRUE(sim::waitUntil([] { return SioRxQue(kPort) == 64; }));

    std::vector<uint8_t> got;
    ASSERT_TRUE(sim::waitUntil([&] {
        EXPECT_LE(SioRxQue(kPort), 64);
        char buf[100];
        const int32_t n = SioGets(kPort, buf, sizeof buf);
        if (n > 0) got.insert(got.end(), buf, buf + n);
        return got.size() >= sent.size();
    }));
    EXPECT_EQ(got, sent);
}

TEST_F(SioPty, writingNeverWaitsForTheFarEnd) {
    openLikeTheLink();
    // Nobody reads the master: the line fills up, then the transmit queue; calls still return.
    std::vector<uint8_t> queued;
    int refused = 0;
    // SioPutc must return 1 for a queued byte or 0 for a refused one, never a negative code or a
    // wait. The loop stops after ten refusals.
    for (int i = 0; i < 200000 && refused < 10; ++i) {
        const uint8_t b = static_cast<uint8_t>(i % 251);
        const int32_t r = SioPutc(kPort, b);
        ASSERT_GE(r, 0);
        if (r == 1)
            queued.push_back(b);
        else
            ++refused;
    }
    EXPECT_EQ(refused, 10) << "a full line must refuse bytes, not wait";
    EXPECT_GT(SioTxQue(kPort), 0);
    // The accepted bytes reach the master in order, and the transmit queue empties while only
    // SioTxQue is polled.
    EXPECT_EQ(readMaster(queued.size()), queued) << "queued bytes arrive in order";
    EXPECT_TRUE(sim::waitUntil([] { return SioTxQue(kPort) == 0; }));
}

TEST_F(SioPty, secondOpenOfAPortOrItsDeviceIsRefused) {
    // Two COM numbers map to the same device. TIOCGEXCL reports whether the line is in exclusive
    // mode; SioDone must clear it so the other number can open, and TearDown then closes that one.
    writeMap({{kCom, slavePath_}, {kCom + 1, slavePath_}});
    openLikeTheLink();
    int exclusive = 0;
    ASSERT_EQ(ioctl(slave_, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
    EXPECT_EQ(SioReset(kPort, 1024, 1024), IE_OPEN);
    EXPECT_EQ(SioReset(kPort + 1, 1024, 1024), IE_OPEN) << "another number for the same device";
    EXPECT_EQ(SioDone(kPort), 0);
    ASSERT_EQ(ioctl(slave_, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0) << "exclusive mode must not outlive the port";
    EXPECT_EQ(SioReset(kPort + 1, 1024, 1024), 0) << "free again after closing";
}

TEST_F(SioPty, farEndClosingGivesErrorsNotAHang) {
    openLikeTheLink();
    writeMaster({'A', 'B'});
    ASSERT_TRUE(sim::waitUntil([] { return SioRxQue(kPort) == 2; }));
    // Both ends are marked -1 so TearDown skips them, while the library's own descriptor stays on
    // the dead line.
    close(master_);
    close(slave_);
    master_ = slave_ = -1;
    // What arrived before is still handed out, then the failure shows.
    EXPECT_EQ(SioGetc(kPort), 'A');
    EXPECT_EQ(SioGetc(kPort), 'B');
    // Once the two bytes are handed out, reads, counts and writes all give WSC_WIN32ERR, yet
    // SioDone still returns 0.
    ASSERT_TRUE(sim::waitUntil([] { return SioGetc(kPort) == WSC_WIN32ERR; }));
    EXPECT_EQ(SioRxQue(kPort), WSC_WIN32ERR);
    EXPECT_EQ(SioPutc(kPort, 'x'), WSC_WIN32ERR);
    // The text names the device, so the program can tell the user which one went away.
    EXPECT_EQ(winError(), "Input/output error (" + slavePath_ + ")");
    EXPECT_EQ(SioDone(kPort), 0);
}

TEST_F(SioPty, closingHandsOverWhatWasQueuedFirst) {
    // A byte the far end has not read yet (the answer to a record, say) survives closing.
    openLikeTheLink();
    // A byte put just before SioDone still reaches the master.
    ASSERT_EQ(SioPutc(kPort, 0x06), 1);
    EXPECT_EQ(SioDone(kPort), 0);
    EXPECT_EQ(readMaster(1), (std::vector<uint8_t>{0x06}));

    // More than the line takes at once: what waits in the transmit queue goes out while the far
    // end reads, before the port closes.
    openLikeTheLink();
    std::vector<uint8_t> queued;
    // Bytes are put until at least 512 wait in the transmit queue, and only accepted bytes are
    // recorded. The master is read on a thread because SioDone returns only after the queue drains
    // or its wait ends.
    for (int i = 0; i < 200000 && SioTxQue(kPort) < 512; ++i) {
        const uint8_t b = static_cast<uint8_t>(i % 253);
        if (SioPutc(kPort, b) == 1) queued.push_back(b);
    }
    ASSERT_GT(SioTxQue(kPort), 0);
    std::vector<uint8_t> got;
    std::thread reader([&] { got = readMaster(queued.size()); });
    EXPECT_EQ(SioDone(kPort), 0);
    reader.join();
    EXPECT_EQ(got, queued);
}

TEST_F(SioPty, closingAStalledLineWaitsOnlyAQuarterSecond) {
    // Nobody reads: the line and the transmit queue stay full, and closing gives them up.
    openLikeTheLink();
    for (int i = 0; i < 200000 && SioTxQue(kPort) < 512; ++i)
        SioPutc(kPort, 'x');
    ASSERT_GT(SioTxQue(kPort), 0);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(SioDone(kPort), 0);
    const auto took = std::chrono::steady_clock::now() - t0;
    // With nobody reading, SioDone takes at least 250 ms and less than a second, and still returns
    // 0.
    EXPECT_GE(took, std::chrono::milliseconds(250));
    EXPECT_LT(took, std::chrono::milliseconds(1000));
}

TEST_F(SioPty, failedOpensTellWhy) {
    writeMap({{kCom, "/nonexistent/ttyUSB9"}});
    // A mapped path that does not exist gives WSC_WIN32ERR, and the text is the system message
    // followed by the path in parentheses.
    EXPECT_EQ(SioReset(kPort, 1024, 1024), WSC_WIN32ERR);
    EXPECT_EQ(winError(), "No such file or directory (/nonexistent/ttyUSB9)");

    // Index 199 is not in ports.ini here, and its failure text names COM200.
    EXPECT_EQ(SioReset(199, 1024, 1024), WSC_WIN32ERR);
    EXPECT_NE(winError().find("COM200"), std::string::npos) << winError();

    const std::string plainFile = data_.dataFolder() + "/ports.ini";
    // An ordinary file, ports.ini itself, is refused with the system text for a non-terminal.
    writeMap({{kCom, plainFile}});
    EXPECT_EQ(SioReset(kPort, 1024, 1024), WSC_WIN32ERR);
    EXPECT_EQ(winError(), "Inappropriate ioctl for device (" + plainFile + ")");
}

TEST_F(SioPty, codesForBadArgumentsAndClosedPorts) {
    struct Case {
        const char* what;
        int32_t got;
        int32_t want;
    };
    // The calls run in list order as the array is initialized, all before any port is open.
    // Indexes below 0 or above 254 give IE_BADID, and a zero receive queue gives WSC_RANGE. Calls
    // on a closed port give IE_NOPEN.
    const Case before[] = {
        {"index below 0", SioReset(-1, 1024, 1024), IE_BADID},
        {"index above COM255", SioReset(255, 1024, 1024), IE_BADID},
        {"no receive queue", SioReset(kPort, 0, 1024), WSC_RANGE},
        {"close a closed port", SioDone(kPort), IE_NOPEN},
        {"read a closed port", SioGetc(kPort), IE_NOPEN},
        {"count a closed port", SioRxQue(kPort), IE_NOPEN},
        {"write a closed port", SioPutc(kPort, 'x'), IE_NOPEN},
        {"close index 300", SioDone(300), IE_BADID},
    };
    for (const Case& c : before)
        EXPECT_EQ(c.got, c.want) << c.what;

    openLikeTheLink();
    // Rejected settings give IE_BYTESIZE, IE_BAUDRATE or WSC_RANGE, while 230400 passed as a plain
    // number is accepted. SioEvent is WSC_NOT_SUPPORTED, and SioStatus succeeds on a
    // pseudo-terminal.
    const Case open[] = {
        {"4 data bits", SioParms(kPort, NoParity, OneStopBit, 4), IE_BYTESIZE},
        {"parity 5", SioParms(kPort, 5, OneStopBit, 8), WSC_RANGE},
        {"1.5 stop bits with 8 data bits", SioParms(kPort, NoParity, OneAndHalfStopBits, 8), WSC_RANGE},
        {"8N2", SioParms(kPort, NoParity, TwoStopBits, 8), 0},
        {"baud code 10", SioBaud(kPort, 10), IE_BAUDRATE},
        {"12345 baud", SioBaud(kPort, 12345), IE_BAUDRATE},
        {"230400 baud", SioBaud(kPort, 230400), 0},
        {"flow X", SioFlow(kPort, 'X'), WSC_RANGE},
        {"flow N", SioFlow(kPort, 'N'), 0},
        {"no gets buffer", SioGets(kPort, nullptr, 10), WSC_RANGE},
        {"event", SioEvent(kPort, 1), WSC_NOT_SUPPORTED},
        {"status on a pty", SioStatus(kPort, -1), 0},
    };
    for (const Case& c : open)
        EXPECT_EQ(c.got, c.want) << c.what;
    termios tio{};
    ASSERT_EQ(tcgetattr(slave_, &tio), 0);
    // The accepted 8N2 and 230400 baud calls are what the line shows.
    EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8 | CSTOPB));
    EXPECT_EQ(cfgetospeed(&tio), B230400);
}

TEST(SioWinError, alwaysATerminatedTextThatFitsTheBuffer) {
    SioReset(-1, 0, 0); // whatever the last failure, there is a text
    char big[120];
    std::memset(big, ' ', sizeof big);
    // The return is the length without the terminator, which the space-filled buffer shows matches
    // strlen.
    const int32_t n = SioWinError(big, sizeof big);
    ASSERT_GT(n, 0);
    EXPECT_EQ(static_cast<size_t>(n), std::strlen(big));

    char small[5];
    std::memset(small, 'x', sizeof small);
    // A five-byte buffer takes the first four characters of the full text plus a terminator, and
    // the call returns 4.
    EXPECT_EQ(SioWinError(small, sizeof small), 4);
    EXPECT_EQ(small[4], '\0');
    EXPECT_EQ(std::string(small), std::string(big, 4));

    // A null buffer or a zero size gives WSC_RANGE.
    EXPECT_EQ(SioWinError(nullptr, 10), WSC_RANGE);
    EXPECT_EQ(SioWinError(small, 0), WSC_RANGE);
}

} // namespace

// The error texts are internal to the library; this test builds its own copy of them.
#include "helper/sio_error.cpp"

namespace {

// Known system errors give the system's text, and unknown numbers, negative ones too, give Error
// code N. A path passed to setLastError is appended in parentheses; without one the text stands
// alone.
TEST(SioErrorText, systemTextOrErrorCode) {
    EXPECT_EQ(quillon::sio::systemText(EIO), "Input/output error");
    EXPECT_EQ(quillon::sio::systemText(98765), "Error code 98765");
    EXPECT_EQ(quillon::sio::systemText(-3), "Error code -3");
    quillon::sio::setLastError(EACCES, "/dev/ttyUSB0");
    EXPECT_EQ(quillon::sio::lastErrorText(), "Permission denied (/dev/ttyUSB0)");
    quillon::sio::setLastError(98765);
    EXPECT_EQ(quillon::sio::lastErrorText(), "Error code 98765");
}

} // namespace
