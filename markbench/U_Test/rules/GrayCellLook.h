// How a cell of the gray-level grid is painted. Row 0 holds the line numbers,
// column 0 the channel numbers; a grid of exactly 61 columns (a card of 60
// lines) colours its check columns.
#pragma once

#include <QColor>
#include <QString>

struct GrayCellLook {
    QColor Background;
    QColor Text;
    int PointSize = 9;      // 0: the view's own font size
    bool Bold = false;
    bool Centred = true;    // else 2 pixels from the left and top edges
};

enum class GrayGridStyle {
    Page,        // the page's grid: fixed cells in navy bold, text centred
    FullScreen,  // the full-screen copy: plain text at the top left
};

// Values from this level on are red in the check columns.
constexpr int PageRedThreshold = 13;
constexpr int FullScreenRedThreshold = 10;

GrayCellLook GrayCellLookOf(GrayGridStyle style, int row, int column, int columnCount, const QString& text);

// A gray level as shown in a cell: upper-case hexadecimal without leading
// zeros.
QString GrayLevelText(int level);
