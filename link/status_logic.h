// The decisions of the instrument status window, as pure functions: what a refresh applies and
// when, which marks it shows, what the sensor and waveform choices send. The window only
// applies their results to its widgets and timers.
#pragma once

#include "link/core/commands.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace statuswindow {

constexpr int32_t BusyPhaseMs = 5000;        // a busy phase ends this long after it started
constexpr int32_t AnimateMs = 90;            // one picture of the progress strip
constexpr int32_t SensorChoiceBlockMs = 250; // after the program selected a sensor entry

// The waveform lengths, by combo position; the position is bits 1-2 of the mode bits.
extern const std::array<const char*, 4> WaveformTexts;

// --- link and busy state ---

// What RefreshStatus does: hide the dots now, then either apply the states after delay ms
// (delay > 0) or at once.
struct RefreshPlan {
    bool hideDots = false;
    int32_t delay = 0;
    bool operator==(const RefreshPlan&) const = default;
};
RefreshPlan PlanRefresh(bool ComR, bool RxR, int32_t delay, bool shownLink, bool shownBusy);

// The progress strip runs while the link is started and busy.
inline bool StripRuns(bool shownLink, bool shownBusy) {
    return shownLink && shownBusy;
}

// The picture (1-based, of count) a tick of the strip shows for frame; the next frame is that + 1.
int32_t StripPicture(int32_t frame, int32_t count);

// --- marks ---

enum class Dot { None, Good, Error };

// The dot after a repaint: the newest exposure's mark when the log grew since the dots last
// reflected it (newestError is read only then), none when it shrank, else the dot as it was.
Dot DotAfterRefresh(Dot shown, int32_t expCount, int32_t lastExpCount, bool newestError);

// Which image of each pair shows: the white arrow (index 0) when the action is possible.
struct Marks {
    Dot dot = Dot::None;
    bool undoWhite = false;
    bool redoWhite = false;
    bool operator==(const Marks&) const = default;
};
// The marks after a repaint (UpdateStatus).
Marks MarksAfterRefresh(Dot shown, int32_t expCount, int32_t lastExpCount, bool newestError, bool canUndo,
                        bool canRedo);

// --- sensor selector ---

// The entries of the sensor selector: entry p shows texts[p]; ids has one position more than
// the instrument's list (0 the "none" entry), positions past the entries stay 0.
struct SensorEntries {
    std::vector<std::string> texts;
    std::vector<int32_t> ids;
    int32_t sensorCount = 0; // the upper bound of the instrument's list
};
// Nothing when the instrument reported no sensor (an empty list, or -1 first).
std::optional<SensorEntries> BuildSensorEntries(const SensorIdList& dsfs, int32_t EdVariant);

// The entry to select for id: the last position below entryCount holding it, else none (-1);
// current while there is no list.
int32_t PositionOfSensor(const std::vector<int32_t>& ids, int32_t sensorCount, int32_t entryCount, int32_t id,
                         int32_t current);

// The id a sensor choice at position sends, or nothing (no list yet, no entry, or within the
// block after the program itself selected a sensor).
std::optional<int32_t> SensorChoiceId(const std::vector<int32_t>& ids, int32_t sensorCount, int32_t position,
                                      bool choiceReady);

// A real sensor (not the "none" entry) starts a busy phase once it has been sent.
inline bool SensorChoiceStartsBusy(int32_t position) {
    return position > 0;
}

// The R/F, mammography and mAs families (and no sensor) have waveform lengths to choose.
bool WaveformLengthsAllowed(int32_t selected);

// --- waveform selector ---

// The combo position that shows the waveform length of mode.
int32_t WaveformPosition(int32_t mode);
// The mode bits a waveform choice sends: bits 1-2 from the choice, bits 0 and 3 kept, the rest
// dropped.
int32_t WaveformModeBits(int32_t position, int32_t storedMode);
// The selectors are usable while the link is active (mode bit 0).
inline bool SelectorsEnabled(int32_t mode) {
    return (mode & 1) != 0;
}

// --- what a choice sends ---

struct Command {
    enum Kind { SelectSensor, SelectTavoMode } kind;
    int32_t value;
    bool operator==(const Command&) const = default;
};

// The state a choice reads and changes.
struct ChoiceState {
    std::vector<int32_t> ids;
    int32_t sensorCount = 0;
    int32_t sensorPosition = -1; // the sensor combo's selection, -1 none
    bool choiceReady = true;
    int32_t modeBits = 0;
};

// The commands a sensor choice sends, in order.
std::vector<Command> SensorChoiceCommands(const ChoiceState& s);
// The commands a waveform choice at position sends, in order: the new mode bits, then the
// selected sensor again.
std::vector<Command> WaveformChoiceCommands(const ChoiceState& s, int32_t position);

// The frame each command puts on the line.
FrameBytes CommandFrame(const Command& c);

} // namespace statuswindow
