/*
 * Implements a Book over one open Calc document reached through an OfficeLink shared with the
 * application. Every public method puts its office work inside work(), which runs it through the
 * shared State's watched call and turns office exceptions into Faults. After a call on a broken
 * link, relocate opens a new link and finds the document again by its title. Charts are built with
 * the older chart API for the diagram and axes, and with the chart2 API for each series' axis and
 * label. readChart reads those same properties back into a ChartInfo. The free isWorksheet decides
 * what counts as a chart sheet.
 */
#include "excel/calc/calc_book.h"

#include "excel/cell_text.h"
#include "excel/columns.h"

#include <com/sun/star/awt/Rectangle.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/chart/ChartAxisLabelPosition.hpp>
#include <com/sun/star/chart/ChartAxisMarks.hpp>
#include <com/sun/star/chart/ChartAxisPosition.hpp>
#include <com/sun/star/chart/ChartDataRowSource.hpp>
#include <com/sun/star/chart/ChartSymbolType.hpp>
#include <com/sun/star/chart/XAxisXSupplier.hpp>
#include <com/sun/star/chart/XAxisYSupplier.hpp>
#include <com/sun/star/chart/XChartDocument.hpp>
#include <com/sun/star/chart/XDiagram.hpp>
#include <com/sun/star/chart/XSecondAxisTitleSupplier.hpp>
#include <com/sun/star/chart/XTwoAxisYSupplier.hpp>
#include <com/sun/star/chart2/XChartDocument.hpp>
#include <com/sun/star/chart2/XChartTypeContainer.hpp>
#include <com/sun/star/chart2/XCoordinateSystemContainer.hpp>
#include <com/sun/star/chart2/XDataSeriesContainer.hpp>
#include <com/sun/star/chart2/data/XDataProvider.hpp>
#include <com/sun/star/chart2/data/XDataSequence.hpp>
#include <com/sun/star/chart2/data/XDataSource.hpp>
#include <com/sun/star/chart2/data/XLabeledDataSequence.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/document/XEmbeddedObjectSupplier.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XTableChart.hpp>
#include <com/sun/star/table/XTableCharts.hpp>
#include <com/sun/star/table/XTableChartsSupplier.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <osl/file.hxx>

#include <algorithm>
#include <map>

namespace excel::calc {

namespace {

using css::uno::Any;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

// The cell kinds counted as content: values, dates, text, notes and formulas, but not formats.
// lastUsedColumn and isWorksheet query with it, and clearRow clears it without the notes.
constexpr sal_Int32 kContent = css::sheet::CellFlags::VALUE | css::sheet::CellFlags::DATETIME |
                               css::sheet::CellFlags::STRING | css::sheet::CellFlags::ANNOTATION |
                               css::sheet::CellFlags::FORMULA;

// UNO_QUERY_THROW makes an object without properties throw a runtime exception, which work() turns
// into a Fault.
Reference<css::beans::XPropertySet> props(const Reference<css::uno::XInterface>& x) {
    // Nearly every further office call of a longer piece of work starts here.
    CallWatch::beat();
    return Reference<css::beans::XPropertySet>(x, UNO_QUERY_THROW);
}

// Sets the "String" property of a title shape, converting from the program's cell text form first.
void setText(const Reference<css::uno::XInterface>& shape, const std::string& text) {
    props(shape)->setPropertyValue("String", Any(fromCellText(text)));
}

// A null shape makes no office call: the empty string goes through toCellText as it is.
std::string textOf(const Reference<css::uno::XInterface>& shape) {
    rtl::OUString s;
    if (shape.is()) props(shape)->getPropertyValue("String") >>= s;
    return toCellText(s);
}

// Gives no value when there is no axis or the axis sets its minimum itself. If "AutoMin" cannot be
// read as a bool it stays true, so that case also gives no value.
std::optional<double> minimumOf(const Reference<css::uno::XInterface>& axis) {
    if (!axis.is()) return std::nullopt;
    bool autoMin = true;
    double min = 0;
    props(axis)->getPropertyValue("AutoMin") >>= autoMin;
    props(axis)->getPropertyValue("Min") >>= min;
    if (autoMin) return std::nullopt;
    return min;
}

// A cell reference as the chart's data provider reads it: $Sheet.$C$2, quoted when needed.
rtl::OUString cellReference(const std::string& sheet, int32_t row, int32_t col) {
    // The name is always put in single quotes, and each quote inside it is doubled. For example,
    // sheet O'Neil becomes 'O''Neil' before the "$" and the ".$column$row" part.
    std::string quoted = "'";
    for (char c : sheet)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    quoted += "'";
    return fromUtf8("$" + quoted + ".$" + ColumnLetter(col) + "$" + std::to_string(row));
}

// The data series of a chart, in order.
Sequence<Reference<css::chart2::XDataSeries>> seriesOf(const Reference<css::chart2::XChartDocument>& chart) {
    // Only the first coordinate system and its first chart type are read, which is all the XY
    // diagram of buildChart holds. If either is missing, the result is an empty sequence.
    Reference<css::chart2::XCoordinateSystemContainer> systems(chart->getFirstDiagram(), UNO_QUERY_THROW);
    auto cs = systems->getCoordinateSystems();
    if (cs.getLength() == 0) return {};
    Reference<css::chart2::XChartTypeContainer> types(cs[0], UNO_QUERY_THROW);
    auto ct = types->getChartTypes();
    if (ct.getLength() == 0) return {};
    return Reference<css::chart2::XDataSeriesContainer>(ct[0], UNO_QUERY_THROW)->getDataSeries();
}

// The y values of a series with their label.
Reference<css::chart2::data::XLabeledDataSequence>
valuesOf(const Reference<css::chart2::XDataSeries>& series) {
    // Returns the first sequence whose values have the role "values-y". A sequence without values
    // keeps an empty role and is skipped. A null reference comes back when no sequence matches.
    Reference<css::chart2::data::XDataSource> source(series, UNO_QUERY_THROW);
    for (const auto& seq : source->getDataSequences()) {
        rtl::OUString role;
        if (seq.is() && seq->getValues().is()) props(seq->getValues())->getPropertyValue("Role") >>= role;
        if (role == "values-y") return seq;
    }
    return {};
}

class CalcBook : public Book {
  public:
    CalcBook(std::shared_ptr<CalcBackend::State> state, std::shared_ptr<OfficeLink> link,
             Reference<css::frame::XModel> model, std::string title)
        : state_(std::move(state)), link_(std::move(link)), title_(std::move(title)),
          model_(std::move(model)) {
        // Taking the document interface inside work() makes a model that is not a spreadsheet
        // document fail as a Fault. If the link is already broken, the book is found again by
        // title first.
        doc_ =
            work(false, [&] { return Reference<css::sheet::XSpreadsheetDocument>(model_, UNO_QUERY_THROW); });
    }

    std::string fullName() override {
        return work(false, [&] {
            const rtl::OUString url = model_->getURL();
            rtl::OUString path;
            // A URL that does not convert to a system path is treated like a document that was
            // never saved.
            if (!url.isEmpty() && osl::FileBase::getSystemPathFromFileURL(url, path) == osl::FileBase::E_None)
                return toUtf8(path);
            // Never saved: its name stands for it.
            return toUtf8(Reference<css::frame::XTitle>(model_, UNO_QUERY_THROW)->getTitle());
        });
    }

    std::vector<std::string> sheetNames() override {
        return work(false, [&] {
            std::vector<std::string> names;
            // The names come in the document's own order.
            for (const auto& n : doc_->getSheets()->getElementNames())
                names.push_back(toUtf8(n));
            return names;
        });
    }

    bool isWorksheet(const std::string& name) override {
        return work(false, [&] {
            auto sheets = doc_->getSheets();
            // An unknown name gives false without looking at any sheet.
            if (!sheets->hasByName(fromUtf8(name))) return false;
            return calc::isWorksheet(sheet(name));
        });
    }

    // Both are 1-based, taken from the first sheet's full range and worked out once per book.
    int32_t maxRow() override { return limits().first; }
    int32_t maxColumn() override { return limits().second; }

    void writeRows(const std::string& name, int32_t row, int32_t col,
                   const std::vector<std::vector<CellText>>& rows) override {
        work(true, [&] {
            // The rows must not be empty. Only the first row's width sets the block, so no row may
            // be shorter than it. For example, row 2, col 3 with two rows of four cells covers
            // 0-based columns 2 to 5 and rows 1 to 2.
            const auto height = static_cast<int32_t>(rows.size());
            const auto n = static_cast<int32_t>(rows.front().size());
            auto range = sheet(name)->getCellRangeByPosition(col - 1, row - 1, col + n - 2, row + height - 2);
            Sequence<Sequence<Any>> data(height);
            for (int32_t r = 0; r < height; ++r) {
                const auto& cells = rows[static_cast<size_t>(r)];
                data.getArray()[r].realloc(n);
                Any* line = data.getArray()[r].getArray();
                for (int32_t i = 0; i < n; ++i) {
                    // Text that numberOf reads as a number goes in as a double, so the cell holds
                    // a value. Anything else goes in as a string.
                    const auto number = numberOf(cells[static_cast<size_t>(i)].text);
                    line[i] = number ? Any(*number) : Any(fromCellText(cells[static_cast<size_t>(i)].text));
                }
            }
            Reference<css::sheet::XCellRangeData>(range, UNO_QUERY_THROW)->setDataArray(data);
            // One call per run of cells that share a format: down the whole block when every
            // row has the same formats, else row by row.
            const bool sameFormats = std::all_of(rows.begin(), rows.end(), [&](const auto& cells) {
                return std::equal(cells.begin(), cells.end(), rows.front().begin(),
                                  [](const CellText& a, const CellText& b) { return a.format == b.format; });
            });
            // When the formats match, r jumps to height after the first pass, so that one pass
            // covers every row down to last = height - 1. For example, the formats "", "0.00",
            // "0.00" give two runs. The empty one is skipped, and columns 1 to 2 get one
            // NumberFormat call.
            for (int32_t r = 0; r < height; r = sameFormats ? height : r + 1) {
                const auto& cells = rows[static_cast<size_t>(r)];
                const int32_t last = sameFormats ? height - 1 : r;
                for (int32_t i = 0; i < n;) {
                    const std::string& format = cells[static_cast<size_t>(i)].format;
                    int32_t j = i + 1;
                    while (j < n && cells[static_cast<size_t>(j)].format == format)
                        ++j;
                    // A run with no format keeps whatever format its cells already have.
                    if (!format.empty()) {
                        auto run = range->getCellRangeByPosition(i, r, j - 1, last);
                        props(run)->setPropertyValue("NumberFormat", Any(formatKey(format)));
                    }
                    i = j;
                }
            }
        });
    }

    void clearRow(const std::string& name, int32_t row, int32_t col, int32_t count) override {
        work(true, [&] {
            // Clears one row of count cells, starting at col; both row and col are 1-based.
            auto range = sheet(name)->getCellRangeByPosition(col - 1, row - 1, col + count - 2, row - 1);
            // The cells' formats and notes stay: only what was written goes.
            Reference<css::sheet::XSheetOperation>(range, UNO_QUERY_THROW)
                ->clearContents(kContent & ~css::sheet::CellFlags::ANNOTATION);
        });
    }

    void writeColumn(const std::string& name, int32_t row, int32_t col,
                     const std::vector<double>& values) override {
        work(true, [&] {
            const auto n = static_cast<int32_t>(values.size());
            // The block is one column wide: each row of the data array holds a single number.
            auto range = sheet(name)->getCellRangeByPosition(col - 1, row - 1, col - 1, row + n - 2);
            Sequence<Sequence<Any>> data(n);
            for (int32_t i = 0; i < n; ++i) {
                const Any value(values[static_cast<size_t>(i)]);
                data.getArray()[i] = Sequence<Any>(&value, 1);
            }
            Reference<css::sheet::XCellRangeData>(range, UNO_QUERY_THROW)->setDataArray(data);
        });
    }

    void addWorksheet(const std::string& name) override {
        work(false, [&] {
            auto sheets = doc_->getSheets();
            const auto names = sheets->getElementNames();
            // The new sheet goes after the last worksheet, so chart sheets placed after the
            // worksheets stay at the end. For example, Data, Chart, Notes with Notes a worksheet
            // gives position 3. With no worksheet at all, the new sheet goes first.
            sal_Int16 after = 0;
            for (sal_Int32 i = 0; i < names.getLength(); ++i) {
                // The name check ignores ASCII case, so "data" clashes with "Data".
                if (names[i].equalsIgnoreAsciiCase(fromUtf8(name)))
                    throw Fault(fault::NameTaken, "A sheet named " + name + " exists");
                Reference<css::sheet::XSpreadsheet> s(sheets->getByName(names[i]), UNO_QUERY_THROW);
                if (calc::isWorksheet(s)) after = static_cast<sal_Int16>(i + 1);
            }
            sheets->insertNewByName(fromUtf8(name), after);
        });
    }

    int32_t lastUsedColumn(const std::string& name) override {
        return work(false, [&] {
            Reference<css::sheet::XCellRangesQuery> query(sheet(name), UNO_QUERY_THROW);
            int32_t last = 0;
            // Each range's 0-based EndColumn plus one gives a 1-based column. For example, ranges
            // ending at 2 and 4 give 5. A sheet with no content gives 0.
            for (const auto& a : query->queryContentCells(kContent)->getRangeAddresses())
                last = std::max<int32_t>(last, a.EndColumn + 1);
            return last;
        });
    }

    void addChartSheet(const ChartSpec& spec) override {
        work(false, [&] {
            auto sheets = doc_->getSheets();
            const auto names = sheets->getElementNames();
            sal_Int16 dataIndex = -1;
            for (sal_Int32 i = 0; i < names.getLength(); ++i) {
                // The new name is checked without regard to case. The source sheet must match
                // exactly.
                if (names[i].equalsIgnoreAsciiCase(fromUtf8(spec.sheetName)))
                    throw Fault(fault::NameTaken, "A sheet named " + spec.sheetName + " exists");
                if (names[i] == fromUtf8(spec.source.sheet)) dataIndex = static_cast<sal_Int16>(i);
            }
            if (dataIndex < 0) throw Fault(fault::Other, "No sheet " + spec.source.sheet);
            // The chart sheet goes at the end. That leaves dataIndex, found before the insert,
            // still pointing at the source sheet.
            sheets->insertNewByName(fromUtf8(spec.sheetName), static_cast<sal_Int16>(names.getLength()));
            buildChart(sheet(spec.sheetName), dataIndex, spec);
        });
    }

    void removeSheet(const std::string& name) override {
        work(false, [&] {
            auto sheets = doc_->getSheets();
            // Removing a name that is not there does nothing.
            if (sheets->hasByName(fromUtf8(name))) sheets->removeByName(fromUtf8(name));
        });
    }

    CellValue cell(const std::string& name, int32_t row, int32_t col) override {
        return work(false, [&] {
            auto c = sheet(name)->getCellByPosition(col - 1, row - 1);
            CellValue v;
            // Text and formula cells both fall to the default branch and give the string the cell
            // shows.
            switch (c->getType()) {
            case css::table::CellContentType_VALUE:
                v.empty = false;
                v.isNumber = true;
                v.number = c->getValue();
                break;
            case css::table::CellContentType_EMPTY:
                break;
            default:
                v.empty = false;
                v.text = toCellText(Reference<css::text::XTextRange>(c, UNO_QUERY_THROW)->getString());
                break;
            }
            sal_Int32 key = 0;
            // The cell's number format key is looked up in the document's formats, and its format
            // code becomes the value's format.
            props(c)->getPropertyValue("NumberFormat") >>= key;
            rtl::OUString code;
            props(formats()->getByKey(key))->getPropertyValue("FormatString") >>= code;
            v.format = toCellText(code);
            return v;
        });
    }

    std::vector<ChartInfo> charts() override {
        return work(false, [&] {
            std::vector<ChartInfo> out;
            auto sheets = doc_->getSheets();
            const auto names = sheets->getElementNames();
            // A sheet with no chart is skipped. For a sheet with several charts, only the first is
            // read. The sheet names are passed along so that readChart can name the source sheet
            // from its index.
            for (const auto& n : names) {
                Reference<css::table::XTableChartsSupplier> supplier(sheets->getByName(n), UNO_QUERY_THROW);
                auto charts = supplier->getCharts();
                const auto chartNames = charts->getElementNames();
                if (chartNames.getLength() == 0) continue;
                out.push_back(readChart(toUtf8(n), charts->getByName(chartNames[0]), names));
            }
            return out;
        });
    }

    std::string saveCopyAndOpen(const std::string& path) override {
        return work(false, [&] {
            rtl::OUString url;
            osl::FileBase::getFileURLFromSystemPath(fromUtf8(path), url);
            css::beans::PropertyValue filter;
            filter.Name = "FilterName";
            filter.Value <<= rtl::OUString("calc8");
            // storeToURL writes a copy in the calc8 (ODF) filter and leaves the document tied to
            // its own URL. The copy is then loaded hidden, and its title is returned.
            Reference<css::frame::XStorable>(model_, UNO_QUERY_THROW)
                ->storeToURL(url, Sequence<css::beans::PropertyValue>(&filter, 1));
            css::beans::PropertyValue hidden;
            hidden.Name = "Hidden";
            hidden.Value <<= true;
            Reference<css::frame::XComponentLoader> loader(link_->desktop(), UNO_QUERY_THROW);
            auto copy = loader->loadComponentFromURL(url, "_blank", 0,
                                                     Sequence<css::beans::PropertyValue>(&hidden, 1));
            return toUtf8(Reference<css::frame::XTitle>(copy, UNO_QUERY_THROW)->getTitle());
        });
    }

    void close() override {
        // Closes the document in the office; after this the book's model is no longer in the
        // desktop's list.
        work(false, [&] { Reference<css::util::XCloseable>(model_, UNO_QUERY_THROW)->close(true); });
    }

  private:
    // Every call is watched (an office that stops answering breaks it off: the office is busy)
    // and may take the time its work needs; what the office reports becomes a fault of the
    // export's policy. A write the office refuses in an open book is a refused write. After a call
    // that was broken off the book is reached anew, by its title.
    template <class F> auto work(bool write, F&& f) -> decltype(f()) {
        // The book is found again before the call, so f runs against references obtained over the
        // new link.
        if (link_->broken()) relocate();
        // A limit of 0 lets the work take as long as it needs while the office answers.
        return state_->call(*link_, 0, [&]() -> decltype(f()) {
            try {
                return f();
            } catch (const Fault&) {
                throw;
            } catch (const css::lang::DisposedException&) {
                rethrowAsFault();
            } catch (const css::uno::RuntimeException& e) {
                // A runtime exception counts as Gone when the document is no longer among the
                // office's components. If it is still open, the exception is a refused write or
                // another fault, depending on write.
                if (!stillOpen()) throw Fault(fault::Gone, toUtf8(e.Message), "LibreOffice");
                throw Fault(write ? fault::Refused : fault::Other, toUtf8(e.Message), "LibreOffice");
            } catch (...) {
                if (!stillOpen()) throw Fault(fault::Gone, "The document was closed", "LibreOffice");
                rethrowAsFault();
            }
        });
    }

    // The search is by title. A document whose title has changed is therefore not found and
    // reports Gone. Of two documents with the same title, the first listed is taken.
    void relocate() {
        // What was obtained over the broken connection goes first.
        doc_.clear();
        model_.clear();
        formatKeys_.clear();
        link_->letGo();
        auto fresh = state_->connect();
        if (!fresh) throw Fault(fault::Gone, "The office was closed", "LibreOffice");
        Reference<css::sheet::XSpreadsheetDocument> doc;
        // The search runs on the fresh link before link_ changes. If the search fails, link_ is
        // left as the old link, already let go.
        auto model = state_->call(*fresh, 0, [&] {
            try {
                for (auto& [title, m] : spreadsheets(fresh->desktop()))
                    if (title == title_) {
                        doc.set(m, UNO_QUERY);
                        return m;
                    }
                return Reference<css::frame::XModel>();
            } catch (...) {
                rethrowAsFault();
            }
        });
        if (!model.is() || !doc.is()) throw Fault(fault::Gone, "The document was closed", "LibreOffice");
        link_ = std::move(fresh);
        model_ = model;
        doc_ = doc;
    }

    // Compares each component with model_ through UNO reference equality. Any exception during the
    // listing counts as not open.
    bool stillOpen() {
        try {
            auto e = link_->desktop()->getComponents()->createEnumeration();
            while (e->hasMoreElements())
                if (Reference<css::frame::XModel>(e->nextElement(), UNO_QUERY) == model_) return true;
        } catch (...) {
        }
        return false;
    }

    // An unknown sheet name makes getByName throw, and work() turns that into a Fault.
    Reference<css::sheet::XSpreadsheet> sheet(const std::string& name) {
        return Reference<css::sheet::XSpreadsheet>(doc_->getSheets()->getByName(fromUtf8(name)),
                                                   UNO_QUERY_THROW);
    }

    // Computed through its own work() call on first use and cached in limits_. The full range's
    // 0-based end row and column plus one give the 1-based limits.
    std::pair<int32_t, int32_t> limits() {
        if (!limits_)
            limits_ = work(false, [&] {
                auto first = Reference<css::container::XIndexAccess>(doc_->getSheets(), UNO_QUERY_THROW)
                                 ->getByIndex(0);
                const auto a =
                    Reference<css::sheet::XCellRangeAddressable>(first, UNO_QUERY_THROW)->getRangeAddress();
                return std::make_pair<int32_t, int32_t>(a.EndRow + 1, a.EndColumn + 1);
            });
        return *limits_;
    }

    Reference<css::util::XNumberFormats> formats() {
        return Reference<css::util::XNumberFormatsSupplier>(model_, UNO_QUERY_THROW)->getNumberFormats();
    }

    // Codes are cached per book. queryKey returns -1 for a code the document does not know yet,
    // and only then is the code added to the document's number formats.
    sal_Int32 formatKey(const std::string& code) {
        auto it = formatKeys_.find(code);
        if (it != formatKeys_.end()) return it->second;
        // The program's format codes use the point as the decimal separator.
        const css::lang::Locale english("en", "US", "");
        auto f = formats();
        const rtl::OUString text = fromCellText(code);
        sal_Int32 key = f->queryKey(text, english, false);
        if (key == -1) key = f->addNew(text, english);
        formatKeys_[code] = key;
        return key;
    }

    void buildChart(const Reference<css::sheet::XSpreadsheet>& target, sal_Int16 dataIndex,
                    const ChartSpec& spec) {
        // The spec's 1-based rows and columns become a 0-based address on the sheet at dataIndex.
        css::table::CellRangeAddress source;
        source.Sheet = dataIndex;
        source.StartColumn = spec.source.firstCol - 1;
        source.StartRow = spec.source.firstRow - 1;
        source.EndColumn = spec.source.lastCol - 1;
        source.EndRow = spec.source.lastRow - 1;
        auto charts = Reference<css::table::XTableChartsSupplier>(target, UNO_QUERY_THROW)->getCharts();
        // The chart fills about the sheet's first screen.
        const rtl::OUString objectName = fromUtf8(spec.sheetName); // unique in the document, as the sheet's
        // The rectangle is in hundredths of a millimetre. Both header flags are false, so the
        // series names are set below from nameRow rather than from the range.
        charts->addNewByName(objectName, css::awt::Rectangle(500, 500, 25000, 15000),
                             Sequence<css::table::CellRangeAddress>(&source, 1), false, false);
        Reference<css::document::XEmbeddedObjectSupplier> object(charts->getByName(objectName),
                                                                 UNO_QUERY_THROW);
        Reference<css::chart::XChartDocument> chart(object->getEmbeddedObject(), UNO_QUERY_THROW);
        Reference<css::lang::XMultiServiceFactory> factory(chart, UNO_QUERY_THROW);
        // The default diagram is replaced by an XY diagram. With that, the first column or row of
        // the range holds the x values and each further one is a series.
        Reference<css::chart::XDiagram> diagram(factory->createInstance("com.sun.star.chart.XYDiagram"),
                                                UNO_QUERY_THROW);
        chart->setDiagram(diagram);
        auto d = props(diagram);
        d->setPropertyValue("DataRowSource", Any(spec.plotByRows ? css::chart::ChartDataRowSource_ROWS
                                                                 : css::chart::ChartDataRowSource_COLUMNS));
        d->setPropertyValue("Lines", Any(true));
        d->setPropertyValue("SymbolType", Any(css::chart::ChartSymbolType::NONE));
        // An undecorated chart keeps only its diagram type, lines and missing symbols.
        if (!spec.decorate) return;

        props(chart)->setPropertyValue("HasMainTitle", Any(true));
        setText(chart->getTitle(), spec.title);
        Reference<css::chart2::XChartDocument> chart2(chart, UNO_QUERY_THROW);
        const auto series = seriesOf(chart2);
        std::string primary, secondary;
        for (size_t i = 0; i < spec.series.size(); ++i) {
            // A series' axis is set only when chart2 lists it. An axis title is the name of the
            // last series on that axis. For example, A primary, B secondary and C primary give the
            // titles C and B.
            auto row = diagram->getDataRowProperties(static_cast<sal_Int32>(i));
            row->setPropertyValue("SymbolType", Any(css::chart::ChartSymbolType::NONE));
            if (static_cast<sal_Int32>(i) < series.getLength())
                props(series[static_cast<sal_Int32>(i)])
                    ->setPropertyValue("AttachedAxisIndex",
                                       Any(sal_Int32(spec.series[i].secondaryAxis ? 1 : 0)));
            (spec.series[i].secondaryAxis ? secondary : primary) = spec.series[i].name;
            // The series are named by their header cells, which hold exactly these names.
            if (spec.nameRow > 0 && static_cast<sal_Int32>(i) < series.getLength()) {
                // The x values take the range's first column, so series i has its header in column
                // firstCol + 1 + i of nameRow. For example, with firstCol 1, series 0 reads its
                // name from column 2.
                auto values = valuesOf(series[static_cast<sal_Int32>(i)]);
                if (values.is())
                    values->setLabel(chart2->getDataProvider()->createDataSequenceByRangeRepresentation(
                        cellReference(spec.source.sheet, spec.nameRow,
                                      spec.source.firstCol + 1 + static_cast<int32_t>(i))));
            }
        }

        d->setPropertyValue("HasXAxisTitle", Any(true));
        Reference<css::chart::XAxisXSupplier> x(diagram, UNO_QUERY_THROW);
        // The x axis has a fixed minimum at spec.x0, with its marks and labels outside the plot.
        setText(x->getXAxisTitle(), "Time ms");
        auto xAxis = props(x->getXAxis());
        xAxis->setPropertyValue("Marks", Any(css::chart::ChartAxisMarks::OUTER));
        xAxis->setPropertyValue("HelpMarks", Any(css::chart::ChartAxisMarks::OUTER));
        xAxis->setPropertyValue("LabelPosition", Any(css::chart::ChartAxisLabelPosition_OUTSIDE_START));
        xAxis->setPropertyValue("AutoMin", Any(false));
        xAxis->setPropertyValue("Min", Any(spec.x0));

        d->setPropertyValue("HasYAxisTitle", Any(true));
        Reference<css::chart::XAxisYSupplier> y(diagram, UNO_QUERY_THROW);
        setText(y->getYAxisTitle(), primary);
        auto yAxis = props(y->getYAxis());
        yAxis->setPropertyValue("AutoMin", Any(false));
        yAxis->setPropertyValue("Min", Any(0.0));
        // The y axis crosses the x axis at x0, where the x axis starts, so it sits at the left
        // edge of the plot.
        yAxis->setPropertyValue("CrossoverPosition", Any(css::chart::ChartAxisPosition_VALUE));
        yAxis->setPropertyValue("CrossoverValue", Any(spec.x0));
        // The secondary axis is switched on only when a secondary series has a non-empty name.
        if (!secondary.empty()) {
            d->setPropertyValue("HasSecondaryYAxis", Any(true));
            d->setPropertyValue("HasSecondaryYAxisTitle", Any(true));
            setText(Reference<css::chart::XSecondAxisTitleSupplier>(diagram, UNO_QUERY_THROW)
                        ->getSecondYAxisTitle(),
                    secondary);
            auto y2 = props(
                Reference<css::chart::XTwoAxisYSupplier>(diagram, UNO_QUERY_THROW)->getSecondaryYAxis());
            y2->setPropertyValue("AutoMin", Any(false));
            y2->setPropertyValue("Min", Any(0.0));
        }
    }

    // Reads back the properties that buildChart writes. Only the chart's first source range is
    // used, and a sheet index outside sheetNames gives an empty sheet name.
    ChartInfo readChart(const std::string& sheetName, const Any& tableChart,
                        const Sequence<rtl::OUString>& sheetNames) {
        ChartInfo info;
        info.sheetName = sheetName;
        Reference<css::table::XTableChart> table(tableChart, UNO_QUERY_THROW);
        const auto ranges = table->getRanges();
        if (ranges.getLength() > 0) {
            const auto& a = ranges[0];
            info.source = {a.Sheet < sheetNames.getLength() ? toUtf8(sheetNames[a.Sheet]) : "",
                           a.StartRow + 1, a.StartColumn + 1, a.EndRow + 1, a.EndColumn + 1};
        }
        Reference<css::document::XEmbeddedObjectSupplier> object(table, UNO_QUERY_THROW);
        Reference<css::chart::XChartDocument> chart(object->getEmbeddedObject(), UNO_QUERY_THROW);
        auto diagram = chart->getDiagram();
        auto d = props(diagram);
        bool lines = false;
        d->getPropertyValue("Lines") >>= lines;
        sal_Int32 symbol = 0;
        d->getPropertyValue("SymbolType") >>= symbol;
        // True only for the XY diagram with lines and no symbols that buildChart makes.
        info.scatterLines = diagram->getDiagramType() == "com.sun.star.chart.XYDiagram" && lines &&
                            symbol == css::chart::ChartSymbolType::NONE;
        bool has = false;
        props(chart)->getPropertyValue("HasMainTitle") >>= has;
        if (has) info.title = textOf(chart->getTitle());

        Reference<css::chart2::XChartDocument> chart2(chart, UNO_QUERY_THROW);
        const auto series = seriesOf(chart2);
        for (sal_Int32 i = 0; i < series.getLength(); ++i) {
            std::string name;
            auto values = valuesOf(series[i]);
            // The series name is the first element of its label's data. It is empty when there is
            // no label or the label holds nothing.
            if (values.is() && values->getLabel().is()) {
                Reference<css::chart2::data::XDataSequence> label = values->getLabel();
                const auto data = label->getData();
                rtl::OUString text;
                if (data.getLength() > 0) data[0] >>= text;
                name = toCellText(text);
            }
            info.seriesNames.push_back(name);
            sal_Int32 axis = 0;
            props(series[i])->getPropertyValue("AttachedAxisIndex") >>= axis;
            // Axis index 1 marks a series on the secondary axis; any other index counts as
            // primary.
            info.seriesSecondary.push_back(axis == 1);
        }
        Reference<css::chart::XAxisXSupplier> x(diagram, UNO_QUERY_THROW);
        Reference<css::chart::XAxisYSupplier> y(diagram, UNO_QUERY_THROW);
        // has is reused for each flag, each read taking over the value in full.
        d->getPropertyValue("HasXAxisTitle") >>= has;
        if (has) info.timeAxisTitle = textOf(x->getXAxisTitle());
        d->getPropertyValue("HasYAxisTitle") >>= has;
        if (has) info.valueAxisTitle = textOf(y->getYAxisTitle());
        info.timeAxisMin = minimumOf(x->getXAxis());
        info.valueAxisMin = minimumOf(y->getYAxis());
        d->getPropertyValue("HasSecondaryYAxis") >>= has;
        // The secondary axis title and minimum are read only when the diagram has that axis
        // switched on.
        if (has) {
            bool titled = false;
            d->getPropertyValue("HasSecondaryYAxisTitle") >>= titled;
            if (titled)
                info.secondaryAxisTitle =
                    textOf(Reference<css::chart::XSecondAxisTitleSupplier>(diagram, UNO_QUERY_THROW)
                               ->getSecondYAxisTitle());
            info.secondaryAxisMin = minimumOf(
                Reference<css::chart::XTwoAxisYSupplier>(diagram, UNO_QUERY_THROW)->getSecondaryYAxis());
        }
        return info;
    }

    // state_ is shared with the application and its other books; link_ is replaced by relocate.
    std::shared_ptr<CalcBackend::State> state_;
    std::shared_ptr<OfficeLink> link_;
    // The key that relocate uses to find the document again.
    std::string title_;
    Reference<css::frame::XModel> model_;
    Reference<css::sheet::XSpreadsheetDocument> doc_;
    // Filled once by limits(); nothing clears it.
    std::optional<std::pair<int32_t, int32_t>> limits_;
    // Maps a format code to the document's key; relocate clears it together with the document
    // references.
    std::map<std::string, sal_Int32> formatKeys_;
};

} // namespace

// A sheet with no charts, or one that cannot supply charts, is a worksheet. A sheet with charts is
// a worksheet only if it also holds content cells. A chart sheet is therefore one with charts and
// nothing else.
bool isWorksheet(const Reference<css::sheet::XSpreadsheet>& sheet) {
    Reference<css::table::XTableChartsSupplier> charts(sheet, UNO_QUERY);
    if (!charts.is() || charts->getCharts()->getElementNames().getLength() == 0) return true;
    Reference<css::sheet::XCellRangesQuery> query(sheet, UNO_QUERY_THROW);
    return query->queryContentCells(kContent)->getCount() > 0;
}

// Building the book may throw a Fault, since the constructor already talks to the office.
std::unique_ptr<Book> makeCalcBook(std::shared_ptr<CalcBackend::State> state,
                                   std::shared_ptr<OfficeLink> link, Reference<css::frame::XModel> model,
                                   std::string title) {
    return std::make_unique<CalcBook>(std::move(state), std::move(link), std::move(model), std::move(title));
}

} // namespace excel::calc
