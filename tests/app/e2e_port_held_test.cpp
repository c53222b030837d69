// The port list names the device the program holds open, with tavo-sim run as a person runs it
// (its own process, its ports.ini entry written and taken back): the instrument's line is lost,
// it comes back on another terminal under the same COM number, and Start opens that one.
#include "app/e2e_fixture.h"
#include "app/modal_helper.h"
#include "platform/qt/box_button.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <set>
#include <vector>

namespace e2e {
namespace {

// The devices under /dev this process holds open, by descriptor.
std::map<std::string, std::string> openDevices() {
    std::map<std::string, std::string> held;
    const QString folder = QStringLiteral("/proc/%1/fd").arg(getpid());
    for (const QString& fd : QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        const QString target = QFile::symLinkTarget(folder + QLatin1Char('/') + fd);
        if (target.startsWith(QStringLiteral("/dev/pts/")) || target.startsWith(QStringLiteral("/dev/tty")))
            held[fd.toStdString()] = target.toStdString();
    }
    return held;
}

// The device the program opened since before: exactly one new descriptor on a terminal.
std::string newlyHeld(const std::map<std::string, std::string>& before) {
    std::set<std::string> opened;
    for (const auto& [fd, target] : openDevices())
        if (!before.count(fd) || before.at(fd) != target) opened.insert(target);
    return opened.size() == 1 ? *opened.begin() : "(" + std::to_string(opened.size()) + " devices)";
}

// tavo-sim from the build, on COM7 of the data folder; its first line names its terminal.
class SimProcess {
  public:
    explicit SimProcess(const std::string& dataFolder) {
        process_.setProgram(QStringLiteral(MIRELON_BIN_DIR "/tavo-sim"));
        process_.setArguments({QStringLiteral("--com"), QString::number(kCom), QStringLiteral("--data-dir"),
                               QString::fromStdString(dataFolder)});
        process_.start();
    }
    ~SimProcess() { quit(); }
    // Its terminal, once it has said so; empty when it did not start.
    std::string device() {
        if (!QTest::qWaitFor([this] { return process_.canReadLine(); }, 30000)) return {};
        return process_.readLine().trimmed().toStdString();
    }
    // Quits as typed: its ports.ini entry goes with it.
    bool quit() {
        if (process_.state() == QProcess::NotRunning) return true;
        process_.write("quit\n");
        process_.closeWriteChannel();
        return process_.waitForFinished(30000);
    }

  private:
    QProcess process_;
};

// Terminals opened here and held until the end: the one a device had is not handed out again.
class HeldTerminals {
  public:
    ~HeldTerminals() {
        for (int fd : fds_)
            ::close(fd);
    }
    // Opens terminals until one is the device (freed once its last user closed it), holding every
    // one opened on the way (others the tests beside this one free meanwhile come first).
    bool take(const std::string& device) {
        for (int i = 0; i < 256; ++i) {
            const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) return false;
            fds_.push_back(fd);
            if (const char* name = ptsname(fd); name != nullptr && device == name) return true;
            if (i % 16 == 15) QTest::qWait(50); // not freed yet: a moment for its last user
        }
        return false;
    }

  private:
    std::vector<int> fds_;
};

// The program as in the other end-to-end tests, its instrument replaced by tavo-sim processes.
class PortHeldOnSim : public ProgramOnSim {
  protected:
    void SetUp() override {
        ProgramOnSim::SetUp();
        instrument.reset(); // its ports.ini entry goes with it
    }
    // Start as the user does; done once the handshake has come back.
    bool start() {
        w->boxStartStop->click();
        return pumpUntil([this] {
            return !w->session().linkStopped && w->mnuTavoSettings->isEnabled() && engine().idle();
        });
    }
    std::string shown() const { return w->comboboxPorts->currentText().toStdString(); }
};

TEST_F(PortHeldOnSim, afterStartTheListNamesTheDeviceHeldOpenAlsoWhenTheNumberChangedDevice) {
    auto first = std::make_unique<SimProcess>(folder.dataFolder());
    const std::string firstDevice = first->device();
    ASSERT_FALSE(firstDevice.empty());
    w->RefreshPortList();
    ASSERT_EQ(shown(), firstDevice + " (COM7)");
    const auto before = openDevices();
    ASSERT_TRUE(start());
    EXPECT_EQ(newlyHeld(before), firstDevice);

    // The instrument goes away: the link is lost and stops.
    ASSERT_TRUE(first->quit());
    ASSERT_TRUE(pumpUntil([this] { return w->session().linkStopped && !prompt.calls.empty(); }));
    EXPECT_EQ(prompt.calls.back().text.rfind("The connection to COM7 was lost.", 0), 0u);
    // It comes back on another terminal (the one it had is taken meanwhile) under the same number.
    HeldTerminals taken;
    ASSERT_TRUE(taken.take(firstDevice));
    SimProcess second(folder.dataFolder());
    const std::string secondDevice = second.device();
    ASSERT_FALSE(secondDevice.empty());
    ASSERT_NE(secondDevice, firstDevice);

    const auto stopped = openDevices();
    ASSERT_TRUE(start()) << (prompt.calls.empty() ? "" : prompt.calls.back().text);
    const std::string held = newlyHeld(stopped);
    EXPECT_EQ(held, secondDevice);
    EXPECT_EQ(shown(), held + " (COM7)");
    EXPECT_FALSE(w->comboboxPorts->isEnabled());

    // While the link runs the number comes to stand for yet another terminal: the list, and the
    // settings dialog, go on naming the one held open.
    SimProcess third(folder.dataFolder());
    const std::string thirdDevice = third.device();
    ASSERT_FALSE(thirdDevice.empty());
    std::string inDialog;
    whenModal([&inDialog](QWidget* d) {
        inDialog = d->findChild<QComboBox*>(QStringLiteral("comboPorts"))->currentText().toStdString();
        d->findChild<BoxButton*>(QStringLiteral("boxCancel"))->click();
    });
    w->mnuFileSettings->trigger();
    EXPECT_EQ(inDialog, held + " (COM7)");
    EXPECT_EQ(shown(), held + " (COM7)");
    EXPECT_EQ(newlyHeld(stopped), held);
}

} // namespace
} // namespace e2e
