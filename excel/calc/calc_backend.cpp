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
#include <cstdlib>
#include <mutex>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIRELON_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MIRELON_ADDRESS_SANITIZER 1
#endif

#ifdef MIRELON_ADDRESS_SANITIZER
// The sanitizer build: the office's UNO runtime keeps the type descriptions and names it reads for
// the whole life of the process and never frees them. The leak check leaves out whatever was
// allocated inside its two libraries: that takes in the UNO strings and sequences this program
// makes too, so a leak of those would not be seen here.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libuno_cppu.so\nleak:libuno_sal.so\n";
}
#endif

namespace excel::calc {

using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

std::vector<std::pair<std::string, Reference<css::frame::XModel>>>
spreadsheets(const Reference<css::frame::XDesktop2>& desktop) {
    std::vector<std::pair<std::string, Reference<css::frame::XModel>>> out;
    auto e = desktop->getComponents()->createEnumeration();
    while (e->hasMoreElements()) {
        CallWatch::beat();
        Reference<css::sheet::XSpreadsheetDocument> doc(e->nextElement(), UNO_QUERY);
        if (!doc.is()) continue;
        Reference<css::frame::XTitle> title(doc, UNO_QUERY);
        Reference<css::frame::XModel> model(doc, UNO_QUERY);
        if (title.is() && model.is()) out.emplace_back(toUtf8(title->getTitle()), model);
    }
    return out;
}

std::shared_ptr<OfficeLink> CalcBackend::State::connect() {
    const auto notAnswering = [this](const char* what) {
        quietUntil = steadyMs() + kQuietMs;
        return Fault(fault::Busy, what);
    };
    if (steadyMs() < quietUntil) throw Fault(fault::Busy, "The office did not answer");
    const int64_t end = steadyMs() + options.connectMs;
    const auto left = [end] { return static_cast<int>(std::max<int64_t>(0, end - steadyMs())); };
    // Each try on a link of its own, which closing the program can break off.
    const auto open = [&]() -> std::shared_ptr<OfficeLink> {
        auto link = std::make_shared<OfficeLink>();
        OfficeLink::Opened opened = OfficeLink::Opened::NoOffice;
        {
            CallWatch::Guard guard(
                *watch, [&link] { link->breakOff(); }, options.connectMs);
            opened = link->open(pipes.unoPath, end);
        }
        if (opened == OfficeLink::Opened::NotAnswering) throw notAnswering("The office did not answer");
        return opened == OfficeLink::Opened::Yes ? link : nullptr;
    };
    try {
        // Our pipe answers at once unless the office is busy; one left behind by an office that
        // ended has nobody behind it.
        if (pipeThere(pipes.unoPath, lookAtPipe, true))
            if (auto link = open()) {
                forgetRefusal();
                return link;
            }
        // Our pipe is not there: only an office that runs, and whose own pipe is the user's alone,
        // is asked to open it.
        const bool officePipe = pipeThere(pipes.singleInstance, lookAtOfficePipe, true);
        forgetRefusal();
        if (!officePipe) return nullptr;
        switch (officeState(pipes, left())) {
        case OfficeState::None:
            return nullptr;
        case OfficeState::NotAnswering:
            throw notAnswering("The office did not answer");
        case OfficeState::Runs:
            break;
        }
        if (!forwardAccept(pipes, left())) return nullptr;
        // The office opens the pipe from its event loop, soon after it took the request.
        for (;;) {
            if (pipeThere(pipes.unoPath, lookAtPipe, false))
                if (auto link = open()) return link;
            if (left() == 0) throw notAnswering("The office did not open its pipe in time");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    } catch (const Fault&) {
        throw;
    } catch (...) {
        return nullptr; // a stale pipe, a connection refused: no office to talk to
    }
}

bool CalcBackend::State::pipeThere(const std::string& path, PipeSeen (*look)(const std::string&),
                                   bool clearDead) {
    PipeSeen seen = look(path);
    // A socket of the user's that an office left when it ended reaches nobody: it holds nothing
    // back. Not while the office is opening our pipe, which it may not listen on yet.
    if (clearDead && seen.kind == PipeName::OpenToOthers && clearDeadSocket(path)) seen = look(path);
    if (seen.kind == PipeName::Free || seen.kind == PipeName::Ours) return seen.kind == PipeName::Ours;
    std::lock_guard lock(refusedMutex);
    if (tellRefused && seen.what != refusedTold) {
        refusedTold = seen.what;
        tellRefused(seen.why);
    }
    throw Fault(fault::Other, seen.why);
}

void CalcBackend::State::forgetRefusal() {
    std::lock_guard lock(refusedMutex);
    refusedTold.clear();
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
        return call(kWorking, [this] {
            std::vector<std::string> names;
            for (auto& [title, model] : spreadsheets(link_->desktop()))
                names.push_back(title);
            return names;
        });
    }

    std::unique_ptr<Book> book(const std::string& name) override {
        auto model = call(kWorking, [&] {
            for (auto& [title, m] : spreadsheets(link_->desktop()))
                if (title == name) return m;
            return Reference<css::frame::XModel>();
        });
        if (!model.is()) return nullptr;
        return makeCalcBook(state_, link_, model, name);
    }

    std::optional<std::pair<int32_t, int32_t>> activeCell() override {
        try {
            return call(kWorking, [this]() -> std::optional<std::pair<int32_t, int32_t>> {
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
        return call(kWorking, [this] {
            Reference<css::frame::XComponentLoader> loader(link_->desktop(), UNO_QUERY_THROW);
            auto component = loader->loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                                          css::uno::Sequence<css::beans::PropertyValue>());
            CallWatch::beat();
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
    // A call that may take the time its work needs while the office is alive.
    static constexpr int kWorking = 0;

    // One watched call; a connection broken off by an earlier call is made anew first.
    template <class F> auto call(int limitMs, F f) -> decltype(f()) {
        if (link_->broken()) {
            link_->letGo(); // what was obtained over the broken connection goes first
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

// The command's file: as given when it names a path, else found in the folders of PATH (those
// given as absolute paths only: never one of the current folder). "" when there is none.
std::string commandFile(const std::string& command) {
    if (command.find('/') != std::string::npos) return ::access(command.c_str(), X_OK) == 0 ? command : "";
    const char* path = std::getenv("PATH");
    for (std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
         !folders.empty();) {
        const size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        if (folder.empty() || folder.front() != '/') continue;
        const std::string file = std::string(folder) + "/" + command;
        if (::access(file.c_str(), X_OK) == 0) return file;
    }
    return "";
}

bool startOffice(const CalcOptions& o, const OfficePipes& pipes) {
    const std::string soffice = commandFile(o.soffice);
    if (soffice.empty()) return false;
    // The office makes its pipes with the umask it starts with: 077 makes them the user's alone,
    // whatever the user's own umask. A shell sets it, as nothing else can for a program started
    // from a program with threads.
    std::vector<std::string> args{"/bin/sh", "-c", "umask 077 && exec \"$0\" \"$@\"", soffice};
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
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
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
    state_->watch = std::make_unique<CallWatch>(
        [path = state_->pipes.unoPath, bound = options.aliveMs] { return bridgeAnswers(path, bound); },
        options.answerMs, options.workMs);
    state_->options = std::move(options);
}

void CalcBackend::onRefused(std::function<void(const std::string&)> tell) {
    std::lock_guard lock(state_->refusedMutex);
    state_->tellRefused = std::move(tell);
}

void CalcBackend::breakOff() {
    ++state_->breakOffs;
    state_->watch->breakOffAll();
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
    // Asked for by the user: a refused pipe is told again, whatever the panel was told before.
    state_->forgetRefusal();
    std::unique_ptr<Application> app;
    try {
        app = attach();
    } catch (const Fault&) {
        return "";
    }
    if (!app) {
        const CalcOptions& o = state_->options;
        if (officeState(state_->pipes, o.connectMs) != OfficeState::None || !startOffice(o, state_->pipes))
            return "";
        const int64_t start = steadyMs();
        const int breakOffs = state_->breakOffs;
        for (;;) {
            try {
                app = attach();
            } catch (const Fault&) {
            }
            if (app) break;
            // The program closing ends the wait as well.
            if (steadyMs() - start > o.startMs || state_->breakOffs != breakOffs) return "";
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    try {
        return static_cast<CalcApplication&>(*app).addBook();
    } catch (...) {
        return "";
    }
}

} // namespace excel::calc
