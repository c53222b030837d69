// Collection of exposure-record text: the instrument sends a record as tag text outside the
// framing, starting with "<" and ending with "</Tavo>", in chunks with gaps between them.
#include "link/core/link_engine.h"

namespace {

constexpr const char* kRootStart = "<Tavo ";
constexpr const char* kRootEnd = "</Tavo>";
constexpr int kCycleMs = 50;
constexpr int kPatienceBeforeRoot = 5; // empty cycles, while the root element has not come
constexpr int kPatienceInRoot = 20;    // empty cycles, once it has
constexpr int kPatienceAfterNak = 10;  // empty cycles for the record to come again

} // namespace

void LinkEngine::collectRecord() {
    recordText_ += '<';
    receiving_ = true;
    obs_.refreshStatus();
    obs_.setMousePointer(11);
    pump_.sleepAndPump(0);

    int countdown = 0;
    bool firstCycle = true;
    do {
        if (input_.count() > 0) {
            countdown =
                recordText_.find(kRootStart) != std::string::npos ? kPatienceInRoot : kPatienceBeforeRoot;
            recordText_ += input_.takeAll();
            const size_t end = recordText_.find(kRootEnd);
            if (end != std::string::npos) {
                // What came behind the record in the same read (but its own line end) is not
                // part of it: it is read again as the bytes after a record.
                size_t cut = end + std::char_traits<char>::length(kRootEnd);
                while (cut < recordText_.size() && (recordText_[cut] == '\r' || recordText_[cut] == '\n'))
                    ++cut;
                input_.putBack(recordText_.substr(cut));
                const std::string record = recordText_.substr(0, cut);
                recordText_.clear();
                const bool answered = obs_.ProcessIncomingExposure(record);
                skipNextReading_ = true;
                countdown = answered ? 0 : kPatienceAfterNak;
            }
        } else {
            // The "<" may end one transfer and the rest follow in the next: one cycle's grace.
            countdown = firstCycle ? 1 : countdown - 1;
        }
        firstCycle = false;
        pump_.sleepAndPump(kCycleMs);
    } while (countdown > 0);

    obs_.setMousePointer(0);
    receiving_ = false;
    obs_.refreshStatus();
    pump_.sleepAndPump(0);
    recordText_.clear(); // an incomplete record is dropped
    obs_.Update_Data();
}
