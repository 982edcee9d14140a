// Colours of a sample cell: below 240 black on white, 240 and above white on
// red. Header cells and the D and S columns keep the grid's own painting.
#pragma once

#include <QColor>
#include <QStyledItemDelegate>

#include <optional>

struct CellColours {
    QColor Background;
    QColor Text;
};

// The colours of the cell at (row, column) with the given text, or nothing
// when the cell keeps the grid's own painting.
std::optional<CellColours> SampleCellColours(int row, int column, const QString& text);

// Background of the fixed cells (header row, D and S columns) and colour of
// the grid's lines.
QColor FixedCellColour();
QColor GridLineColour();

class SampleCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
