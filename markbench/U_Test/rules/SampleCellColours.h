// Colours of a sample cell: below 240 black on white, 240 and above white on
// red. Header cells and the D and S columns keep the grid's own painting.
#pragma once

#include "GridColours.h"

#include <QColor>
#include <QString>

#include <optional>

struct CellColours {
    QColor Background;
    QColor Text;
};

// The colours of the cell at (row, column) with the given text, or nothing
// when the cell keeps the grid's own painting.
std::optional<CellColours> SampleCellColours(int row, int column, const QString& text);
