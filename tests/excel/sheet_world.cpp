#include "sheet_world.h"

#include "excel/calc/calc_backend.h"
#include "support/record_builder.h"

SheetWorld::SheetWorld(SheetKind kind) {
    if (kind == SheetKind::Memory) {
        auto m = std::make_unique<excel::MemorySpreadsheet>();
        m->running = true;
        memory_ = m.get();
        backend_ = std::move(m);
    } else {
        office_ = std::make_unique<HeadlessOffice>();
        excel::calc::CalcOptions o;
        o.profileUrl = office_->profileUrl();
        // A loaded test machine (several offices starting at once) may take many seconds to answer
        // one call, and a call broken off fails the test's later calls on the objects it holds; the
        // time limit itself is shown by the freeze tests.
        o.probeMs = o.answerMs = 60000;
        o.connectMs = 60000;
        backend_ = std::make_unique<excel::calc::CalcBackend>(o);
    }
    ctx.prompt = &prompt;
    log = std::make_unique<clsData>(ctx);
    officePrompt = std::make_unique<excel::WindowPrompt>(jobs, prompt);
    automation = std::make_unique<excel::Automation>(*backend_, *officePrompt, wait);
    automation->setClock([this] { return clockMs; });
    wait.clockMs = &clockMs;
    exporter = std::make_unique<excel::SpreadsheetExport>(
        *automation, jobs, ctx, [this]() -> clsData& { return *log; }, formats, panel,
        excel::PanelState{startRow, startCol, chartDataColumn, connected});
    ctx.excel = exporter.get();
}

std::string SheetWorld::newBook() {
    const std::string name = backend_->newBook();
    if (name.empty()) throw std::runtime_error("no new book");
    return name;
}

std::unique_ptr<excel::Book> SheetWorld::book(const std::string& name) {
    auto app = backend_->attach();
    return app ? app->book(name) : nullptr;
}

std::unique_ptr<excel::Book> SheetWorld::savedCopy(const std::string& name) {
    const std::string copy = book(name)->saveCopyAndOpen(dir.file("saved.ods"));
    return book(copy);
}

void addRecords(SheetWorld& w, const std::vector<std::string>& fixtureNames) {
    for (const auto& name : fixtureNames)
        w.log->ParseData(recordbuilder::readFixture(name), true, true);
}
