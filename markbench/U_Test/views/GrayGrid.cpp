/*
 * Shows gray levels in a table view. The model keeps every cell as text, Columns by RowCount, with
 * row 0 and column 0 as headers, so view rows and columns are the model's shifted by one. A
 * delegate paints the body cells and a custom header paints row 0 and column 0, both through
 * PaintGrayCell, so all cells take their look from GrayCellLookOf for the grid's style.
 * Double-clicks on the cells or on either header are caught by one event filter and raised as a
 * single signal.
 */
#include "GrayGrid.h"

#include "GridColours.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

void PaintGrayCell(QPainter& painter, const QRect& cell, const QFont& viewFont, GrayGridStyle style, int row,
                   int column, int columnCount, const QString& text)
{
    // Row and column are model positions, where 0 is a header line; the look depends on them and
    // on the text.
    const GrayCellLook look = GrayCellLookOf(style, row, column, columnCount, text);
    painter.save();
    painter.fillRect(cell, look.Background);
    QFont font = viewFont;
    // A point size of 0 or less keeps the view's own font size.
    if (look.PointSize > 0)
        font.setPointSize(look.PointSize);
    font.setBold(look.Bold);
    painter.setFont(font);
    painter.setPen(look.Text);
    if (look.Centred)
        painter.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, text);
    else
        painter.drawText(cell.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    // Only the right and bottom edges are drawn; a cell's left and top edges come from its
    // neighbours' right and bottom edges.
    painter.setPen(GridLineColour());
    painter.drawLine(cell.topRight(), cell.bottomRight());
    painter.drawLine(cell.bottomLeft(), cell.bottomRight());
    painter.restore();
}

// Cells fill and draw their text themselves: cheap enough to repaint a full
// 60-line grid in a few milliseconds.
class GrayCellDelegate : public QStyledItemDelegate {
public:
    // The grid becomes the delegate's parent, so the delegate is freed with it; painting reads the
    // grid only through the const reference.
    GrayCellDelegate(const GrayGrid& grid) : QStyledItemDelegate(const_cast<GrayGrid*>(&grid)), Grid(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // View indexes are shifted up by one because model row 0 and column 0 belong to the
        // headers.
        PaintGrayCell(*painter, option.rect, option.font, Grid.Style(), index.row() + 1, index.column() + 1,
                      Grid.Model().ColumnCount(), index.data().toString());
        // The focused cell gets a dotted frame inset by one pixel, so the frame stays inside the
        // cell.
        if (option.state & QStyle::State_HasFocus) {
            painter->save();
            painter->setPen(QPen(Qt::black, 1, Qt::DotLine));
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
    }

private:
    const GrayGrid& Grid;
};

// Row 0 (horizontal) or column 0 (vertical), painted by the same rules as
// the cells.
class GrayHeader : public QHeaderView {
public:
    GrayHeader(Qt::Orientation orientation, GrayGrid& grid) : QHeaderView(orientation, &grid), Grid(grid) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        // The horizontal header is model row 0, with one section per body column; the vertical
        // header is model column 0.
        const bool lineNumbers = orientation() == Qt::Horizontal;
        const int row = lineNumbers ? 0 : logicalIndex + 1;
        const int column = lineNumbers ? logicalIndex + 1 : 0;
        PaintGrayCell(*painter, rect, font(), Grid.Style(), row, column, Grid.Model().ColumnCount(),
                      Grid.Model().Cell(column, row));
    }

private:
    const GrayGrid& Grid;
};

}  // namespace

GrayGridModel::GrayGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void GrayGridModel::SetColumnCount(int columns)
{
    // A count below 1 is raised to 1, which keeps the header column.
    columns = std::max(columns, 1);
    if (columns == Columns)
        return;
    beginResetModel();
    Texts.resize(static_cast<std::size_t>(columns * RowCount));
    Columns = columns;
    endResetModel();
}

QString GrayGridModel::Cell(int column, int row) const
{
    if (column < 0 || column >= Columns || row < 0 || row >= RowCount)
        return {};
    return At(column, row);
}

void GrayGridModel::SetCell(int column, int row, const QString& text)
{
    // Out-of-range cells and unchanged text are ignored, so neither signals a repaint.
    if (column < 0 || column >= Columns || row < 0 || row >= RowCount || At(column, row) == text)
        return;
    At(column, row) = text;
    CellChanged(column, row);
}

void GrayGridModel::SetLine(int column, const unsigned char* levels)
{
    // Column 0 holds the channel numbers, so only body columns take a line.
    if (column < 1 || column >= Columns)
        return;
    // Channel 1 goes to row 46 and channel 46 to row 1, putting channel 1 lowest; levels must hold
    // at least 46 values.
    for (int channel = 1; channel <= 46; ++channel)
        At(column, 47 - channel) = GrayLevelText(levels[channel - 1]);
    // A single signal covers the whole column: view rows 0 to RowCount - 2 are model rows 1 to
    // RowCount - 1.
    emit dataChanged(index(0, column - 1), index(RowCount - 2, column - 1), {Qt::DisplayRole});
}

void GrayGridModel::CellChanged(int column, int row)
{
    // A header cell changes a header section rather than a body index; the section is shifted by
    // one like the view.
    if (row == 0)
        emit headerDataChanged(Qt::Horizontal, column - 1, column - 1);
    else if (column == 0)
        emit headerDataChanged(Qt::Vertical, row - 1, row - 1);
    else
        emit dataChanged(index(row - 1, column - 1), index(row - 1, column - 1), {Qt::DisplayRole});
}

int GrayGridModel::rowCount(const QModelIndex& parent) const
{
    // The view sees one row and one column fewer, since model row 0 and column 0 are the headers.
    return parent.isValid() ? 0 : RowCount - 1;
}

int GrayGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Columns - 1;
}

QVariant GrayGridModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return Cell(index.column() + 1, index.row() + 1);
}

QVariant GrayGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    return orientation == Qt::Horizontal ? Cell(section + 1, 0) : Cell(0, section + 1);
}

GrayGrid::GrayGrid(GrayGridStyle style, int rowHeight, QWidget* parent) : QTableView(parent), Look(style)
{
    Cells.SetColumnCount(34);
    setModel(&Cells);
    auto* lineNumbers = new GrayHeader(Qt::Horizontal, *this);
    auto* channelNumbers = new GrayHeader(Qt::Vertical, *this);
    setHorizontalHeader(lineNumbers);
    setVerticalHeader(channelNumbers);
    for (QHeaderView* header : {static_cast<QHeaderView*>(lineNumbers), static_cast<QHeaderView*>(channelNumbers)}) {
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setHighlightSections(false);
        header->setSectionsClickable(false);
        header->setMinimumSectionSize(1);
        // With the filter on each header's viewport as well, double-clicks on the headers reach
        // the same signal.
        header->viewport()->installEventFilter(this);
    }
    lineNumbers->setDefaultSectionSize(ColumnWidth);
    lineNumbers->setFixedHeight(rowHeight);
    channelNumbers->setDefaultSectionSize(rowHeight);
    channelNumbers->setFixedWidth(ColumnWidth);
    setItemDelegate(new GrayCellDelegate(*this));
    setShowGrid(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setCornerButtonEnabled(false);
    viewport()->installEventFilter(this);
}

void GrayGrid::MakeBottomLeftCurrent()
{
    // Needs at least one body column; then view row RowCount - 2, the last body row, becomes
    // current in the first body column.
    if (Cells.ColumnCount() < 2)
        return;
    const QModelIndex cell = Cells.index(GrayGridModel::RowCount - 2, 0);
    setCurrentIndex(cell);
    scrollTo(cell);
}

bool GrayGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        emit GridDoubleClicked();
        // Returning true stops the view from handling the double-click itself.
        return true;
    }
    return QTableView::eventFilter(watched, event);
}
