/*
 * Reads received bytes through a put-back deque that is always drained before the port's queue, so
 * count, byte and takeAll see put-back bytes first; a missing port object counts as an empty
 * queue.
 */
#include "link/core/link_input.h"

#include <limits>

int32_t LinkInput::count() {
    const int32_t queued = port_ ? port_->InBufferCount() : 0;
    const auto kept = static_cast<int32_t>(back_.size());
    // The sum is capped at the int32 maximum instead of wrapping, so a full queue plus put-back
    // bytes never turns negative.
    return queued > std::numeric_limits<int32_t>::max() - kept ? std::numeric_limits<int32_t>::max()
                                                               : queued + kept;
}

uint8_t LinkInput::byte() {
    if (!back_.empty()) {
        const uint8_t b = back_.front();
        back_.pop_front();
        return b;
    }
    return port_ ? port_->InputByte() : 0;
}

std::string LinkInput::takeAll() {
    std::string out(back_.begin(), back_.end());
    back_.clear();
    if (port_ && port_->InBufferCount() > 0) out += port_->InputString();
    return out;
}

void LinkInput::putBack(const std::string& bytes) {
    // The bytes go in front of any still put back; trimming from the front keeps the last limit
    // bytes: limit 4, back "xy", putBack "abc" gives "abcxy", then "bcxy".
    back_.insert(back_.begin(), bytes.begin(), bytes.end());
    if (back_.size() > limit_)
        back_.erase(back_.begin(), back_.begin() + static_cast<std::ptrdiff_t>(back_.size() - limit_));
}

void LinkInput::dropUntil(bool (*keep)(uint8_t)) {
    // The count is taken once, so bytes arriving during the loop are not examined; the accepted
    // byte is pushed back to be read next.
    for (int32_t waiting = count(); waiting > 0; --waiting) {
        const uint8_t b = byte();
        if (keep(b)) {
            back_.push_front(b);
            return;
        }
    }
}
