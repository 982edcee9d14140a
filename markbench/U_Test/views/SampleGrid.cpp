/*
 * Builds the sample grid as a table widget with one more row than it shows, every cell holding an
 * item. A second, frameless table view lies over its left edge and shows only D and S from the
 * same model and selection. The two views scroll vertically together, and clicks on either view or
 * header become the grid's two signals. Cell and SetCell map the operator's row 0 onto the header
 * items and row r onto table row r - 1, and samples are shifted and written through them.
 */
#include "SampleGrid.h"

#include "GridColours.h"
#include "ReplyText.h"
#include "SampleCellDelegate.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>

namespace {
constexpr int ColumnWidth = 26;
constexpr int RowHeight = 24;
}

int FullScreenRowCount(int screenHeight)
{
    // A screen 1080 pixels high gives 1080 / 18 - 3 = 57 rows.
    return screenHeight / 18 - 3;
}

// Cell sizes, lines and headers, the same for the grid and its fixed
// columns.
static void SetCellLayout(QTableView& view)
{
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setShowGrid(false);
    view.verticalHeader()->hide();
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(RowHeight);
    view.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.horizontalHeader()->setDefaultSectionSize(ColumnWidth);
    view.horizontalHeader()->setMinimumSectionSize(ColumnWidth);
    view.horizontalHeader()->setFixedHeight(RowHeight);
    view.horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The header row is a fixed row: painted like the D and S cells.
    view.horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; color: black; border: none;"
                       " border-right: 1px solid %2; border-bottom: 1px solid %2;"
                       " padding-left: 2px; padding-top: 2px; }")
            .arg(FixedCellColour().name(), GridLineColour().name()));
    // The header neither highlights nor takes clicks, so clicking it selects no column.
    view.horizontalHeader()->setHighlightSections(false);
    view.horizontalHeader()->setSectionsClickable(false);
}

SampleGrid::SampleGrid(int shownRows, QWidget* parent)
    : QTableWidget(shownRows + 1, ColumnCount, parent), Shown(shownRows)
{
    SetCellLayout(*this);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setItemDelegate(new SampleCellDelegate(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);

    // Every cell, header included, gets an item up front, because SetCell writes through the item
    // without creating one.
    for (int column = 0; column < ColumnCount; ++column) {
        setHorizontalHeaderItem(column, new QTableWidgetItem);
        for (int row = 0; row < rowCount(); ++row)
            setItem(row, column, new QTableWidgetItem);
    }
    // The two newest samples wait in rows that are not shown.
    setRowHidden(Shown - 1, true);
    setRowHidden(Shown, true);

    // D and S stay in view: a second view of the same model over the left
    // edge, scrolled vertically together with this one.
    FixedColumnsView = new QTableView(this);
    // With the model and the selection model shared, text and selection show the same in both
    // views.
    FixedColumnsView->setModel(model());
    FixedColumnsView->setSelectionModel(selectionModel());
    FixedColumnsView->setItemDelegate(itemDelegate());
    FixedColumnsView->setFocusPolicy(Qt::NoFocus);
    SetCellLayout(*FixedColumnsView);
    FixedColumnsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FixedColumnsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FixedColumnsView->setFrameShape(QFrame::NoFrame);
    for (int column = FixedColumns; column < ColumnCount; ++column)
        FixedColumnsView->setColumnHidden(column, true);
    FixedColumnsView->setRowHidden(Shown - 1, true);
    FixedColumnsView->setRowHidden(Shown, true);
    // The overlay is a child of the grid stacked above the viewport, so it covers the scrolling D
    // and S cells beneath it.
    viewport()->stackUnder(FixedColumnsView);
    FixedColumnsView->show();

    // Each bar follows the other. setValue with the value a bar already has emits nothing, so the
    // two connections do not loop.
    connect(FixedColumnsView->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, FixedColumnsView->verticalScrollBar(),
            &QAbstractSlider::setValue);

    // Clicks anywhere on the grid count, the header row included.
    viewport()->installEventFilter(this);
    horizontalHeader()->viewport()->installEventFilter(this);
    FixedColumnsView->viewport()->installEventFilter(this);
    FixedColumnsView->horizontalHeader()->viewport()->installEventFilter(this);
    UpdateFixedColumnsGeometry();
}

QString SampleGrid::Cell(int column, int row) const
{
    // An out-of-range column or row reads as an empty text; the hidden rows up to NewestRow are in
    // range.
    if (column < 0 || column >= ColumnCount || row < 0 || row > NewestRow())
        return {};
    const QTableWidgetItem* cell = row == 0 ? horizontalHeaderItem(column) : item(row - 1, column);
    return cell ? cell->text() : QString();
}

void SampleGrid::SetCell(int column, int row, const QString& text)
{
    if (column < 0 || column >= ColumnCount || row < 0 || row > NewestRow())
        return;
    QTableWidgetItem* cell = row == 0 ? horizontalHeaderItem(column) : item(row - 1, column);
    cell->setText(text);
}

void SampleGrid::WriteHeader()
{
    SetCell(0, 0, QStringLiteral("D"));
    SetCell(1, 0, QStringLiteral("S"));
    for (int column = 2; column < ColumnCount; ++column)
        SetCell(column, 0, QString::number(column - 1));
}

void SampleGrid::Re_Order_SZ(int lastRow)
{
    // With lastRow 10 and ShownRows 10, rows 1 to 10 take the texts of rows 2 to 11. The newest
    // sample ends one row up, and row 11 keeps its old text until it is written again.
    for (int row = 1; row <= lastRow && row + 1 <= NewestRow(); ++row)
        for (int column = 0; column < ColumnCount; ++column)
            SetCell(column, row, Cell(column, row + 1));
}

void SampleGrid::WriteSample(int row, const std::uint8_t* sample)
{
    // Bytes 46 and 47 go to D and S. Column c takes byte c - 2, so column 2 shows channel 01.
    SetCell(0, row, HexByte(sample[46]));
    SetCell(1, row, HexByte(sample[47]));
    for (int column = 2; column < ColumnCount; ++column)
        SetCell(column, row, HexByte(sample[column - 2]));
}

void SampleGrid::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    UpdateFixedColumnsGeometry();
}

bool SampleGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        emit GridDoubleClicked();
        // Returning true keeps the double click from reaching the views.
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        emit GridRightPressed();
        // The right press is consumed, so it neither moves the current cell nor changes the
        // selection.
        return true;
    }
    return QTableWidget::eventFilter(watched, event);
}

QModelIndex SampleGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Keep the cursor cell out from under the fixed columns.
    const QModelIndex current = QTableWidget::moveCursor(action, modifiers);
    const int fixedWidth = columnWidth(0) + columnWidth(1);
    // When a left move puts the current cell's left edge inside the fixed columns' width, the
    // horizontal scroll bar is moved back by how far the edge lies inside.
    if (action == MoveLeft && current.column() >= FixedColumns
        && visualRect(current).topLeft().x() < fixedWidth) {
        const int shift = horizontalScrollBar()->value() + visualRect(current).topLeft().x() - fixedWidth;
        horizontalScrollBar()->setValue(shift);
    }
    return current;
}

void SampleGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // D and S are shown by the overlay, so an index in them leaves the grid's scroll position as
    // it is; other columns scroll as usual.
    if (index.column() >= FixedColumns)
        QTableWidget::scrollTo(index, hint);
}

void SampleGrid::UpdateFixedColumnsGeometry()
{
    // The height includes the header's, so the overlay also covers the D and S header cells; its
    // width is that of the two fixed columns.
    FixedColumnsView->setGeometry(frameWidth(), frameWidth(), columnWidth(0) + columnWidth(1),
                                  viewport()->height() + horizontalHeader()->height());
}
