#include "link/status_logic.h"

#include "link/core/sensors.h"

namespace statuswindow {

const std::array<const char*, 4> WaveformTexts = {" 167 ms waveform", " 320 ms waveform", " 640 ms waveform",
                                                  "1200 ms waveform"};

RefreshPlan PlanRefresh(bool ComR, bool RxR, int32_t delay, bool shownLink, bool shownBusy) {
    RefreshPlan plan;
    // A link that starts or a record that starts arriving clears the old mark at once.
    plan.hideDots = (ComR && !shownLink) || (RxR && !shownBusy);
    // The end of a busy phase shows after the instrument's delay, unless it says so earlier.
    if (!RxR && shownBusy && delay == 0) delay = BusyPhaseMs;
    plan.delay = delay > 0 ? delay : 0;
    return plan;
}

int32_t StripPicture(int32_t frame, int32_t count) {
    if (frame < 1) frame = count;
    if (frame > count) frame = 1;
    return frame;
}

Dot DotAfterRefresh(Dot shown, int32_t expCount, int32_t lastExpCount, bool newestError) {
    if (expCount > lastExpCount) return newestError ? Dot::Error : Dot::Good;
    if (expCount < lastExpCount) return Dot::None;
    return shown;
}

Marks MarksAfterRefresh(Dot shown, int32_t expCount, int32_t lastExpCount, bool newestError, bool canUndo,
                        bool canRedo) {
    return {DotAfterRefresh(shown, expCount, lastExpCount, newestError), canUndo, canRedo};
}

std::optional<SensorEntries> BuildSensorEntries(const SensorIdList& dsfs, int32_t EdVariant) {
    // An empty list cannot come from the instrument's parser, but means "no sensor" all the same.
    if (dsfs.Count() < 1 || dsfs(1) == TavoTRX::NoSensor) return std::nullopt;
    SensorEntries e;
    e.sensorCount = dsfs.Count();
    e.ids.assign(static_cast<size_t>(dsfs.Count()) + 1, 0);
    e.texts.push_back(TavoTRX::SensorName(TavoTRX::NoSensor, 0));
    // The "none" entry keeps the first sensor's family byte and low byte, with every other bit set.
    e.ids[0] = dsfs(1) | 0x00FFFF00;
    for (int32_t i = 1; i <= dsfs.Count(); ++i) {
        if (dsfs(i) < 0) continue;
        e.ids[e.texts.size()] = dsfs(i);
        e.texts.push_back(TavoTRX::SensorName(dsfs(i), EdVariant));
    }
    return e;
}

int32_t PositionOfSensor(const std::vector<int32_t>& ids, int32_t sensorCount, int32_t entryCount, int32_t id,
                         int32_t current) {
    if (sensorCount <= 0) return current;
    // A sensor the list lacks selects nothing: the entry shown before is no longer the current
    // sensor, and a waveform choice would send it again.
    int32_t found = -1;
    for (size_t p = 0; p < ids.size(); ++p)
        if (ids[p] == id && static_cast<int32_t>(p) < entryCount) found = static_cast<int32_t>(p);
    return found;
}

std::optional<int32_t> SensorChoiceId(const std::vector<int32_t>& ids, int32_t sensorCount, int32_t position,
                                      bool choiceReady) {
    if (sensorCount <= 0 || !choiceReady) return std::nullopt;
    if (position < 0 || position >= static_cast<int32_t>(ids.size())) return std::nullopt;
    return ids[static_cast<size_t>(position)];
}

bool WaveformLengthsAllowed(int32_t selected) {
    // Arithmetic shift (defined for negative values since C++20): "no sensor" (-1) stays -1.
    return (selected >> 24) <= 1;
}

int32_t WaveformPosition(int32_t mode) {
    return (mode >> 1) & 3;
}

int32_t WaveformModeBits(int32_t position, int32_t storedMode) {
    return ((position * 2) & 6) | (storedMode & 9);
}

std::vector<Command> SensorChoiceCommands(const ChoiceState& s) {
    const auto id = SensorChoiceId(s.ids, s.sensorCount, s.sensorPosition, s.choiceReady);
    if (!id) return {};
    return {{Command::SelectSensor, *id}};
}

std::vector<Command> WaveformChoiceCommands(const ChoiceState& s, int32_t position) {
    std::vector<Command> out{{Command::SelectTavoMode, WaveformModeBits(position, s.modeBits)}};
    for (const Command& c : SensorChoiceCommands(s))
        out.push_back(c);
    return out;
}

FrameBytes CommandFrame(const Command& c) {
    return c.kind == Command::SelectSensor ? TavoTRX::FrameSelectSensor(c.value)
                                           : TavoTRX::FrameSetModeBits(c.value);
}

} // namespace statuswindow
