// What the Calc backend's files share: the local UNO runtime, text conversions and the mapping
// of what the office reports onto the export's fault codes.
#pragma once

#include "excel/backend.h"

#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <rtl/ustring.hxx>

#include <string>

namespace excel::calc {

namespace css = com::sun::star;
using css::uno::Reference;

// The program's own UNO runtime (types and the bridge to the office); made once.
Reference<css::uno::XComponentContext> localContext();

// Names (books, sheets, paths) are UTF-8; cell texts are the program's Windows-1252 bytes.
rtl::OUString fromUtf8(const std::string& s);
std::string toUtf8(const rtl::OUString& s);
rtl::OUString fromCellText(const std::string& s);
std::string toCellText(const rtl::OUString& s);

// Turns the exception in flight into a Fault: a disposed object or a broken connection is a
// vanished book (fault::Gone), anything else fault::Other.
[[noreturn]] void rethrowAsFault();

} // namespace excel::calc
