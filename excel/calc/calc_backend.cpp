#include "excel/calc/calc_backend.h"

#include "excel/calc/calc_book.h"
#include "excel/calc/calc_state.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <chrono>
#include <csignal>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace excel::calc {

using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Time the worker's own waits (pipe talk) leave to the caller's limit, which breaks them off.
constexpr int kGraceMs = 250;

} // namespace

std::vector<std::pair<std::string, Reference<css::frame::XModel>>>
spreadsheets(const Reference<css::frame::XDesktop2>& desktop) {
    std::vector<std::pair<std::string, Reference<css::frame::XModel>>> out;
    auto e = desktop->getComponents()->createEnumeration();
    while (e->hasMoreElements()) {
        UnoWorker::beat();
        Reference<css::sheet::XSpreadsheetDocument> doc(e->nextElement(), UNO_QUERY);
        if (!doc.is()) continue;
        Reference<css::frame::XTitle> title(doc, UNO_QUERY);
        Reference<css::frame::XModel> model(doc, UNO_QUERY);
        if (title.is() && model.is()) out.emplace_back(toUtf8(title->getTitle()), model);
    }
    return out;
}

std::shared_ptr<OfficeLink> CalcBackend::State::connect() {
    if (nowMs() < quietUntil) throw Fault(fault::Busy, "The office did not answer");
    auto link = std::make_shared<OfficeLink>(worker);
    const int budget = options.connectMs;
    try {
        const bool reached = call(*link, budget + kGraceMs, [&]() -> bool {
            const int64_t end = nowMs() + budget;
            const auto left = [end] { return static_cast<int>(std::max<int64_t>(0, end - nowMs())); };
            // Our pipe answers at once unless the office is busy.
            if (ownSocket(pipes.unoPath) && link->open(pipes.unoName)) return true;
            // Our pipe is not there yet: only an office that runs is asked to open it.
            switch (officeState(pipes, left())) {
            case OfficeState::None:
                return false;
            case OfficeState::NotAnswering:
                throw Fault(fault::Busy, "The office did not answer");
            case OfficeState::Runs:
                break;
            }
            if (!forwardAccept(pipes, left())) return false;
            // The office opens the pipe from its event loop, soon after it took the request.
            while (!(ownSocket(pipes.unoPath) && link->open(pipes.unoName))) {
                if (left() == 0) throw Fault(fault::Busy, "The office did not open its pipe in time");
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return true;
        });
        return reached ? link : nullptr;
    } catch (const Fault& f) {
        if (f.code() != fault::Busy) return nullptr;
        quietUntil = nowMs() + kQuietMs;
        throw;
    } catch (...) {
        return nullptr; // a stale pipe, a connection refused: no office to talk to
    }
}

namespace {

class CalcApplication : public Application {
  public:
    CalcApplication(std::shared_ptr<CalcBackend::State> state, std::shared_ptr<OfficeLink> link)
        : state_(std::move(state)), link_(std::move(link)) {}

    bool answers() override {
        // The office answers when it lists its documents in time and has one to answer from.
        try {
            return call(state_->options.probeMs, [this] { return !spreadsheets(link_->desktop()).empty(); });
        } catch (...) {
            return false;
        }
    }

    std::vector<std::string> bookNames() override {
        return call(state_->options.probeMs, [this] {
            std::vector<std::string> names;
            for (auto& [title, model] : spreadsheets(link_->desktop()))
                names.push_back(title);
            return names;
        });
    }

    std::unique_ptr<Book> book(const std::string& name) override {
        auto model = call(state_->options.probeMs, [&] {
            for (auto& [title, m] : spreadsheets(link_->desktop()))
                if (title == name) return m;
            return Reference<css::frame::XModel>();
        });
        if (!model.is()) return nullptr;
        return makeCalcBook(state_, link_, model, name);
    }

    std::optional<std::pair<int32_t, int32_t>> activeCell() override {
        try {
            return call(state_->options.probeMs, [this]() -> std::optional<std::pair<int32_t, int32_t>> {
                Reference<css::frame::XModel> model(link_->desktop()->getCurrentComponent(), UNO_QUERY);
                if (!model.is()) {
                    // Without a window (a headless office) the newest document stands in.
                    auto docs = spreadsheets(link_->desktop());
                    if (docs.empty()) return std::nullopt;
                    model = docs.back().second;
                }
                Reference<css::view::XSelectionSupplier> selection(model->getCurrentController(), UNO_QUERY);
                Reference<css::sheet::XSpreadsheetView> view(selection, UNO_QUERY);
                if (!selection.is() || !view.is()) return std::nullopt;
                if (!isWorksheet(view->getActiveSheet())) return std::nullopt;
                Reference<css::sheet::XCellRangeAddressable> range(selection->getSelection(), UNO_QUERY);
                if (!range.is()) return std::nullopt;
                const auto a = range->getRangeAddress();
                return std::make_pair(a.StartRow + 1, a.StartColumn + 1);
            });
        } catch (...) {
            return std::nullopt;
        }
    }

    // A new document with a further worksheet in front of its first one, which becomes active;
    // its title.
    std::string addBook() {
        return call(state_->options.createMs, [this] {
            Reference<css::frame::XComponentLoader> loader(link_->desktop(), UNO_QUERY_THROW);
            auto component = loader->loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                                          css::uno::Sequence<css::beans::PropertyValue>());
            UnoWorker::beat();
            Reference<css::sheet::XSpreadsheetDocument> doc(component, UNO_QUERY_THROW);
            auto sheets = doc->getSheets();
            rtl::OUString name;
            for (int n = 2; name.isEmpty() || sheets->hasByName(name); ++n)
                name = "Sheet" + rtl::OUString::number(n);
            sheets->insertNewByName(name, 0);
            Reference<css::frame::XModel> model(doc, UNO_QUERY_THROW);
            Reference<css::sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY);
            Reference<css::sheet::XSpreadsheet> sheet(sheets->getByName(name), UNO_QUERY);
            if (view.is() && sheet.is()) view->setActiveSheet(sheet);
            return toUtf8(Reference<css::frame::XTitle>(doc, UNO_QUERY_THROW)->getTitle());
        });
    }

  private:
    // One call on the worker; a connection broken off by an earlier call is made anew first.
    template <class F> auto call(int limitMs, F f) -> decltype(f()) {
        if (link_->broken()) {
            auto fresh = state_->connect();
            if (!fresh) throw Fault(fault::Gone, "The office was closed");
            link_ = std::move(fresh);
        }
        return state_->call(*link_, limitMs, [&] {
            try {
                return f();
            } catch (...) {
                rethrowAsFault();
            }
        });
    }

    std::shared_ptr<CalcBackend::State> state_;
    std::shared_ptr<OfficeLink> link_;
};

bool startOffice(const CalcOptions& o, const OfficePipes& pipes) {
    std::vector<std::string> args{o.soffice};
    if (!o.profileUrl.empty()) args.push_back("-env:UserInstallation=" + o.profileUrl);
    args.insert(args.end(),
                {"--nologo", "--norestore", "--nodefault", "--accept=pipe,name=" + pipes.unoName + ";urp;"});
    args.insert(args.end(), o.startArguments.begin(), o.startArguments.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The launcher quits once the office runs on its own; the office outlives the program.
    if (::posix_spawnp(&pid, o.soffice.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}

std::string profileOf(const CalcOptions& o) {
    return o.profileUrl.empty() ? defaultProfileUrl() : o.profileUrl;
}

} // namespace

CalcBackend::CalcBackend(CalcOptions options) : state_(std::make_shared<State>()) {
    // The office may close its end of a connection at any moment (the user quits it); a write
    // to it must fail as a write, not end the program.
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction old {};
        if (::sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
            std::signal(SIGPIPE, SIG_IGN);
    });
    state_->pipes = officePipes(profileOf(options));
    state_->worker = std::make_shared<UnoWorker>(options.pumpEvents);
    state_->options = std::move(options);
}

CalcBackend::~CalcBackend() = default;

const CalcOptions& CalcBackend::options() const {
    return state_->options;
}

std::unique_ptr<Application> CalcBackend::attach() {
    auto link = state_->connect();
    if (!link) return nullptr;
    return std::make_unique<CalcApplication>(state_, std::move(link));
}

std::string CalcBackend::newBook() {
    std::unique_ptr<Application> app;
    try {
        app = attach();
    } catch (const Fault&) {
        return "";
    }
    if (!app) {
        const CalcOptions& o = state_->options;
        OfficeState office = OfficeState::None;
        try {
            office = state_->worker->call(o.connectMs + kGraceMs,
                                          [&] { return officeState(state_->pipes, o.connectMs); }, {});
        } catch (const Fault&) {
            return "";
        }
        if (office != OfficeState::None || !startOffice(o, state_->pipes)) return "";
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            try {
                app = attach();
            } catch (const Fault&) {
            }
            if (app) break;
            const int elapsed = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     std::chrono::steady_clock::now() - start)
                                                     .count());
            if (elapsed > o.startMs) return "";
            if (o.startWait) {
                if (!o.startWait(elapsed)) return "";
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    }
    try {
        return static_cast<CalcApplication&>(*app).addBook();
    } catch (...) {
        return "";
    }
}

} // namespace excel::calc
