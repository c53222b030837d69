/*
 * Creates the program's local UNO component context once and hands the same one to every caller.
 * It also converts between std::string bytes and OUString, using UTF-8 for names and Windows-1252
 * for cell texts. Exceptions the office throws are turned into Fault values, so the rest of the
 * backend only ever sees fault codes.
 */
#include "excel/calc/uno_support.h"

#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

#include <mutex>

namespace excel::calc {

// std::call_once runs the bootstrap exactly once, even when several threads ask first. The lambda
// catches the UNO exception itself, so a failed bootstrap still completes the once flag and is
// never retried: ctx stays empty and every later call throws fault::Other.
Reference<css::uno::XComponentContext> localContext() {
    static Reference<css::uno::XComponentContext> ctx;
    static std::once_flag once;
    std::call_once(once, [] {
        // The office's own runtime files describe the UNO types and the bridge; nothing of a
        // user profile is read.
        rtl::Bootstrap::set("URE_BOOTSTRAP",
                            "vnd.sun.star.pathname:" MIRELON_LO_PROGRAM_DIR "/fundamentalrc");
        // URE_BOOTSTRAP is set before this call because the default bootstrap reads it to locate
        // the runtime.
        try {
            ctx = cppu::defaultBootstrap_InitialComponentContext();
        } catch (const css::uno::Exception&) {
            ctx.clear();
        }
    });
    if (!ctx.is()) throw Fault(fault::Other, "The office's runtime could not be loaded");
    return ctx;
}

namespace {
// The length is passed explicitly, so embedded NUL bytes are converted too instead of ending the
// text.
rtl::OUString decode(const std::string& s, rtl_TextEncoding encoding) {
    return rtl::OStringToOUString(rtl::OString(s.data(), static_cast<sal_Int32>(s.size())), encoding);
}
// The byte count comes from getLength rather than a terminator, so NUL characters survive the
// round trip.
std::string encode(const rtl::OUString& s, rtl_TextEncoding encoding) {
    const rtl::OString o = rtl::OUStringToOString(s, encoding);
    return std::string(o.getStr(), static_cast<size_t>(o.getLength()));
}
} // namespace

rtl::OUString fromUtf8(const std::string& s) {
    return decode(s, RTL_TEXTENCODING_UTF8);
}

std::string toUtf8(const rtl::OUString& s) {
    return encode(s, RTL_TEXTENCODING_UTF8);
}

rtl::OUString fromCellText(const std::string& s) {
    return decode(s, RTL_TEXTENCODING_MS_1252);
}

std::string toCellText(const rtl::OUString& s) {
    return encode(s, RTL_TEXTENCODING_MS_1252);
}

// Must only be called inside a catch handler, because the bare throw rethrows the active
// exception. Fault is matched first and passes through unchanged. The specific UNO exceptions come
// before their css::uno::Exception base because the first matching handler wins. Anything else
// leaves unchanged.
void rethrowAsFault() {
    try {
        throw;
    } catch (const Fault&) {
        throw;
    } catch (const css::lang::DisposedException& e) {
        throw Fault(fault::Gone, toUtf8(e.Message), "LibreOffice");
    } catch (const css::connection::NoConnectException& e) {
        throw Fault(fault::Gone, toUtf8(e.Message), "LibreOffice");
    } catch (const css::io::IOException& e) {
        throw Fault(fault::Gone, toUtf8(e.Message), "LibreOffice");
    } catch (const css::uno::Exception& e) {
        throw Fault(fault::Other, toUtf8(e.Message), "LibreOffice");
    }
}

} // namespace excel::calc
