// Collection of exposure-record text: the instrument sends a record as tag text outside the
// framing, starting with "<" and ending with "</Tavo>", in chunks with gaps between them.
#include "link/core/link_engine.h"

#include <string_view>

namespace {

constexpr std::string_view kRootStart = "<Tavo ";
constexpr std::string_view kRootEnd = "</Tavo>";
constexpr int kCycleMs = 50;
constexpr int kPatienceBeforeRoot = 5; // empty cycles, while the root element has not come
constexpr int kPatienceInRoot = 20;    // empty cycles, once it has
constexpr int kPatienceAfterNak = 10;  // empty cycles for the record to come again

// 115200 baud with 8 data bits, no parity and one stop bit: ten bit times per byte.
constexpr int64_t kLineBytesPerSecond = 115200 / 10;

} // namespace

// The largest record the record layouts allow. Its waveforms are at most four streams (the
// detector channels S1, S2, S3 and the mA channel); a stream's Size is a 16-bit number, so it
// holds at most 32,767 samples, and a sample takes at most eight hex digits in a stream (the
// escaped value 0xFF behind a gain marker: FF g FF FF). Header, settings, values, calibration
// block and checksum stay far inside 64 KiB. The older layouts' sample arrays are capped lower
// (32,767 bytes or hex digits each).
const size_t LinkEngine::LargestRecord = 4 * 32767 * 8 + 64 * 1024;
// How long that record takes on the line, plus the collector's longest patience: a collection
// running longer is noise, not a record.
const std::chrono::milliseconds LinkEngine::LongestCollection(static_cast<int64_t>(LargestRecord) * 1000 /
                                                                  kLineBytesPerSecond +
                                                              kPatienceInRoot * kCycleMs);

bool LinkEngine::heldLongEnough() const {
    return tick_.tookRecords && clock_.now() - tick_.started >= LongestHold;
}

void LinkEngine::beginCollection(bool opensTick) {
    recordText_ += '<';
    phase_ = Phase::Collecting;
    obs_.refreshStatus();
    obs_.setMousePointer(11);
    if (phase_ != Phase::Collecting) return; // the windows stopped the link meanwhile
    collection_ = Collection{};
    tick_.collectionOpened = opensTick;
    collection_.started = clock_.now();
    setTimer(collectTimer, kCycleMs);
    collectCycle(); // the first look at once, the next ones from the timer
}

void LinkEngine::collectTimer_Timer() {
    if (!receiving()) return;
    Collection& c = collection_;
    if (busy_) {
        // The log is being saved or replaced: the record waits in the port, as one that has not
        // begun would, and the collector's patience and time do not run out meanwhile.
        if (!c.pausedSince) c.pausedSince = clock_.now();
        return;
    }
    if (c.pausedSince) {
        const auto paused = clock_.now() - *c.pausedSince;
        c.started += paused;
        tick_.started += paused;
        c.pausedSince.reset();
    }
    if (c.countdown <= 0 || lineFailed()) return endCollection(false);
    collectCycle();
}

void LinkEngine::collectCycle() {
    Collection& c = collection_;
    if (input_.count() > 0) {
        c.countdown = c.rootSeen ? kPatienceInRoot : kPatienceBeforeRoot;
        const size_t before = recordText_.size();
        recordText_ += input_.takeAll();
        // Only the new text (and the few characters a tag could straddle) is searched.
        size_t from = before > kRootEnd.size() ? before - kRootEnd.size() : 0;
        int taken = 0;
        for (;;) {
            c.rootSeen = c.rootSeen || recordText_.find(kRootStart, from) != std::string::npos;
            const size_t end = recordText_.find(kRootEnd, from);
            if (end == std::string::npos) break;
            // What came behind the record in the same read (but its own line end) is not
            // part of it.
            size_t cut = end + kRootEnd.size();
            while (cut < recordText_.size() && (recordText_[cut] == '\r' || recordText_[cut] == '\n'))
                ++cut;
            const std::string record = recordText_.substr(0, cut);
            recordText_.erase(0, cut);
            c.rootSeen = false;
            from = 0;
            const bool answered = obs_.ProcessIncomingExposure(record);
            if (phase_ != Phase::Collecting) return; // the link stopped meanwhile: nothing more of it
            skipNextReading_ = true;
            tick_.tookRecords = true;
            c.countdown = answered ? 0 : kPatienceAfterNak;
            c.started = clock_.now(); // the repeated record gets its own time
            // The next record right behind is taken in this cycle too, up to the bound;
            // anything else (a frame, an answer) is left to the poll's dispatch.
            if (++taken == RecordsPerCycle || recordText_.empty() || recordText_.front() != '<' ||
                lineFailed())
                break;
        }
        if (taken > 0) {
            // The rest is read again as the bytes after a record (a record still coming
            // among them).
            input_.putBack(recordText_);
            recordText_.clear();
            if (heldLongEnough()) return endCollection(false); // a flood: others have waited long enough
        } else if (recordText_.size() > LargestRecord) {
            return endCollection(true); // longer than any record: noise, dropped without an answer
        }
    } else {
        // The "<" may end one transfer and the rest follow in the next: one cycle's grace.
        c.countdown = c.firstCycle ? 1 : c.countdown - 1;
    }
    c.firstCycle = false;
    if (clock_.now() - c.started > LongestCollection) endCollection(true);
}

void LinkEngine::endCollection(bool overlong) {
    if (phase_ != Phase::Collecting) return; // stopped meanwhile: Stop has ended it
    stopTimer(collectTimer);
    obs_.setMousePointer(0);
    phase_ = Phase::Dispatching;
    obs_.refreshStatus();
    recordText_.clear(); // an incomplete record is dropped
    obs_.Update_Data();
    // A record that opened the tick ends it. So does text dropped as longer than any record, and
    // a flood of records that has had its time: a line that streams would otherwise keep the tick
    // going, and the commands and the display waiting for it would never run.
    if (phase_ != Phase::Dispatching) return; // stopped or shut down from the display's work
    if (overlong || tick_.collectionOpened || heldLongEnough())
        endTick(true);
    else
        dispatch(true);
}

void LinkEngine::abortTick() {
    stopTimer(frameTimer);
    if (phase_ == Phase::Collecting) {
        stopTimer(collectTimer);
        obs_.setMousePointer(0);
    }
    recordText_.clear();
    if (inTick()) phase_ = Phase::Listening;
}
