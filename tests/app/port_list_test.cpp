/*
 * Tests the port list model and its combo box. The fixture feeds a clsSerialPortList from a device
 * vector through a callback, so each test sets `devices`, then calls RefreshPortList. That call
 * fills the entries, picks the selected index and may rewrite the COM number it is given by
 * reference. SelectPortFromCombo turns a chosen index back into a COM number. A separate test
 * shows a PortListBox with twenty entries and checks the open list and how a disabled box is
 * drawn.
 */
#include "app/port_list.h"
#include "app/port_list_box.h"
#include "link/core/serial_port_list.h"
#include "support/temp_dir.h"

#include <QAbstractItemView>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct PortListFixture : ::testing::Test {
    TempDir data;
    std::vector<ports::SerialDevice> devices;
    clsSerialPortList list;
    PortListModel model;

    void SetUp() override {
        list.setDataFolder(data.path().string());
        // The callback reads `devices` each time it runs, so a test can change the vector between
        // refreshes without touching `list` again.
        list.setDeviceSource([this] { return devices; });
        model.CreatePortList();
    }
    // For example, "/dev/ttyS0" with com 1 gives "platform-/dev/ttyS0" as the second field, and
    // its entry shows "(COM1)".
    static ports::SerialDevice device(const std::string& node, int com) {
        return {node, "platform-" + node, "Serial port", false, com};
    }
};

TEST_F(PortListFixture, theEntryOfTheComSettingIsSelected) {
    devices = {device("/dev/ttyS0", 1), device("/dev/ttyS2", 3)};
    int32_t com = 3;
    model.RefreshPortList(list, com);
    ASSERT_EQ(model.entries().size(), 2u);
    EXPECT_NE(model.entries()[0].find("(COM1)"), std::string::npos) << model.entries()[0];
    EXPECT_NE(model.entries()[1].find("(COM3)"), std::string::npos) << model.entries()[1];
    EXPECT_EQ(model.selectedIndex(), 1);
    EXPECT_EQ(com, 3);
    // A COM number that is not there keeps the earlier selection, and becomes its port: the
    // setting always names the entry shown.
    com = 5;
    model.RefreshPortList(list, com);
    EXPECT_EQ(model.selectedIndex(), 1);
    EXPECT_EQ(com, 3);
}

TEST_F(PortListFixture, afterStartUpAMissingPortSelectsTheFirstEntryAndTakesItsNumber) {
    devices = {device("/dev/ttyS0", 1), device("/dev/ttyS2", 3)};
    // Zero matches no device, so the first entry is chosen and its COM1 is written back into com.
    int32_t com = 0;
    model.RefreshPortList(list, com);
    EXPECT_EQ(model.selectedIndex(), 0);
    EXPECT_EQ(com, 1);
}

TEST_F(PortListFixture, choosingAnEntrySetsComAndTheRebuiltListSelectsIt) {
    devices = {device("/dev/ttyS0", 1), device("/dev/ttyS2", 3)};
    int32_t com = 1;
    model.RefreshPortList(list, com);
    // Index 1 picks the second entry, so its COM3 is returned, whatever the current com of 1.
    com = model.SelectPortFromCombo(list, 1, 1);
    EXPECT_EQ(com, 3);
    model.RefreshPortList(list, com);
    EXPECT_EQ(model.selectedIndex(), 1);
    // An index of -1 returns the com passed in, unchanged.
    EXPECT_EQ(model.SelectPortFromCombo(list, -1, 3), 3) << "no entry chosen";
}

TEST_F(PortListFixture, noPortsShowsTheNoticeAndChangesNothing) {
    int32_t com = 4;
    model.RefreshPortList(list, com);
    // With no devices there is a single notice entry at index 0, and com keeps its 4.
    EXPECT_EQ(model.entries(), (std::vector<std::string>{"No serial ports detected"}));
    EXPECT_EQ(model.selectedIndex(), 0);
    EXPECT_EQ(com, 4);
    EXPECT_EQ(model.SelectPortFromCombo(list, 0, 4), 4);
}

TEST_F(PortListFixture, aRememberedSelectionIsClampedToAShorterList) {
    devices = {device("/dev/ttyS0", 1), device("/dev/ttyS1", 2), device("/dev/ttyS2", 3)};
    int32_t com = 3;
    model.RefreshPortList(list, com);
    EXPECT_EQ(model.selectedIndex(), 2);
    devices = {device("/dev/ttyS0", 1)};
    // The remembered index 2 lies past the one-entry list, so it drops to 0 and com becomes that
    // entry's 1.
    model.RefreshPortList(list, com);
    EXPECT_EQ(model.selectedIndex(), 0);
    EXPECT_EQ(com, 1);
    devices.clear();
    // An empty list leaves com at 1, as in the no-ports case.
    model.RefreshPortList(list, com);
    EXPECT_EQ(model.selectedIndex(), 0);
    EXPECT_EQ(com, 1);
}

} // namespace

namespace {

TEST(PortListBox, theOpenListShowsEveryPortAndADisabledBoxLooksDifferent) {
    QWidget window;
    auto* box = new PortListBox(&window);
    box->setGeometry(10, 10, 180, 22);
    for (int i = 1; i <= 20; ++i)
        box->addItem(QStringLiteral("USB Serial, /dev/ttyUSB%1 (COM%2)").arg(i - 1).arg(i + 2));
    window.resize(300, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    box->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->view()->isVisible(); }, 2000));
    EXPECT_EQ(box->maxVisibleItems(), 20) << "a screenful holds them all";
    const int row = box->view()->sizeHintForRow(0);
    // Twenty rows, less one pixel of slack, must fit in the viewport.
    EXPECT_GE(box->view()->viewport()->height(), 20 * row - 1) << "every entry without scrolling";
    EXPECT_GE(box->view()->width(), box->view()->fontMetrics().horizontalAdvance(box->itemText(19)));
    box->hidePopup();

    const QImage enabled = box->grab().toImage();
    box->setEnabled(false);
    const QImage disabled = box->grab().toImage();
    // Compares one pixel, four in from the left at mid-height, before and after disabling.
    EXPECT_NE(enabled.pixelColor(4, enabled.height() / 2), disabled.pixelColor(4, disabled.height() / 2));
}

} // namespace
