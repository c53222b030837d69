// One open Calc document as a book of the export.
#pragma once

#include "excel/backend.h"
#include "excel/calc/uno_support.h"

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>

#include <memory>

namespace excel::calc {

std::unique_ptr<Book> makeCalcBook(Reference<css::uno::XComponentContext> remote,
                                   Reference<css::frame::XDesktop2> desktop,
                                   Reference<css::frame::XModel> model, int probeMs);

// A sheet that holds cells: anything but a sheet with charts and no cell content.
bool isWorksheet(const Reference<css::sheet::XSpreadsheet>& sheet);

} // namespace excel::calc
