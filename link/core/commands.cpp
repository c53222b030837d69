/*
 * Builds the frame of each command through makeFrame, with its data bytes in the order that
 * command takes, and reads sensor ids out of answer buffers. Ids go most significant byte first,
 * and the mode bits least significant first.
 */
#include "link/core/commands.h"

#include "link/core/shift32.h"
#include "platform/quillon_binder.h"

namespace TavoTRX {

namespace {
uint8_t low8(int32_t v) {
    return static_cast<uint8_t>(v & 0xFF);
}

// For example, 0x01020304 gives the bytes 01 02 03 04, which is the reverse of the order
// FrameSetModeBits uses.
std::array<uint8_t, 4> msbFirst(int32_t v) {
    return {low8(ShiftRight32(v, 24)), low8(ShiftRight32(v, 16)), low8(ShiftRight32(v, 8)),
            low8(ShiftRight32(v, 0))};
}
} // namespace

FrameBytes FrameGetModeBits() {
    return makeFrame(cmd::ClassMain, cmd::GetModeBits);
}

// The four bytes go least significant first, so 0x09 is sent as 09 00 00 00.
FrameBytes FrameSetModeBits(int32_t value) {
    const std::array<uint8_t, 4> data = {
        low8(quillon::auxRshift(value, 0)), low8(quillon::auxRshift(value, 8)),
        low8(quillon::auxRshift(value, 16)), low8(quillon::auxRshift(value, 24))};
    return makeFrame(cmd::ClassMain, cmd::SetModeBits, data);
}

FrameBytes FrameGetSensorList() {
    return makeFrame(cmd::ClassMain, cmd::GetSensorList);
}

FrameBytes FrameGetSensor() {
    return makeFrame(cmd::ClassSensor, cmd::GetSensor);
}

FrameBytes FrameSelectSensor(int32_t id) {
    return makeFrame(cmd::ClassSensor, cmd::SelectSensor, msbFirst(id));
}

FrameBytes FrameGetConfig() {
    return makeFrame(cmd::ClassMain, cmd::GetConfig);
}

FrameBytes FrameGetDoseUnit() {
    return makeFrame(cmd::ClassMain, cmd::GetDoseUnit);
}

FrameBytes FrameSetConfig(const ConfigBytes& config) {
    // Thirteen record bytes and two zeros make fifteen data bytes, so the frame's LEN is 18.
    std::array<uint8_t, 15> data{}; // the two bytes behind the record stay 0
    std::copy(config.begin(), config.end(), data.begin());
    return makeFrame(cmd::ClassMain, cmd::SetConfig, data);
}

int32_t ParseLong(const FrameBytes& rx) {
    // Elements 5 to 8 must all be present; a shorter buffer yields 0 and not a partial id.
    if (rx.Count() < 8) return 0;
    return BytesToLong(rx(5), rx(6), rx(7), rx(8));
}

int32_t ParseLongList(SensorIdList& list, const FrameBytes& rx) {
    const auto none = [&list] {
        list = SensorIdList{-1};
        return 0;
    };
    if (rx.Count() == 0) return none();
    // Whole ids only: a length that leaves a partial id does not make the checksum byte or
    // the stale bytes behind the frame into an id.
    const int32_t n = (static_cast<int32_t>(rx(1)) - 3) / 4;
    // The last id of n ends at element 4n+4; for n = 2 the buffer needs at least 12 elements.
    if (n < 1 || rx.Count() < 4 * n + 4) return none();
    SensorIdList ids(n);
    for (int32_t i = 1; i <= n; ++i)
        ids(i) = BytesToLong(rx(4 * i + 1), rx(4 * i + 2), rx(4 * i + 3), rx(4 * i + 4));
    list = std::move(ids);
    return n;
}

} // namespace TavoTRX
