// The configuration record object: its 13 fields in their binding order, filled from a received
// frame and copied into an outgoing one at an offset, touching nothing around them.
#include "link/core/commands.h"
#include "link/core/tavo_config.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace TavoTRX;

namespace {

// A buffer of n elements holding 100, 101, 102, ... so every position is recognisable.
FrameBytes numbered(int32_t n) {
    FrameBytes b(n);
    for (int32_t i = 1; i <= n; ++i)
        b(i) = static_cast<uint8_t>(99 + i);
    return b;
}

TEST(TavoConfiguration, fieldsFollowTheRecordsBindingOrder) {
    clsTavoConfiguration c;
    c.SetFrom(numbered(13), 0);
    const uint8_t got[] = {
        c.kVpDelayMenuIndex, c.TriggDelayMenuIndex, c.CalcDelayMenuIndex, c.XRayUnit,
        c.TimeUnit,          c.LightUnit,           c.CTDoseUnit,         c.CTTemperatureUnit,
        c.CTPressureUnit,    c.SurveyXRayUnit,      c.SurveyTimeUnit,     c.AutoPowerOffMenuIndex,
        c.BackLightMenuIndex};
    for (int k = 0; k < 13; ++k)
        EXPECT_EQ(got[k], 100 + k) << "field " << k;
    // Not part of the record.
    EXPECT_EQ(c.i, 0);
    EXPECT_EQ(c.AMX4PlusMenuIndex, 0);
    EXPECT_EQ(c.FunctionFlags, 0);
}

TEST(TavoConfiguration, setFromAndCopyToAtAnOffsetRoundTripAndLeaveTheRestAlone) {
    for (int32_t offset : {0, 4, 10}) {
        const FrameBytes source = numbered(offset + 13 + 3);
        clsTavoConfiguration c;
        c.SetFrom(source, offset);
        EXPECT_EQ(c.kVpDelayMenuIndex, 100 + offset) << "offset " << offset;

        FrameBytes target(offset + 13 + 3, 0xEE);
        c.CopyTo(target, offset);
        for (int32_t i = 1; i <= target.Count(); ++i) {
            const bool inRecord = i > offset && i <= offset + 13;
            EXPECT_EQ(target(i), inRecord ? source(i) : 0xEE) << "offset " << offset << " element " << i;
        }
    }
}

TEST(TavoConfiguration, theAnswerFrameFillsTheRecordAndTheWriteFrameCarriesIt) {
    // The read answer: LEN, ADDR, CLASS, CODE, then the record from element 5 (offset 4).
    const ConfigBytes record = {3, 2, 1, 1, 2, 1, 3, 1, 1, 2, 1, 3, 4};
    FrameBytes rx(ReceiveBufferSize);
    const std::vector<uint8_t> head = {16, 0x07, 0x10, 0xEA};
    for (int32_t i = 1; i <= 4; ++i)
        rx(i) = head[static_cast<size_t>(i - 1)];
    for (int32_t k = 0; k < 13; ++k)
        rx(5 + k) = record[static_cast<size_t>(k)];

    clsTavoConfiguration c;
    c.SetFrom(rx, 4);
    EXPECT_EQ(c.bytes(), record);

    // The write frame: the record in elements 5-17, two zero bytes, then the sum.
    FrameBytes frame = FrameSetConfig(c.bytes());
    FrameBytes viaCopy = frame;
    c.CopyTo(viaCopy, 4);
    EXPECT_EQ(viaCopy, frame);
    for (int32_t k = 0; k < 13; ++k)
        EXPECT_EQ(frame(5 + k), record[static_cast<size_t>(k)]);
}

TEST(TavoConfiguration, setFromOffersNoRoentgenUnitsUntilTheQuerySaysSo) {
    clsTavoConfiguration c;
    c.FullDoseUnitMenu(true);
    EXPECT_TRUE(c.DoseUnitEnabled());
    c.SetFrom(numbered(13), 0);
    EXPECT_FALSE(c.FullDoseUnitMenu());
    EXPECT_FALSE(c.DoseUnitEnabled());
}

TEST(TavoConfiguration, aBufferTooShortForTheRecordChangesNothing) {
    clsTavoConfiguration c;
    c.SetFrom(numbered(13), 0);
    c.FullDoseUnitMenu(true);
    EXPECT_THROW(c.SetFrom(numbered(16), 4), std::out_of_range);
    EXPECT_THROW(c.SetFrom(numbered(13), -1), std::out_of_range);
    EXPECT_EQ(c.kVpDelayMenuIndex, 100);
    EXPECT_TRUE(c.FullDoseUnitMenu());

    FrameBytes shortTarget(12, 0xEE);
    EXPECT_THROW(c.CopyTo(shortTarget, 0), std::out_of_range);
    EXPECT_EQ(shortTarget, FrameBytes(12, 0xEE));
}

TEST(TavoConfiguration, everyByteHasTheChoicesOfItsControl) {
    // The number of values each byte can take, in record order.
    const size_t counts[] = {13, 9, 5, 2, 3, 2, 4, 2, 2, 3, 3, 4, 5};
    for (size_t k = 0; k < 13; ++k)
        EXPECT_EQ(tavoconfig::choices()[k].captions.size(), counts[k]) << tavoconfig::choices()[k].control;
    EXPECT_EQ(tavoconfig::choices()[tavoconfig::AutoPowerOff].captions[3], "Never");
    EXPECT_EQ(tavoconfig::choices()[tavoconfig::BackLight].captions[4], "Always On");
}

} // namespace
