// Colours both grids share: the background of their fixed cells (header row
// and row-number columns) and the colour of their lines.
#pragma once

#include <QColor>

QColor FixedCellColour();
QColor GridLineColour();
