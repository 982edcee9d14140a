/*
 * Decides each gray-grid cell's colours, font size, weight and alignment. BaseLook sets these by
 * style and by whether the cell is in the fixed row or column. GrayCellLookOf then colours the
 * check columns of a 61-column grid, and in columns 40 to 43 it also colours by the cell's
 * hexadecimal value.
 */
#include "GrayCellLook.h"

#include "GridColours.h"

namespace {

constexpr int CheckedGridColumns = 61;

bool IsCheckColumn(int column)
{
    switch (column) {
    case 12:
    case 15:
    case 18:
    case 21:
    case 40:
    case 41:
    case 42:
    case 43: return true;
    default: return false;
    }
}

GrayCellLook BaseLook(GrayGridStyle style, int row, int column)
{
    const bool fixed = row == 0 || column == 0;
    if (style == GrayGridStyle::FullScreen)
        return {fixed ? FixedCellColour() : QColor(Qt::white), Qt::black, 0, false, false};
    if (row == 0)
        return {FixedCellColour(), QColor(0, 0, 128), 11, true, true};
    if (column == 0)
        return {FixedCellColour(), QColor(0, 0, 128), 9, true, true};
    return {Qt::white, Qt::black, 9, false, true};
}

}  // namespace

GrayCellLook GrayCellLookOf(GrayGridStyle style, int row, int column, int columnCount, const QString& text)
{
    GrayCellLook look = BaseLook(style, row, column);
    // A grid of any other width keeps the base look in every column.
    if (columnCount != CheckedGridColumns || !IsCheckColumn(column))
        return look;
    look.Background = QColor(166, 202, 240);
    look.Centred = false;
    // Columns 12, 15, 18 and 21 get only the light blue background; their text is not read.
    if (column < 40)
        return look;
    QString digits = text;
    digits.remove(QLatin1Char(' '));
    bool ok = false;
    // Spaces are removed first, so "0 C" reads as hexadecimal 12.
    const int value = digits.toInt(&ok, 16);
    if (digits.isEmpty() || !ok)
        return look;
    // A value of 11 stays light blue in page style (red from 13) but turns red full screen (red
    // from 10).
    if (value < 7)
        look.Background = QColor(0, 255, 255);
    const int red = style == GrayGridStyle::Page ? PageRedThreshold : FullScreenRedThreshold;
    if (value >= red)
        look.Background = QColor(255, 0, 0);
    return look;
}

QString GrayLevelText(int level)
{
    return QString::number(level, 16).toUpper();
}
