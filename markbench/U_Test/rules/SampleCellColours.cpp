#include "SampleCellColours.h"

std::optional<CellColours> SampleCellColours(int row, int column, const QString& text)
{
    if (row < 1 || column < 2)
        return std::nullopt;
    QString digits = text;
    digits.remove(QChar(' '));
    if (digits.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int value = digits.toInt(&ok, 16);
    if (ok && value < 240)
        return CellColours{Qt::white, Qt::black};
    // A text that is no hexadecimal number is shown as saturated.
    return CellColours{Qt::red, Qt::white};
}
