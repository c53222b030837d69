// What the Calc backend shares with the applications and books it hands out: its options, the
// office's pipes, the worker thread and the way to a new connection.
#pragma once

#include "excel/calc/calc_backend.h"
#include "excel/calc/office_link.h"
#include "excel/calc/office_pipe.h"

#include <com/sun/star/frame/XModel.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace excel::calc {

struct CalcBackend::State {
    CalcOptions options;
    OfficePipes pipes;
    std::shared_ptr<UnoWorker> worker;
    // After an office that did not answer, the calls of the next moment give up at once: one
    // refresh of the panel asks several times and must not wait each time.
    std::atomic<int64_t> quietUntil{0};
    static constexpr int64_t kQuietMs = 1000;

    // A new connection to the running office, with its desktop; null when no office runs.
    // fault::Busy when the office does not answer in time.
    std::shared_ptr<OfficeLink> connect();
    // Runs f on the worker on link's connection; a call out of time breaks the connection off.
    template <class F> auto call(OfficeLink& link, int limitMs, F f) -> decltype(f()) {
        return worker->call(limitMs, std::move(f), [&link] { link.breakOff(); });
    }
};

// The open spreadsheet documents with their titles, in the office's order (on the worker).
std::vector<std::pair<std::string, Reference<css::frame::XModel>>>
spreadsheets(const Reference<css::frame::XDesktop2>& desktop);

} // namespace excel::calc
