/*
 * Paints each sample cell itself. A value for which SampleCellColours has colours gets those
 * colours. Any other cell gets the fixed colour in D and S, or white elsewhere, with the selection
 * highlight painted over it.
 */
#include "SampleCellDelegate.h"

#include "SampleCellColours.h"

#include <QPainter>

void SampleCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    // The model holds sample rows only; the header row is the view's header.
    const int row = index.row() + 1;
    const int column = index.column();
    const QString text = index.data().toString();
    const QRect cell = option.rect;

    painter->save();
    // Cells coloured for their value show no selection highlight.
    if (const auto colours = SampleCellColours(row, column, text)) {
        painter->fillRect(cell, colours->Background);
        painter->setPen(colours->Text);
        // The 2-pixel inset matches the header's padding.
        painter->drawText(cell.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
    } else {
        if (column < 2)
            painter->fillRect(cell, FixedCellColour());
        else
            painter->fillRect(cell, Qt::white);
        if (option.state & QStyle::State_Selected)
            painter->fillRect(cell, option.palette.highlight());
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(cell.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
    }
    // Vertical lines between columns; the fixed cells are framed all round.
    painter->setPen(GridLineColour());
    painter->drawLine(cell.topRight(), cell.bottomRight());
    // Only D and S get a bottom line; the scrolling cells are separated by vertical lines alone.
    if (column < 2)
        painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    painter->restore();
}
