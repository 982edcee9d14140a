#include "GridColours.h"

QColor FixedCellColour()
{
    // The classic desktop's colour of inactive caption text.
    return QColor(212, 208, 200);
}

QColor GridLineColour()
{
    return QColor(160, 160, 160);
}
