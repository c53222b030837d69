// How soon the instrument gets its answer: from the last byte of an exposure record on the line
// to the program's ACK, for the whole program (main window, link, decoding, display) against the
// simulated instrument on a pseudo-terminal. Records are sent one after another, each after a
// random pause, so they reach the 100 ms receive poll at random phases. Each iteration is one
// record; the counters give the median and the largest of them. The aim: a median within 10 ms
// of half the poll period, a maximum below 150 ms, with and without the automatic export of each
// exposure's row to a running Calc (a headless office of the benchmark's own).
#include "app/link_glue.h"
#include "app/main_window.h"
#include "app/spreadsheet_panel.h"
#include "excel/calc/calc_backend.h"
#include "excel/headless_office.h" // tests/excel
#include "model/data.h"
#include "sim/data_folder.h"
#include "sim/on_com.h"
#include "support/record_builder.h"
#include "support/recording_sound.h"
#include "support/scripted_prompt.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

using std::chrono::milliseconds;

constexpr int kCom = 7;
constexpr int kPollMs = 100;

// Runs the program's event loop, as the program itself does (it wakes exactly when a timer is
// due), until done() holds or ms pass; done() is looked at every millisecond.
bool runEventLoop(
    int ms, const std::function<bool()>& done = [] { return false; }) {
    QEventLoop loop;
    QTimer look, end;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    look.setTimerType(Qt::PreciseTimer);
    end.setTimerType(Qt::PreciseTimer);
    look.start(1);
    end.start(ms);
    if (!done()) loop.exec();
    return done();
}

void lastRecordByteToAck(benchmark::State& state, bool exportToCalc) {
    if (const std::string why = sim::quillonMissing(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    std::unique_ptr<HeadlessOffice> office;
    std::unique_ptr<excel::calc::CalcBackend> calc;
    if (exportToCalc) {
        try {
            office = std::make_unique<HeadlessOffice>();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        excel::calc::CalcOptions o; // the program's own time limits
        o.profileUrl = office->profileUrl();
        calc = std::make_unique<excel::calc::CalcBackend>(o);
    }
    sim::TempDataFolder folder;
    TempDir programDir;
    ScriptedPrompt prompt;
    RecordingSound sound;
    auto instrument = sim::startOnCom(kCom, folder.dataFolder());
    TempDir::write(folder.dataFolder() + "/mirelon.ini",
                   "[Settings]\r\nCOM=" + std::to_string(kCom) + "\r\n");
    MainServices services;
    services.prompt = &prompt;
    services.sound = &sound;
    services.programFolder = programDir.path().string();
    services.devices = [] { return std::vector<ports::SerialDevice>{}; };
    services.spreadsheet = calc.get();
    frmMain w(std::move(services));
    w.show();
    if (exportToCalc) {
        // New Book chooses the book that every arriving exposure's row then goes to.
        w.spreadsheet().boxInitExcel_Click();
        runEventLoop(120000, [&] { return !w.spreadsheet().busy(); });
        if (w.combBooks->currentIndex() < 1) {
            state.SkipWithError("no book in the office");
            return;
        }
    }

    w.boxStartStop_Click();
    if (w.session().linkStopped ||
        !runEventLoop(5000, [&] { return instrument->replies().size() >= 4 && w.link().engine().idle(); })) {
        state.SkipWithError("the link did not start");
        return;
    }
    instrument->clearReceived();
    if (exportToCalc && !w.session().ExcelConnected) {
        state.SkipWithError("the chosen book is not connected");
        return;
    }

    const std::string record = recordbuilder::readFixture("record_v600_rf.txt");
    std::mt19937 random(20240305);
    std::uniform_int_distribution<int> phase(0, kPollMs - 1);
    std::vector<double> ms;
    for (auto _ : state) {
        runEventLoop(phase(random)); // the program goes on meanwhile: the poll keeps its rhythm
        const size_t answered = instrument->received().size();
        instrument->sendRecord(record);
        // The record is small: the simulator has written its last byte a moment later.
        if (!instrument->waitUntilSent(milliseconds(2000))) {
            state.SkipWithError("the record was not sent");
            return;
        }
        const auto lastByte = sim::Clock::now();
        if (!runEventLoop(5000, [&] { return instrument->received().size() > answered; })) {
            state.SkipWithError("no answer");
            return;
        }
        const sim::Instrument::Received answer = instrument->received().at(answered);
        const double took = std::chrono::duration<double, std::milli>(answer.at - lastByte).count();
        if (answer.byte != 0x06) {
            state.SkipWithError("the record was not acknowledged");
            return;
        }
        ms.push_back(took);
        state.SetIterationTime(took / 1000);
    }
    // The last rows go out before the link stops.
    runEventLoop(30000, [&] { return !w.spreadsheet().exporter().exporting(); });
    w.boxStartStop_Click();

    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    state.counters["records"] = static_cast<double>(n);
    state.counters["median_ms"] = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    state.counters["max_ms"] = ms.back();
    state.counters["logged"] = w.session().gData->ExpCount();
    if (exportToCalc) {
        state.counters["rows"] = w.session().startRow - 1;
        state.counters["messages"] = static_cast<double>(prompt.calls.size());
    }
}

void BM_LastRecordByteToAck(benchmark::State& state) {
    lastRecordByteToAck(state, false);
}
BENCHMARK(BM_LastRecordByteToAck)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same with automatic export to a running Calc.
void BM_LastRecordByteToAck_AutomaticExportToCalc(benchmark::State& state) {
    lastRecordByteToAck(state, true);
}
BENCHMARK(BM_LastRecordByteToAck_AutomaticExportToCalc)
    ->Iterations(60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
