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
    return tookRecords_ && pump_.now() - tickStarted_ >= LongestHold;
}

bool LinkEngine::collectRecord() {
    recordText_ += '<';
    receiving_ = true;
    obs_.refreshStatus();
    obs_.setMousePointer(11);
    pump_.sleepAndPump(0);

    int countdown = 0;
    bool firstCycle = true;
    bool rootSeen = false;
    bool overlong = false;
    auto started = pump_.now();
    do {
        if (input_.count() > 0) {
            countdown = rootSeen ? kPatienceInRoot : kPatienceBeforeRoot;
            const size_t before = recordText_.size();
            recordText_ += input_.takeAll();
            // Only the new text (and the few characters a tag could straddle) is searched.
            size_t from = before > kRootEnd.size() ? before - kRootEnd.size() : 0;
            int taken = 0;
            for (;;) {
                rootSeen = rootSeen || recordText_.find(kRootStart, from) != std::string::npos;
                const size_t end = recordText_.find(kRootEnd, from);
                if (end == std::string::npos) break;
                // What came behind the record in the same read (but its own line end) is not
                // part of it.
                size_t cut = end + kRootEnd.size();
                while (cut < recordText_.size() && (recordText_[cut] == '\r' || recordText_[cut] == '\n'))
                    ++cut;
                const std::string record = recordText_.substr(0, cut);
                recordText_.erase(0, cut);
                rootSeen = false;
                from = 0;
                const bool answered = obs_.ProcessIncomingExposure(record);
                skipNextReading_ = true;
                tookRecords_ = true;
                countdown = answered ? 0 : kPatienceAfterNak;
                started = pump_.now(); // the repeated record gets its own time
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
                if (heldLongEnough()) break; // a flood: the user's input has waited long enough
            } else if (recordText_.size() > LargestRecord) {
                overlong = true; // longer than any record: noise, dropped below without an answer
                break;
            }
        } else {
            // The "<" may end one transfer and the rest follow in the next: one cycle's grace.
            countdown = firstCycle ? 1 : countdown - 1;
        }
        firstCycle = false;
        if (pump_.now() - started > LongestCollection) {
            overlong = true;
            break;
        }
        pump_.sleepAndPump(kCycleMs);
    } while (countdown > 0 && !lineFailed());

    obs_.setMousePointer(0);
    receiving_ = false;
    obs_.refreshStatus();
    pump_.sleepAndPump(0);
    recordText_.clear(); // an incomplete record is dropped
    // The newest exposure is shown after what the user did during the collection: a Remove or
    // a comment typed then is meant for the exposure on screen, not for the one that arrived.
    std::weak_ptr<bool> alive = alive_;
    pump_.postAfterHeldInput([this, alive] {
        if (!alive.expired()) obs_.Update_Data();
    });
    return !overlong;
}
