/*
 * Fills and sizes the three-column value grid and reads its cells back. setRows builds one
 * read-only row of name, value and unit per GridRow, making filled values bold with the value
 * right-aligned against a left-aligned unit, and shading corrected values with kCorrected.
 * SizeGridCols measures the name texts, converts all sizes to twips for ::SizeGridCols and turns
 * its three widths back into pixels. The cell getters read the same item properties that setRows
 * sets, so they report exactly what it chose.
 */
#include "app/value_grid.h"

#include "app/layout.h"
#include "platform/qt/qt_prompt.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Background of a corrected value and its unit; cellCorrected compares against this exact colour,
// so both places must use this constant.
const QColor kCorrected(242, 242, 242);

// The grid draws no focus rectangle around its current cell.
class NoFocusRectDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem o(option);
        // Only the focus flag is cleared, so the style draws no focus frame while selection and
        // hover are drawn as usual.
        o.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, o, index);
    }
};

QTableWidgetItem* makeItem(const std::string& text) {
    auto* it = new QTableWidgetItem(platform::toQt(text));
    // Without Qt::ItemIsEditable, cells can be selected and copied but never edited, even if the
    // edit triggers change later.
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return it;
}

} // namespace

ValueGridView::ValueGridView(QWidget* parent) : QTableWidget(parent) {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(12);
    setFont(f);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Tab goes on to the next control; the arrows move between the cells.
    setTabKeyNavigation(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setShowGrid(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A block of cells can be selected for Edit > Copy, the names included.
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setWordWrap(false);
    setItemDelegate(new NoFocusRectDelegate(this));
    setMouseTracking(true);
    // The current cell is highlighted only while the grid has the focus.
    setStyleSheet(QStringLiteral("QTableWidget:!focus { selection-background-color: transparent; "
                                 "selection-color: palette(text); }"));
}

void ValueGridView::clearAll() {
    // Drawing stays off while the items and dimensions are removed; the single viewport update
    // afterwards shows the empty grid at once.
    setUpdatesEnabled(false);
    clear();
    setRowCount(0);
    setColumnCount(0);
    setUpdatesEnabled(true);
    viewport()->update();
}

void ValueGridView::setRows(const std::vector<GridRow>& rows) {
    setUpdatesEnabled(false);
    clear();
    // clear() removes the items but keeps the dimensions, so both counts are set anew; a longer
    // previous grid is cut back by setRowCount.
    setColumnCount(3);
    setRowCount(static_cast<int>(rows.size()));
    QFont bold = font();
    bold.setBold(true);
    // The name column is painted with the palette's button brush so that it looks like a fixed
    // column.
    const QBrush fixed = palette().button();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const GridRow& g = rows[static_cast<size_t>(r)];
        // One tip per row, built from the row's name and shared by all three of its cells.
        const QString tip = platform::toQt(gridToolTip(g.name));
        auto* name = makeItem(g.name);
        name->setBackground(fixed);
        auto* value = makeItem(g.value);
        auto* unit = makeItem(g.unit);
        if (g.filled) {
            value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            unit->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            value->setFont(bold);
            unit->setFont(bold);
        }
        if (g.corrected) {
            value->setBackground(kCorrected);
            unit->setBackground(kCorrected);
        }
        for (auto* it : {name, value, unit})
            it->setToolTip(tip);
        setItem(r, 0, name);
        setItem(r, 1, value);
        setItem(r, 2, unit);
    }
    // The value cell of the first row becomes current; an empty grid is skipped because it has no
    // cell (0, 1).
    if (!rows.empty()) setCurrentCell(0, 1);
    setUpdatesEnabled(true);
    viewport()->update();
}

void ValueGridView::SizeGridCols(const QFont& windowFont) {
    // rowHeight(0) below needs at least one row.
    if (rowCount() == 0 || columnCount() == 0) return;
    const auto twipsWide = [](const QFont& f, const QString& text) {
        return pixelsToTwips(QFontMetrics(f).horizontalAdvance(text));
    };
    // The sample text in the window's font sets the smallest name-column width, however short the
    // names are.
    int32_t w = twipsWide(windowFont, QStringLiteral("illuminance 123123"));
    QFont cellFont = font();
    for (int r = 0; r < rowCount(); ++r) {
        const QTableWidgetItem* it = item(r, 0);
        // A name item that has its own font is measured in that font, any other in the grid's
        // font; after the loop, cellFont holds the last row's font, which also measures the "WW"
        // passed on below.
        cellFont = it && it->data(Qt::FontRole).isValid() ? it->font() : font();
        w = std::max(w, twipsWide(cellFont, it ? it->text() : QString()));
    }
    // All sizes go in as twips: the widest name, the width of "WW", the grid's width and height,
    // the first row's height and the row count.
    const GridColumns c = ::SizeGridCols(w, twipsWide(cellFont, QStringLiteral("WW")), pixelsToTwips(width()),
                                         pixelsToTwips(height()), pixelsToTwips(rowHeight(0)), rowCount());
    setColumnWidth(0, twipsToPixels(c.name));
    if (columnCount() > 1) setColumnWidth(1, twipsToPixels(c.value));
    if (columnCount() > 2) setColumnWidth(2, twipsToPixels(c.unit));
}

std::string ValueGridView::cellText(int row, int column) const {
    const QTableWidgetItem* it = item(row, column);
    return it ? platform::fromQt(it->text()) : std::string();
}

bool ValueGridView::cellBold(int row, int column) const {
    const QTableWidgetItem* it = item(row, column);
    return it && it->font().bold();
}

bool ValueGridView::cellCorrected(int row, int column) const {
    const QTableWidgetItem* it = item(row, column);
    // Both the colour and a drawn brush must match, because an item that was never given a
    // background has a NoBrush brush.
    return it && it->background().color() == kCorrected && it->background().style() != Qt::NoBrush;
}

Qt::Alignment ValueGridView::cellAlignment(int row, int column) const {
    const QTableWidgetItem* it = item(row, column);
    return it ? Qt::Alignment(it->textAlignment()) : Qt::Alignment();
}
