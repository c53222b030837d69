// Recovery at start-up of a store of n received records, each followed by the note of the comment
// the user typed for it: the program's own recovery (the session, without a window) reads the
// store, parses its records into the log and gives every exposure its comment back. Each note is
// matched to its exposure once, so time per exposure should stay flat from 1,000 to 5,000
// exposures (parsing the records takes nearly all of it). Notes searched for among all the
// records add time growing with n squared: a third more at 5,000 already, three to five times as
// much at 20,000 (an ->Arg(20000) shows it; that size alone takes half a minute and 2.7 GB).
// Records arrive seven seconds apart, to the millisecond. Each size is recovered once untimed
// first (that recovery's log names the exposures for the notes), so that the timed runs find the
// memory a log of that size takes already mapped, as the later runs of a size do anyway.
#include "app/main_session.h"
#include "bench/realistic_record.h"
#include "model/data.h"
#include "model/exposure.h"
#include "model/stored_records.h"
#include "support/scripted_prompt.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using benchrecords::realisticRecord;

std::string commentFor(int i) {
    return "Room 3, tube B, focus 0.6, exposure " + std::to_string(i + 1);
}

// A session on the folder, started as the window starts it, up to the recovery offer.
std::unique_ptr<MainSession> startedOn(platform::Prompt& prompt, const std::string& folder) {
    auto s = std::make_unique<MainSession>(prompt, folder);
    s->dataFolder = folder;
    s->createLog();
    s->resolveDataFolder();
    s->readSettings();
    return s;
}

// The store read and its exposures recovered, as a Yes to the offer does: false when the store
// offered nothing or the recovery did not end at once (it waits for nothing here: there is no
// last file to append to).
bool recover(MainSession& s) {
    if (!s.createRecoveryStore()) return false;
    auto recovery = s.RecoverUnsavedExposures();
    recovery.start();
    return recovery.done() && !recovery.failed();
}

// A data folder whose store holds n records, each followed by its comment's note; made once per
// size. The notes name the exposures by their receive times and the keys of their kept texts, as
// the window does.
struct Store {
    TempDir folder;
    int n = 0;
    std::string error; // why the store could not be made
};

const Store& store(int n) {
    static std::map<int, std::unique_ptr<Store>> made;
    auto& slot = made[n];
    if (slot) return *slot;
    slot = std::make_unique<Store>();
    slot->n = n;
    const std::string folder = slot->folder.path().string();
    const std::string path = slot->folder.file("exposures.tmp");
    const vb::Date start = vb::DateSerial(2026, 12, 15) + vb::TimeSerial(8, 0, 0);
    std::vector<std::string> records;
    std::string text;
    for (int i = 0; i < n; ++i) {
        records.push_back(
            storedRecordEntry(realisticRecord(i), start + (7.0 * i + 0.001 * (i % 1000)) / 86400.0));
        text += records.back();
    }
    TempDir::write(path, text);
    ScriptedPrompt prompt;
    const auto s = startedOn(prompt, folder);
    if (!recover(*s) || s->gData->ExpCount() != n) {
        slot->error = "the records without notes were not recovered";
        return *slot;
    }
    text.clear();
    for (int i = 0; i < n; ++i) {
        const clsExposure& e = *s->gData->Exposure(i + 1);
        text += records[i] + storedCommentEntry(commentFor(i), receivedAt(e).value_or(0),
                                                storedRecordKey(e.ExposureData()));
    }
    TempDir::write(path, text);
    return *slot;
}

void BM_RecoverCommentedExposures(benchmark::State& state) {
    const Store& s = store(static_cast<int>(state.range(0)));
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const std::string folder = s.folder.path().string();
    ScriptedPrompt prompt; // no box is expected
    for (auto _ : state) {
        state.PauseTiming();
        auto session = startedOn(prompt, folder);
        state.ResumeTiming();

        const bool recovered = recover(*session);

        state.PauseTiming();
        const clsData& log = *session->gData;
        if (!recovered || log.ExpCount() != s.n) {
            state.SkipWithError(
                ("recovery gave back " + std::to_string(log.ExpCount()) + " exposures").c_str());
            break;
        }
        for (int32_t i = 1; i <= log.ExpCount(); ++i) {
            if (log.Exposure(i)->ExpComment != commentFor(i - 1)) {
                state.SkipWithError(("exposure " + std::to_string(i) + " lost its comment").c_str());
                break;
            }
        }
        session.reset(); // freeing the log is not part of recovery
        state.ResumeTiming();
    }
    if (!prompt.calls.empty()) state.SkipWithError(("asked: " + prompt.calls.front().text).c_str());
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_RecoverCommentedExposures)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
