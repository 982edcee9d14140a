// Paints a cell of the sample grid in the colours its value calls for.
#pragma once

#include <QStyledItemDelegate>

class SampleCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
