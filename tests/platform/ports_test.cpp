// COM numbers: the user's map, numbers handed to devices and kept across runs and replugs.
#include "platform/ports/com_numbers.h"
#include "platform/ports/port_files.h"
#include "sim/data_folder.h"
#include "support/env_var.h"
#include "support/file_mode.h"
#include "support/held_in_child.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

class ComNumbers : public ::testing::Test {
  protected:
    void writeFile(const std::string& name, const std::string& text) {
        TempDir::write(folder_ + "/" + name, text);
    }

    // COM number -> path of what numberPorts gives.
    std::map<int, std::string> numbers(const std::vector<ports::SerialDevice>& devices) {
        std::map<int, std::string> out;
        for (const ports::ComPort& p : ports::numberPorts(devices, folder_))
            EXPECT_TRUE(out.emplace(p.com, p.path).second) << "COM" << p.com << " twice";
        return out;
    }

    sim::TempDataFolder data_; // APPDATA points here while the test runs
    const std::string root_ = data_.appData();
    const std::string folder_ = data_.dataFolder();
};

ports::SerialDevice onBoard(int n) {
    return {"/dev/ttyS" + std::to_string(n), "dev:ttyS" + std::to_string(n), "Serial port", false, n + 1};
}
ports::SerialDevice usb(const std::string& node, const std::string& key) {
    return {node, key, "FT232R USB UART", true, 0};
}

TEST(ComNumber, onlyCom1To255) {
    const std::pair<const char*, int> cases[] = {
        {"COM1", 1}, {"com255", 255}, {"Com7", 7},  {"COM007", 7}, {"COM0", 0},  {"COM256", 0},
        {"COM", 0},  {"COMx", 0},     {"COM-1", 0}, {"LPT1", 0},   {"COM1 ", 0}, {"COM1000", 0},
    };
    for (const auto& [name, want] : cases)
        EXPECT_EQ(ports::comNumber(name), want) << name;
}

TEST_F(ComNumbers, mapIsReadLikeAnyPrivateProfileFile) {
    writeFile("ports.ini", "; my ports\r\n"
                           "[other]\nCOM10=/dev/not-this\n"
                           "[ ports ]\n"
                           "  com7 = \"/dev/ttyUSB0\"  \n"
                           ";COM8=/dev/commented\n"
                           "COM0=/dev/zero-is-no-port\nCOM256=/dev/too-high\nCOMx=/dev/bad\nCOM9=\n"
                           "COM7=/dev/second-line-loses\n"
                           "COM12=/dev/serial/by-id/usb-FTDI_A50285BI-if00-port0\n");
    const std::map<int, std::string> want = {{7, "/dev/ttyUSB0"},
                                             {12, "/dev/serial/by-id/usb-FTDI_A50285BI-if00-port0"}};
    EXPECT_EQ(ports::readPortMap(folder_), want);
    EXPECT_TRUE(ports::readPortMap(root_ + "/missing").empty());
}

TEST_F(ComNumbers, devicesGetNumbersThatSurviveRunsAndReplugs) {
    const auto first = numbers(
        {onBoard(0), usb("/dev/ttyUSB0", "usb:0403:6001:A1:00"), usb("/dev/ttyACM0", "usb:2341:0043:B2:00")});
    const std::map<int, std::string> want = {{1, "/dev/ttyS0"}, {3, "/dev/ttyUSB0"}, {4, "/dev/ttyACM0"}};
    EXPECT_EQ(first, want) << "on-board ttyS0 is COM1, adapters from COM3 in the order found";

    // Next run: the first adapter is unplugged, the second came back as another node, and a
    // new one is there. Numbers stay; the absent adapter keeps its number reserved.
    const auto second =
        numbers({usb("/dev/ttyUSB0", "usb:1a86:7523:-:00"), usb("/dev/ttyUSB1", "usb:2341:0043:B2:00")});
    const std::map<int, std::string> want2 = {{4, "/dev/ttyUSB1"}, {5, "/dev/ttyUSB0"}};
    EXPECT_EQ(second, want2);

    const std::map<int, std::string> kept = {
        {1, "dev:ttyS0"}, {3, "usb:0403:6001:A1:00"}, {4, "usb:2341:0043:B2:00"}, {5, "usb:1a86:7523:-:00"}};
    EXPECT_EQ(ports::readAssignments(folder_), kept);
}

TEST_F(ComNumbers, mapWinsOverADeviceWithTheSameNumber) {
    numbers({usb("/dev/ttyUSB0", "usb:0403:6001:A1:00")}); // gets COM3
    writeFile("ports.ini", "[Ports]\nCOM3=/dev/pts/7\nCOM9=/dev/ttyUSB1\n");
    const std::vector<ports::SerialDevice> devices = {usb("/dev/ttyUSB0", "usb:0403:6001:A1:00"),
                                                      usb("/dev/ttyUSB1", "usb:0403:6001:C3:00")};
    const std::vector<ports::ComPort> list = ports::numberPorts(devices, folder_);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].com, 3);
    EXPECT_EQ(list[0].path, "/dev/pts/7");
    EXPECT_TRUE(list[0].mapped);
    EXPECT_EQ(list[1].com, 4) << "the device moves to a free number";
    EXPECT_EQ(list[1].path, "/dev/ttyUSB0");
    EXPECT_FALSE(list[1].mapped);
    EXPECT_EQ(list[2].com, 9) << "a mapped device shows once, under the map's number";
    EXPECT_EQ(list[2].path, "/dev/ttyUSB1");
    EXPECT_EQ(list[2].description, "FT232R USB UART");
    EXPECT_TRUE(list[2].mapped);

    const std::map<int, std::string> again = numbers(devices);
    EXPECT_EQ(again.at(4), "/dev/ttyUSB0") << "the move is kept";
}

TEST_F(ComNumbers, onBoardPortWhoseNumberIsTakenMovesUp) {
    writeFile("ports.ini", "[Ports]\nCOM1=/dev/pts/3\n");
    const std::map<int, std::string> want = {{1, "/dev/pts/3"}, {2, "/dev/ttyS1"}, {3, "/dev/ttyS0"}};
    EXPECT_EQ(numbers({onBoard(0), onBoard(1)}), want);
}

TEST_F(ComNumbers, unwritableFolderStillNumbersThisRun) {
    writeFile("blocker", "a file, not a folder");
    const std::string folder = folder_ + "/blocker/sub";
    const std::vector<ports::SerialDevice> devices = {usb("/dev/ttyUSB0", "k1"), usb("/dev/ttyUSB1", "k2")};
    const std::vector<ports::ComPort> list = ports::numberPorts(devices, folder);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].com, 3);
    EXPECT_EQ(list[1].com, 4);
}

TEST_F(ComNumbers, resolvingANumber) {
    writeFile("ports.ini", "[Ports]\nCOM250=/dev/pts/99\n");
    EXPECT_EQ(ports::resolveCom(250).path, "/dev/pts/99");
    EXPECT_EQ(ports::resolveCom(250).error, "");

    for (int bad : {0, 256, -1}) {
        const ports::ComTarget t = ports::resolveCom(bad);
        EXPECT_EQ(t.path, "");
        EXPECT_NE(t.error.find("1 to 255"), std::string::npos) << t.error;
    }
    const ports::ComTarget none = ports::resolveCom(251);
    EXPECT_EQ(none.path, "");
    EXPECT_NE(none.error.find("COM251"), std::string::npos) << none.error;
    EXPECT_NE(none.error.find("ports.ini"), std::string::npos) << none.error;

    // A number a device was given earlier names that device when it is not connected.
    ASSERT_TRUE(ports::writeAssignments(folder_, {{252, "usb:0403:6001:A50285BI:00"}}));
    EXPECT_EQ(ports::resolveCom(252).error,
              "The device of COM252 is not connected (usb:0403:6001:A50285BI:00)");
}

// Without a data folder (one that is not the user's is not used) the numbers are this listing's
// alone: nothing is read or written anywhere, and a number not found says why.
TEST_F(ComNumbers, withoutADataFolder_numbersAreForTheListingOnly) {
    std::string problem = "(not set)";
    const std::vector<ports::ComPort> list =
        ports::numberPorts({usb("/dev/ttyUSB0", "k1"), onBoard(0)}, "", &problem);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].com, 1);
    EXPECT_EQ(list[1].com, 3);
    EXPECT_EQ(problem, "");
    for (const char* file : {"/ports.lock", "/ports-assigned.ini"})
        EXPECT_FALSE(std::filesystem::exists(file)) << file;

    writeFile("blocker", "a file, not a folder");
    const EnvVar noAppData("APPDATA", nullptr);
    const EnvVar home("XDG_CONFIG_HOME", (folder_ + "/blocker").c_str());
    EXPECT_EQ(ports::resolveCom(251).error,
              "No serial device has the number COM251 (no data folder is used, so no ports.ini is read)");
}

// Numbers are handed out under a lock of their own, which another program of the user's (quillon
// in another process) may hold for a moment: a holder that does not let go is waited for only
// briefly; the numbers are then this listing's alone, not written, and the user is told why.
TEST_F(ComNumbers, aLockHeldByAnotherProgramIsGivenUpSoon_andNothingIsWrittenMeanwhile) {
    const std::string lock = folder_ + "/" + ports::AssignmentLock::FileName;
    const std::string assigned = folder_ + "/ports-assigned.ini";
    HeldInChild holder([this] { return (new ports::AssignmentLock(folder_))->problem().empty(); });
    ASSERT_TRUE(holder.held());

    std::string problem;
    const std::vector<ports::ComPort> listed =
        ports::numberPorts({usb("/dev/ttyUSB0", "usb:a")}, folder_, &problem);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].com, 3) << "numbered all the same";
    EXPECT_NE(problem.find(lock), std::string::npos) << problem;
    EXPECT_FALSE(std::filesystem::exists(assigned)) << "written while another program held the lock";

    holder.end();
    ports::numberPorts({usb("/dev/ttyUSB0", "usb:a")}, folder_, &problem);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(ports::readAssignments(folder_), (std::map<int, std::string>{{3, "usb:a"}}));
    EXPECT_EQ(modeOf(lock), 0600u) << "the lock is the user's alone";
}

} // namespace
