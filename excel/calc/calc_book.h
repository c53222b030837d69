// One open Calc document as a book of the export.
#pragma once

#include "excel/backend.h"
#include "excel/calc/calc_state.h"
#include "excel/calc/uno_support.h"

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>

#include <memory>

namespace excel::calc {

// The document model, titled title, reached over link.
std::unique_ptr<Book> makeCalcBook(std::shared_ptr<CalcBackend::State> state,
                                   std::shared_ptr<OfficeLink> link, Reference<css::frame::XModel> model,
                                   std::string title);

// A sheet that holds cells: anything but a sheet with charts and no cell content.
bool isWorksheet(const Reference<css::sheet::XSpreadsheet>& sheet);

} // namespace excel::calc
