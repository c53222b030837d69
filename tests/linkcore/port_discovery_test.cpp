// The COM port list: devices and ports.ini entries with their numbers, and no device opened
// while listing.
#include "link/core/serial_port_list.h"
#include "sim/data_folder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

class PortDiscovery : public ::testing::Test {
  protected:
    void SetUp() override {
        // Opens a pseudo-terminal pair; grantpt and unlockpt must succeed before the slave end can
        // be opened, and ptsname gives the slave path that the ini files below map to COM numbers.
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        slave_ = ptsname(master_);
        // The lambda reads devices_ when it is called, so whatever a test assigns to devices_
        // before an enumeration is what that enumeration finds.
        list_.setDeviceSource([this] { return devices_; });
    }
    void TearDown() override { close(master_); }
    void writeFile(const std::string& name, const std::string& text) {
        TempDir::write(data_.dataFolder() + "/" + name, text);
    }
    // The list's port numbered com, or null.
    std::shared_ptr<clsSerialPort> numbered(int com) const {
        for (const auto& p : list_)
            if (p->COMx() == com) return p;
        return nullptr;
    }

    sim::TempDataFolder data_; // APPDATA points here while the test runs
    std::string slave_;
    int master_ = -1;
    std::vector<ports::SerialDevice> devices_;
    clsSerialPortList list_;
};

TEST_F(PortDiscovery, listsAPtyMappedInPortsIniWithoutOpeningIt) {
    writeFile("ports.ini", "[Ports]\nCOM40=" + slave_ + "\nCOM41=/dev/no-such-tty\n");
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    // Any open of the slave path now queues an IN_OPEN event on this descriptor.
    ASSERT_GE(inotify_add_watch(watch, slave_.c_str(), IN_OPEN), 0);
    auto opened = [&] {
        alignas(inotify_event) char buf[sizeof(inotify_event) + NAME_MAX + 1];
        bool any = false;
        // The descriptor is non-blocking, so the loop ends once the queue is empty; draining it
        // means each call reports only opens since the previous call.
        while (read(watch, buf, sizeof buf) > 0)
            any = true;
        return any;
    };

    list_.EnumerateList(16, false, false, false); // as every caller lists
    EXPECT_FALSE(opened()) << "listing opened the device";
    ASSERT_EQ(list_.PortCount(), 1) << "a map entry without its device is left out";
    const auto p = list_.port(1);
    EXPECT_EQ(p->COMx(), 40);
    EXPECT_EQ(p->COMxString(), "COM40");
    EXPECT_EQ(p->DevPath(), slave_);
    EXPECT_EQ(p->Name(), slave_ + " (COM40)");
    EXPECT_TRUE(p->CheckIfExist());

    // The busy test is the one path that opens the device.
    EXPECT_FALSE(p->checkIfOpen());
    // checkIfOpen reports the port as not in use, and its own open of the slave is the event this
    // call now sees.
    EXPECT_TRUE(opened());
    close(watch);
}

TEST_F(PortDiscovery, mapWinsOverARealDeviceWithTheSameNumber) {
    devices_ = {{"/dev/ttyUSB7", "usb:0403:6001:A1:00", "FT232R USB UART", true, 0}};
    writeFile("ports-assigned.ini", "[Assigned]\nCOM40=usb:0403:6001:A1:00\n");
    list_.EnumerateList(16, false, false, false);
    ASSERT_NE(numbered(40), nullptr);
    EXPECT_EQ(numbered(40)->DevPath(), "/dev/ttyUSB7") << "without a map the device keeps its number";
    EXPECT_EQ(numbered(40)->Name(), "FT232R USB UART, /dev/ttyUSB7 (COM40)");
    EXPECT_TRUE(numbered(40)->IsUsb());

    writeFile("ports.ini", "[Ports]\nCOM40=" + slave_ + "\n");
    list_.EnumerateList(16, false, false, false);
    // Once ports.ini also claims COM40 for the pty, both remain: the pty at COM40 with an empty
    // description, and the device renumbered to COM3.
    ASSERT_EQ(list_.PortCount(), 2);
    EXPECT_EQ(numbered(40)->DevPath(), slave_);
    EXPECT_EQ(numbered(40)->Description(), "");
    ASSERT_NE(numbered(3), nullptr) << "the device moved to the first free number";
    EXPECT_EQ(numbered(3)->DevPath(), "/dev/ttyUSB7");
    EXPECT_EQ(list_.port(1)->COMx(), 3) << "devices come before map-only entries";
}

TEST_F(PortDiscovery, probingAndTheFilterRule) {
    writeFile("ports.ini", "[Ports]\nCOM5=" + slave_ + "\nCOM20=" + slave_ + "\n");
    // Numbers 1 to 12 are all listed, with an empty device path where the map gives none; COM20
    // lies above 12 and is left out.
    list_.PopulateList(12, false, false);
    ASSERT_EQ(list_.PortCount(), 12);
    EXPECT_EQ(list_.port(12)->Name(), "COM12");
    EXPECT_EQ(list_.port(5)->DevPath(), slave_);
    EXPECT_EQ(list_.port(4)->DevPath(), "");

    list_.PopulateList(12, true, false);
    ASSERT_EQ(list_.PortCount(), 1) << "only numbers with a device exist";
    EXPECT_EQ(list_.port(1)->COMx(), 5);

    // PopulateOther adds probed ports the list lacks, in probing order.
    devices_ = {{"/dev/ttyUSB7", "k", "FT232R USB UART", true, 0}};
    // The expected order is the device, then the map entries 5 and 20 (20 stays although it is
    // above 6), then the remaining numbers up to 6 in rising order.
    list_.EnumerateList(6, false, false, true);
    std::vector<int> coms;
    for (const auto& p : list_.NewEnum())
        coms.push_back(p->COMx());
    EXPECT_EQ(coms, (std::vector<int>{3, 5, 20, 1, 2, 4, 6}));
}

TEST_F(PortDiscovery, oneBasedAccessAndRealDevices) {
    clsSerialPortList fresh;
    EXPECT_EQ(fresh.PortCount(), 0);
    // port is 1-based, so on an empty list even index 1 throws.
    EXPECT_THROW(fresh.port(1), std::out_of_range);
    auto p = std::make_shared<clsSerialPort>();
    p->COMx(12);
    fresh.AddPort(p);
    EXPECT_EQ(fresh.port(1)->COMxString(), "COM12");
    EXPECT_THROW(fresh.port(0), std::out_of_range);
    EXPECT_THROW(fresh.port(2), std::out_of_range);

    // Whatever this machine has: every entry numbered and named with its port part.
    fresh.EnumerateList(16, false, false, false);
    // Only properties that hold on any machine are checked, since the real devices found vary.
    for (const auto& port : fresh) {
        EXPECT_GE(port->COMx(), 1);
        EXPECT_LE(port->COMx(), 255);
        const std::string part = "(" + port->COMxString() + ")";
        EXPECT_EQ(port->Name().substr(port->Name().size() - part.size()), part);
    }
}

} // namespace
