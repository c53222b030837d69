/*
 * Tests the serial port object in two ways: first over a fake serial layer that logs every call as
 * text and can be scripted to return chosen codes, then over quillon's real serial functions on
 * the simulated instrument's pty. Each fixture binds one port object to its serial layer and to a
 * LastError record, which the object fills when an open or close fails. The port number must be
 * set with CommPort before PortOpen; the layer always sees that number minus one, so COM7 appears
 * as 6 in the logged calls. Most fake tests clear the call log after opening so they compare only
 * what follows.
 */
#include "link/core/wscl32.h"

#include "sim/data_folder.h"
#include "sim/fake_sio.h"
#include "sim/instrument.h"
#include "sim/on_com.h"
#include "sim/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using Calls = std::vector<std::string>;

namespace {

// The link's way of opening: properties in this order, then flow control once more.
void openLikeTheLink(clsWscl32& port, int com) {
    // The input buffer size set here is what SioReset receives on open; the output size stays
    // 1024.
    port.CommPort(com);
    port.InBufferSize(24576);
    port.Settings("115200,N,8,1");
    port.InputLen(0);
    port.RThreshold(0);
    port.FlowControl(true);
    // Flow control set before the open is already passed to the layer, so it is set again after
    // the open; the expected log shows both SioFlow calls.
    port.PortOpen(true);
    port.FlowControl(true);
}

class Wscl32Fake : public ::testing::Test {
  protected:
    sim::FakeSio sio;
    LastError err;
    clsWscl32 port{sio, &err};

    // Opens with the default sizes, then empties the call log so a test's expectations start after
    // the open.
    void openPort(int com = 7) {
        port.CommPort(com);
        port.PortOpen(true);
        ASSERT_TRUE(port.PortOpen());
        sio.calls.clear();
    }
};

} // namespace

TEST_F(Wscl32Fake, linkOpeningSequenceCallsTheSerialLayerInOrder) {
    openLikeTheLink(port, 7);
    EXPECT_TRUE(port.PortOpen());
    EXPECT_TRUE(port.FlowControl());
    EXPECT_EQ(err.Number, 0);
    // 72 is the flow argument for true, as the false case later passes 78; the second flow pair
    // comes from the repeated FlowControl(true) after the open.
    EXPECT_EQ(sio.calls,
              (Calls{"SioFlow(6,72)", "SiofOutxCtsFlow(6,0)", "SioReset(6,24576,1024)", "SioParms(6,0,0,8)",
                     "SioBaud(6,9)", "SioFlow(6,72)", "SiofOutxCtsFlow(6,0)"}));
}

TEST_F(Wscl32Fake, settingsTextIsIgnoredAndLineIsAlways115200N81) {
    port.CommPort(1);
    port.PortOpen(true); // never written: the initial baud code 5 is used
    EXPECT_EQ(sio.calls, (Calls{"SioReset(0,1024,1024)", "SioParms(0,0,0,8)", "SioBaud(0,5)"}));
    port.PortOpen(false);
    sio.calls.clear();

    // Any call to Settings switches the baud code from 5 to 9; the text itself is never parsed,
    // and the getter returns the fixed line setting.
    port.Settings("9600,E,7,2");
    EXPECT_EQ(port.Settings(), "115200,N,8,1");
    port.PortOpen(true);
    EXPECT_EQ(sio.calls, (Calls{"SioReset(0,1024,1024)", "SioParms(0,0,0,8)", "SioBaud(0,9)"}));
}

// A failing SioReset leaves nothing to undo, so only later steps are followed by SioDone; the
// failing code becomes the record's number and its table text the description.
TEST_F(Wscl32Fake, failedOpenClosesAgainAndSetsTheLastError) {
    struct Case {
        const char* fn;
        int32_t code;
        Calls calls;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"SioReset", -2, {"SioReset(6,1024,1024)"}, "COM port already open"},
        {"SioParms",
         -11,
         {"SioReset(6,1024,1024)", "SioParms(6,0,0,8)", "SioDone(6)"},
         "Unsupported byte size"},
        {"SioBaud",
         -12,
         {"SioReset(6,1024,1024)", "SioParms(6,0,0,8)", "SioBaud(6,5)", "SioDone(6)"},
         "Unsupported baud rate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fn);
        sim::FakeSio fake;
        LastError e;
        clsWscl32 p(fake, &e);
        fake.script(c.fn, c.code);
        p.CommPort(7);
        p.PortOpen(true);
        EXPECT_FALSE(p.PortOpen());
        EXPECT_EQ(fake.calls, c.calls);
        EXPECT_EQ(e.Number, c.code);
        EXPECT_EQ(e.Description, c.text);
    }
}

// A positive result from SioBaud, here 115200, still counts as success, so the port is open and no
// error is set.
TEST_F(Wscl32Fake, onlyANegativeBaudResultIsAFailure) {
    sio.script("SioBaud", 115200);
    port.CommPort(2);
    port.PortOpen(true);
    EXPECT_TRUE(port.PortOpen());
    EXPECT_EQ(err.Number, 0);
}

// A second PortOpen(true) on an open port makes no serial calls and does not reset the error
// record.
TEST_F(Wscl32Fake, openingAnOpenPortCallsNothingAndLeavesTheRecord) {
    openPort();
    err.Number = 99; // whatever the caller left there stays
    port.PortOpen(true);
    EXPECT_TRUE(sio.calls.empty());
    EXPECT_EQ(err.Number, 99);
}

// SioDone is called on each close, even when the port is already closed; COM3 is layer port 2.
// Only a failing close writes the record.
TEST_F(Wscl32Fake, closingCallsDoneEvenWhenClosedAndReportsItsFailure) {
    openPort(3);
    port.PortOpen(false);
    EXPECT_FALSE(port.PortOpen());
    EXPECT_EQ(err.Number, 0);
    sio.script("SioDone", -3);
    port.PortOpen(false);
    EXPECT_EQ(sio.calls, (Calls{"SioDone(2)", "SioDone(2)"}));
    EXPECT_EQ(err.Number, -3);
    EXPECT_EQ(err.Description, "Cannot open COM port");
}

// COM numbers 0, 256 and -4 all map to port -1. Opening it sets error -1 without calling the
// layer, while closing it does nothing and leaves the record cleared.
TEST_F(Wscl32Fake, comNumberOutsideOneTo255SelectsNoPortAndOpeningItIsAnError) {
    for (int com : {0, 256, -4}) {
        SCOPED_TRACE(com);
        sim::FakeSio fake;
        LastError e;
        clsWscl32 p(fake, &e);
        p.CommPort(com);
        p.PortOpen(true);
        EXPECT_FALSE(p.PortOpen());
        EXPECT_EQ(e.Number, -1);
        EXPECT_EQ(e.Description, "Invalid COM port name");
        e.Clear();
        p.PortOpen(false);
        EXPECT_EQ(e.Number, 0);
        // Flow control still goes to the serial layer, which refuses port -1.
        p.FlowControl(false);
        EXPECT_EQ(fake.calls, (Calls{"SioFlow(-1,78)", "SiofOutxCtsFlow(-1,0)"}));
    }
    port.CommPort(1);
    port.PortOpen(true);
    // CommPort can be changed while open; the close then goes to the new number, so COM255 closes
    // as 254.
    port.CommPort(255);
    port.PortOpen(false);
    EXPECT_EQ(sio.calls.front(), "SioReset(0,1024,1024)");
    EXPECT_EQ(sio.calls.back(), "SioDone(254)");
}

// Zero or negative sizes are ignored. InputLen and RThreshold accept values but always read back
// 0.
TEST_F(Wscl32Fake, inBufferSizeKeepsThePreviousSizeForZeroOrLess) {
    port.InBufferSize(24576);
    port.InBufferSize(0);
    port.InBufferSize(-5);
    EXPECT_EQ(port.InBufferSize(), 24576);
    EXPECT_EQ(port.InputMode(), 0);
    port.InputLen(5);
    port.RThreshold(1);
    EXPECT_EQ(port.InputLen(), 0);
    EXPECT_EQ(port.RThreshold(), 0);
}

// With the port closed, every read returns an empty result even though the fake holds data, and
// the layer is never called.
TEST_F(Wscl32Fake, closedPortReadsNothingWithoutCallingTheSerialLayer) {
    sio.incoming = "abc";
    port.CommPort(7);
    EXPECT_EQ(port.InBufferCount(), 0);
    EXPECT_EQ(port.InputByte(), 0);
    EXPECT_EQ(port.InputString(), "");
    EXPECT_TRUE(port.InputBytes().empty());
    EXPECT_TRUE(sio.calls.empty());
}

TEST_F(Wscl32Fake, openPortReadsWhatWaitsAndNeverMore) {
    port.InBufferSize(24576);
    openPort();
    sio.incoming = std::string("\x02\x00\xFF", 3) + "tail";
    // Three framing bytes plus the four-letter tail give 7 waiting bytes.
    EXPECT_EQ(port.InBufferCount(), 7);
    EXPECT_EQ(port.InputByte(), 0x02);
    EXPECT_EQ(port.InputByte(), 0x00);
    // Each InputByte asks SioRxQue first and calls SioGetc only when something waits.
    EXPECT_EQ(sio.calls, (Calls{"SioRxQue(6)", "SioRxQue(6)", "SioGetc(6)", "SioRxQue(6)", "SioGetc(6)"}));
    sio.calls.clear();
    EXPECT_EQ(port.InputBytes(), (std::vector<uint8_t>{0xFF, 't', 'a', 'i', 'l'}));
    // InputBytes reads everything with one SioGets, sized by InBufferSize.
    EXPECT_EQ(sio.calls, (Calls{"SioGets(6,24576)"}));
    // Nothing waits: one element holding 0, an empty text, a zero byte.
    EXPECT_EQ(port.InputBytes(), (std::vector<uint8_t>{0}));
    EXPECT_EQ(port.InputString(), "");
    EXPECT_EQ(port.InputByte(), 0);
    // A failing queue reads as empty, and the failure is kept for the link to notice; opening
    // again forgets it.
    EXPECT_EQ(port.LineError(), 0);
    // A negative queue result reads as zero waiting and is kept in LineError until the port is
    // opened again.
    sio.script("SioRxQue", -103);
    EXPECT_EQ(port.InBufferCount(), 0);
    EXPECT_EQ(port.LineError(), -103);
    port.PortOpen(false);
    openPort();
    EXPECT_EQ(port.LineError(), 0);
    sio.incoming = "x";
    // Failing SioGetc and SioGets calls read as a zero byte and an empty text.
    sio.script("SioGetc", -100);
    EXPECT_EQ(port.InputByte(), 0);
    sio.script("SioGets", -3);
    EXPECT_EQ(port.InputString(), "");
}

// OutputByte calls SioPutc with no open check and ignores its result; the byte written while
// closed still reaches the fake's sent bytes, but the log only shows calls after openPort cleared
// it.
TEST_F(Wscl32Fake, writesGoToTheSerialLayerWithoutTestsAndResultsIgnored) {
    port.CommPort(4);
    sio.script("SioPutc", -3);
    port.OutputByte(0x15); // closed: still handed on
    openPort(4);
    port.OutputByte(0x02);
    port.OutputByte(0xFF);
    EXPECT_EQ(sio.sent, std::string("\x15\x02\xFF", 3));
    EXPECT_EQ(sio.calls, (Calls{"SioPutc(3,2)", "SioPutc(3,255)"}));
}

// Known codes map to fixed texts; others are formatted with a sign column, so positive codes get a
// blank there. None of these needs the serial layer.
TEST_F(Wscl32Fake, errorTextsOfTheSerialLayerCodes) {
    const std::vector<std::pair<int32_t, std::string>> table = {
        {-1, "Invalid COM port name"},
        {-2, "COM port already open"},
        {-3, "Cannot open COM port"},
        {-4, "Unable to allocate memory"},
        {-5, "Error in default parameters"},
        {-10, "Hardware not present"},
        {-11, "Unsupported byte size"},
        {-12, "Unsupported baud rate"},
        {-100, "No data"},
        {-101, "Parameter out of range"},
        {-105, "Cannot allocate memory for buffers"},
        {-106, "Cannot start thread"},
        {-7, "Error code -7"},
        {-120, "Error code -120"},
        {5, "Error code  5"}, // a blank where the sign would be
        {0, "Error code  0"},
    };
    for (const auto& [code, text] : table)
        EXPECT_EQ(port.GetErrorText(code), text) << code;
    EXPECT_TRUE(sio.calls.empty());
}

// Code -103 is the one whose text comes from the system: SioWinError fills a 120-character buffer.
TEST_F(Wscl32Fake, systemErrorTextComesFromSioWinErrorCutAtItsNul) {
    sio.winErrorText = "Permission denied";
    EXPECT_EQ(port.GetErrorText(-103), "Permission denied");
    EXPECT_EQ(sio.calls, (Calls{"SioWinError(120)"}));

    // Without a NUL the whole 120-character buffer is the text.
    sio.winErrorNulTerminated = false;
    // The 17 letters of the message plus 103 blanks fill the 120-character buffer.
    EXPECT_EQ(port.GetErrorText(-103), "Permission denied" + std::string(120 - 17, ' '));

    // No text at all: the code, never a blank message.
    sio.winErrorNulTerminated = true;
    sio.winErrorText = "";
    // An empty system text falls back to the numbered form.
    EXPECT_EQ(port.GetErrorText(-103), "Error code -103");

    // And the record takes it when an open fails that way.
    sio.winErrorText = "No such file or directory";
    // An open failing with -103 stores the system text in the record, not the numbered form.
    sio.script("SioReset", -103);
    port.CommPort(9);
    port.PortOpen(true);
    EXPECT_EQ(err.Number, -103);
    EXPECT_EQ(err.Description, "No such file or directory");
}

// Each f-method calls the matching layer function; character arguments arrive as their integer
// codes.
TEST_F(Wscl32Fake, passThroughsHandArgumentsOnAndReturnResultsUnchanged) {
    sio.script("SioBaud", -12);
    sio.script("SioStatus", 24);
    EXPECT_EQ(port.fBaud(3, 9), -12);
    EXPECT_EQ(port.fBrkSig(3, 'A'), 0);
    port.fCTS(3);
    port.fDCD(3);
    port.fDone(3);
    port.fDSR(3);
    port.fDTR(3, 'S');
    port.fEvent(3, 0x40);
    port.fFlow(3, 'N');
    port.fGetc(3);
    port.fInfo('V');
    port.fMessage(3, 77, 1024, 1);
    port.fParms(3, 2, 1, 7);
    port.fPutc(3, 0xAA);
    // The length passed on is capped at the text length, so 99 becomes 5.
    port.fPuts(3, "hello", 99); // never past the text
    port.fRead(3, 4);
    port.fReset(3, 100, 200);
    port.fRI(3);
    port.fRTS(3, 'C');
    port.fRxClear(3);
    port.fRxQue(3);
    EXPECT_EQ(port.fStatus(3, 31), 24);
    port.fTimer();
    port.fTxClear(3);
    port.fTxQue(3);
    port.fUnGetc(3, 0x41);
    port.fSetInteger(3, 5, 6);
    EXPECT_EQ(
        sio.calls,
        (Calls{"SioBaud(3,9)",        "SioBrkSig(3,65)", "SioCTS(3)",           "SioDCD(3)",
               "SioDone(3)",          "SioDSR(3)",       "SioDTR(3,83)",        "SioEvent(3,64)",
               "SioFlow(3,78)",       "SioGetc(3)",      "SioInfo(86)",         "SioMessage(3,77,1024,1)",
               "SioParms(3,2,1,7)",   "SioPutc(3,170)",  "SioPuts(3,5)",        "SioRead(3,4)",
               "SioReset(3,100,200)", "SioRI(3)",        "SioRTS(3,67)",        "SioRxClear(3)",
               "SioRxQue(3)",         "SioStatus(3,31)", "SioTimer()",          "SioTxClear(3)",
               "SioTxQue(3)",         "SioUnGetc(3,65)", "SioSetInteger(3,5,6)"}));
}

// fGets and fWinError keep what the layer stored in ResultString. The requested length is clamped
// before the call: 9000 becomes 5000 and -1 becomes 0.
TEST_F(Wscl32Fake, resultStringHoldsWhatTheLastGetsOrWinErrorStored) {
    sio.incoming = "abcdef";
    EXPECT_EQ(port.fGets(2, 4), 4);
    EXPECT_EQ(port.ResultString(), "abcd");
    sio.winErrorText = "Device busy";
    sio.script("SioWinError", 11);
    EXPECT_EQ(port.fWinError(9000), 11);
    EXPECT_EQ(port.ResultString(), "Device busy");
    sio.script("SioGets", -3);
    port.fGets(2, -1);
    // A failing SioGets leaves ResultString empty.
    EXPECT_EQ(port.ResultString(), "");
    EXPECT_EQ(sio.calls, (Calls{"SioGets(2,4)", "SioWinError(5000)", "SioGets(2,0)"}));
}

// Without a LastError pointer, the object fills its own record, read through lastError().
TEST(Wscl32OwnRecord, withoutARecordGivenTheObjectKeepsItsOwn) {
    sim::FakeSio sio;
    clsWscl32 port(sio);
    sio.script("SioReset", -2);
    port.CommPort(1);
    port.PortOpen(true);
    EXPECT_EQ(port.lastError().Number, -2);
    EXPECT_EQ(port.lastError().Description, "COM port already open");
}

// --- the same object over quillon's real serial functions, on the simulated instrument's pty ---

namespace {

class Wscl32Pty : public ::testing::Test {
  protected:
    void SetUp() override {
        // Skips the test, with the reason, when the real serial functions cannot be used.
        if (const std::string why = sim::quillonMissing(); !why.empty()) GTEST_SKIP() << why;
        instrument = sim::startOnCom(7, folder.dataFolder());
    }
    void TearDown() override {
        // Closes a port left open by a failed assertion so it does not stay held.
        if (port.PortOpen()) port.PortOpen(false);
    }

    // Everything that waits, read in the program's way: count, then take it all.
    std::vector<uint8_t> readAll(size_t n) {
        // Calls InputBytes only when the count is positive, because an empty read returns one zero
        // element that would otherwise be appended.
        std::vector<uint8_t> got;
        sim::waitUntil([&] {
            if (port.InBufferCount() > 0) {
                const auto b = port.InputBytes();
                got.insert(got.end(), b.begin(), b.end());
            }
            return got.size() >= n;
        });
        return got;
    }

    sim::TempDataFolder folder;
    std::unique_ptr<sim::Instrument> instrument;
    LastError err;
    clsWscl32 port{quillonSio(), &err};
};

// Every byte value 0 to 255 once and in order, so any byte the pty changed or dropped shows up as
// a mismatch.
std::vector<uint8_t> allByteValues() {
    std::vector<uint8_t> v(256);
    for (int i = 0; i < 256; ++i)
        v[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    return v;
}

} // namespace

TEST_F(Wscl32Pty, opensTheMappedPtyAndEveryByteValuePassesBothWays) {
    openLikeTheLink(port, 7);
    ASSERT_EQ(err.Number, 0) << err.Description;
    ASSERT_TRUE(port.PortOpen());

    instrument->sendRaw(allByteValues());
    EXPECT_EQ(readAll(256), allByteValues());

    for (uint8_t b : allByteValues())
        port.OutputByte(b);
    EXPECT_TRUE(
        instrument->waitForBytes([](const auto& got) { return got.size() >= 256; }, std::chrono::seconds(5)));
    EXPECT_EQ(instrument->receivedBytes(), allByteValues());
}

TEST_F(Wscl32Pty, readsNeverWaitAndOneByteAtATimeWorks) {
    openLikeTheLink(port, 7);
    ASSERT_TRUE(port.PortOpen()) << err.Description;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.InBufferCount(), 0);
    EXPECT_EQ(port.InputByte(), 0);
    EXPECT_EQ(port.InputString(), "");
    EXPECT_EQ(port.InputBytes(), (std::vector<uint8_t>{0}));
    // A read that waited for data would block until the line's timeout or for ever; a loaded
    // machine alone never takes this long for four calls.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    // A command goes out byte by byte; ACK and the answer come back one byte at a time.
    for (uint8_t b : TavoTRX::wireBytes(TavoTRX::FrameGetModeBits()))
        port.OutputByte(b);
    // ACK first, then the answer frame, read one byte at a time.
    const std::vector<uint8_t> expected = {0x06, 0x02, 0x04, 0x07, 0x10, 0xEB, 0x02, 0x08};
    std::vector<uint8_t> got;
    sim::waitUntil([&] {
        // Reads single bytes for as long as the count says something waits.
        while (port.InBufferCount() > 0)
            got.push_back(port.InputByte());
        return got.size() >= expected.size();
    });
    EXPECT_EQ(got, expected);
}

TEST_F(Wscl32Pty, openingTheSamePortTwiceFailsWithAlreadyOpen) {
    openLikeTheLink(port, 7);
    ASSERT_TRUE(port.PortOpen()) << err.Description;
    LastError err2;
    // A second object over the same COM number, with its own record, shows that the first open
    // holds the port exclusively.
    clsWscl32 second(quillonSio(), &err2);
    openLikeTheLink(second, 7);
    EXPECT_FALSE(second.PortOpen());
    EXPECT_EQ(err2.Number, -2);
    EXPECT_EQ(err2.Description, "COM port already open");

    // Closed again, it opens.
    port.PortOpen(false);
    EXPECT_EQ(err.Number, 0);
    err2.Clear();
    second.PortOpen(true);
    EXPECT_TRUE(second.PortOpen()) << err2.Description;
    // Closed here because TearDown closes only the fixture's port.
    second.PortOpen(false);
}

TEST_F(Wscl32Pty, aComNumberWithoutDeviceIsAnOpenErrorWithText) {
    openLikeTheLink(port, 201); // nothing mapped or found there
    EXPECT_FALSE(port.PortOpen());
    EXPECT_LT(err.Number, 0);
    EXPECT_FALSE(err.Description.empty());
    // The description must hold more than blanks, as a system text without a NUL can be padded
    // with them.
    EXPECT_NE(err.Description.find_first_not_of(' '), std::string::npos);
}

TEST_F(Wscl32Pty, closingAClosedPortIsReported) {
    port.CommPort(7);
    port.PortOpen(false);
    // Closing a port that was never opened fails in the real layer, and the record's text is the
    // one GetErrorText gives for its code.
    EXPECT_LT(err.Number, 0);
    EXPECT_EQ(err.Description, port.GetErrorText(err.Number));
}
