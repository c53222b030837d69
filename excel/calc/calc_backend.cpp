#include "excel/calc/calc_backend.h"

#include "excel/calc/calc_book.h"
#include "excel/calc/office_pipe.h"
#include "excel/calc/uno_support.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <csignal>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace excel::calc {

namespace {

using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

// The open spreadsheet documents with their titles, in the office's order.
std::vector<std::pair<std::string, Reference<css::frame::XModel>>>
spreadsheets(const Reference<css::frame::XDesktop2>& desktop) {
    std::vector<std::pair<std::string, Reference<css::frame::XModel>>> out;
    auto e = desktop->getComponents()->createEnumeration();
    while (e->hasMoreElements()) {
        Reference<css::sheet::XSpreadsheetDocument> doc(e->nextElement(), UNO_QUERY);
        if (!doc.is()) continue;
        Reference<css::frame::XTitle> title(doc, UNO_QUERY);
        Reference<css::frame::XModel> model(doc, UNO_QUERY);
        if (title.is() && model.is()) out.emplace_back(toUtf8(title->getTitle()), model);
    }
    return out;
}

class CalcApplication : public Application {
  public:
    CalcApplication(Reference<css::uno::XComponentContext> remote, const CalcOptions& options)
        : remote_(std::move(remote)), options_(options) {
        desktop_ = css::frame::Desktop::create(remote_);
    }

    bool answers() override {
        // The office answers when it lists its documents in time and has one to answer from.
        auto desktop = desktop_;
        try {
            return timed(options_.probeMs, [desktop] { return !spreadsheets(desktop).empty(); });
        } catch (...) {
            return false;
        }
    }

    std::vector<std::string> bookNames() override {
        try {
            std::vector<std::string> names;
            for (auto& [title, model] : spreadsheets(desktop_))
                names.push_back(title);
            return names;
        } catch (...) {
            rethrowAsFault();
        }
    }

    std::unique_ptr<Book> book(const std::string& name) override {
        try {
            for (auto& [title, model] : spreadsheets(desktop_))
                if (title == name) return makeCalcBook(remote_, desktop_, model, options_.probeMs);
            return nullptr;
        } catch (...) {
            rethrowAsFault();
        }
    }

    std::optional<std::pair<int32_t, int32_t>> activeCell() override {
        try {
            Reference<css::frame::XModel> model(desktop_->getCurrentComponent(), UNO_QUERY);
            if (!model.is()) {
                // Without a window (a headless office) the newest document stands in.
                auto docs = spreadsheets(desktop_);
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
        } catch (...) {
            return std::nullopt;
        }
    }

    // A new document with a further worksheet in front of its first one, which becomes active.
    bool addBook() {
        Reference<css::frame::XComponentLoader> loader(desktop_, UNO_QUERY_THROW);
        auto component = loader->loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                                      css::uno::Sequence<css::beans::PropertyValue>());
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
        return true;
    }

  private:
    Reference<css::uno::XComponentContext> remote_;
    Reference<css::frame::XDesktop2> desktop_;
    const CalcOptions& options_;
};

// Connects to our pipe; null when nothing listens there.
Reference<css::uno::XComponentContext> connect(const OfficePipes& pipes, int ms) {
    if (!ownSocket(pipes.unoPath)) return {};
    const auto local = localContext();
    const rtl::OUString url = fromUtf8("uno:pipe,name=" + pipes.unoName + ";urp;StarOffice.ComponentContext");
    try {
        return timed(ms, [local, url]() -> Reference<css::uno::XComponentContext> {
            try {
                auto resolver = css::bridge::UnoUrlResolver::create(local);
                return Reference<css::uno::XComponentContext>(resolver->resolve(url), UNO_QUERY);
            } catch (const css::connection::NoConnectException&) {
                return {};
            }
        });
    } catch (const Fault&) {
        throw;
    } catch (...) {
        return {};
    }
}

std::string profileOf(const CalcOptions& o) {
    return o.profileUrl.empty() ? defaultProfileUrl() : o.profileUrl;
}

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

} // namespace

CalcBackend::CalcBackend(CalcOptions options) : options_(std::move(options)) {
    // The office may close its end of a connection at any moment (the user quits it); a write
    // to it must fail as a write, not end the program.
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction old {};
        if (::sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
            std::signal(SIGPIPE, SIG_IGN);
    });
}
CalcBackend::~CalcBackend() = default;

std::unique_ptr<Application> CalcBackend::attach() {
    const OfficePipes pipes = officePipes(profileOf(options_));
    try {
        // Our pipe answers at once unless the office is busy.
        auto remote = connect(pipes, 4 * options_.probeMs);
        if (!remote.is()) {
            // Our pipe is not there yet: only an office that runs is asked to open it.
            switch (officeState(pipes, options_.connectMs)) {
            case OfficeState::None:
                return nullptr;
            case OfficeState::NotAnswering:
                throw Fault(fault::Busy, "The office did not answer");
            case OfficeState::Runs:
                break;
            }
            if (!forwardAccept(pipes, options_.connectMs)) return nullptr;
            // The office opens the pipe from its event loop, soon after it took the request.
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.connectMs);
            while (!(remote = connect(pipes, options_.connectMs)).is() &&
                   std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!remote.is()) return nullptr;
        }
        return std::make_unique<CalcApplication>(remote, options_);
    } catch (const Fault& f) {
        if (f.code() == fault::Busy) throw;
        return nullptr;
    } catch (...) {
        return nullptr;
    }
}

bool CalcBackend::newBook() {
    const OfficePipes pipes = officePipes(profileOf(options_));
    std::unique_ptr<Application> app;
    try {
        app = attach();
    } catch (const Fault&) {
        return false;
    }
    if (!app) {
        if (officeState(pipes, options_.connectMs) != OfficeState::None || !startOffice(options_, pipes))
            return false;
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
            if (elapsed > options_.startMs) return false;
            if (options_.startWait) {
                if (!options_.startWait(elapsed)) return false;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    }
    try {
        return static_cast<CalcApplication&>(*app).addBook();
    } catch (...) {
        return false;
    }
}

} // namespace excel::calc
