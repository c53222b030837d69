// What the Calc backend shares with the applications and books it hands out: its options, the
// office's pipes, the watch over the calls in progress and the way to a new connection.
#pragma once

#include "excel/calc/calc_backend.h"
#include "excel/calc/call_watch.h"
#include "excel/calc/office_link.h"
#include "excel/calc/office_pipe.h"

#include <com/sun/star/frame/XModel.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace excel::calc {

struct CalcBackend::State {
    CalcOptions options;
    OfficePipes pipes;
    std::unique_ptr<CallWatch> watch;
    // After an office that did not answer, the calls of the next moment give up at once: one
    // refresh of the panel asks several times and must not wait each time.
    std::atomic<int64_t> quietUntil{0};
    static constexpr int64_t kQuietMs = 1000;
    // Counts breakOff: a wait for a starting office ends when it moves.
    std::atomic<int> breakOffs{0};

    // Who is told of an office not used for safety's sake (onRefused); told once of what is at
    // the name (a refresh of the panel asks several times, and each return to the window), again
    // once something else is there, once nothing was refused in between, or when the user asks
    // for a new book.
    std::mutex refusedMutex;
    std::function<void(const std::string&)> tellRefused;
    std::string refusedTold; // what was at the name when it was told (PipeSeen::what)
    // Whether a socket of the user alone is at path (false: the name is free), by look (our pipe
    // or the office's own); with clearDead, a socket of the user's that nobody listens on is
    // cleared first. Anything else is told and thrown as a fault (see PipeName).
    bool pipeThere(const std::string& path, PipeSeen (*look)(const std::string&), bool clearDead);
    // Nothing is refused now: what is met next is told even if it was told before.
    void forgetRefusal();

    // A new connection to the running office, with its desktop; null when no office runs.
    // fault::Busy when the office does not answer in time.
    std::shared_ptr<OfficeLink> connect();
    // Runs f, on the calling thread, as one call on link's connection, watched (see CallWatch):
    // limitMs > 0 is its own limit, 0 lets it work while the office is alive. A call broken off
    // is a fault::Busy.
    template <class F> auto call(OfficeLink& link, int limitMs, F f) -> decltype(f()) {
        CallWatch::Guard guard(
            *watch, [&link] { link.breakOff(); }, limitMs);
        try {
            return f();
        } catch (...) {
            if (link.broken()) throw Fault(fault::Busy, "The office did not answer in time");
            throw;
        }
    }
};

// The open spreadsheet documents with their titles, in the office's order.
std::vector<std::pair<std::string, Reference<css::frame::XModel>>>
spreadsheets(const Reference<css::frame::XDesktop2>& desktop);

} // namespace excel::calc
