/*
 * Test helpers that poll with deadlines on the steady clock: waitUntil re-runs a predicate every 2
 * ms, readBytes polls a non-blocking fd and gathers at most n bytes, and writeBytes retries
 * partial and would-block writes for up to 5 s.
 */
#include "sim/wait.h"

#include <cerrno>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace sim {

using Clock = std::chrono::steady_clock;

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (!done()) {
        // done is tested before the deadline, so a zero timeout still checks once, and a condition
        // that is met on the last check counts as met.
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::vector<uint8_t> readBytes(int fd, size_t n, std::chrono::milliseconds timeout) {
    std::vector<uint8_t> out;
    const auto end = Clock::now() + timeout;
    while (out.size() < n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        uint8_t buf[4096];
        // The read is capped at what is still missing, so no more than n bytes ever come back; a
        // poll that times out or fails only loops to work out the time left.
        const ssize_t got = read(fd, buf, std::min(sizeof buf, n - out.size()));
        if (got > 0) out.insert(out.end(), buf, buf + got);
    }
    return out;
}

bool writeBytes(int fd, const std::vector<uint8_t>& bytes) {
    size_t at = 0;
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (at < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n > 0) {
            at += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (Clock::now() > end) return false;
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 10);
        } else {
            return false;
        }
    }
    return true;
}

} // namespace sim
