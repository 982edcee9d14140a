/*
 * Turns a channel choice into its read command, a sample buffer into curve points, and thins those
 * points to what a plot of a given width can show. ReversedCurve gives its points x values 0, 1,
 * 2, ... in list order, and DrawnCurve relies on that to find points by x. When the samples are
 * too dense, DrawnCurve keeps about two points per pixel column.
 */
#include "CurvePoints.h"

#include <algorithm>
#include <cmath>

QByteArray CurveCommand(const QString& channelChoice)
{
    if (channelChoice == QLatin1String("D"))
        return "X 47/";
    if (channelChoice == QLatin1String("S"))
        return "X 48/";
    // Any other choice is passed through as typed: "05" gives "X 05/".
    return "X " + channelChoice.toLatin1() + "/";
}

QList<QPointF> ReversedCurve(const unsigned char* buffer, int size)
{
    QList<QPointF> points;
    // Zero bytes are skipped and x is the count of points kept so far, so x has no gaps: a buffer
    // {3, 0, 7} gives (0, 7) and (1, 3).
    for (int position = size - 1; position >= 0; --position)
        if (buffer[position] != 0)
            points.append(QPointF(points.size(), buffer[position]));
    return points;
}

QList<QPointF> DrawnCurve(const QList<QPointF>& points, double xFrom, double xTo, int pixelColumns)
{
    if (points.isEmpty())
        return {};
    const qsizetype last = points.size() - 1;
    // Because x equals the index, floor(xFrom) - 1 is the index of the point just before the view,
    // clamped into the list: xFrom 10.4 gives 9.
    const qsizetype first = std::clamp<qsizetype>(static_cast<qsizetype>(std::floor(xFrom)) - 1, 0, last);
    const qsizetype end = std::clamp<qsizetype>(static_cast<qsizetype>(std::ceil(xTo)) + 1, 0, last);
    const qsizetype count = end - first + 1;
    pixelColumns = std::max(pixelColumns, 1);
    // A reversed range leaves nothing to draw: xFrom 10 with xTo 3 gives first 9 and end 4.
    if (end < first)
        return {};
    // Up to two points per pixel column are drawn as they are.
    if (count <= 2 * pixelColumns)
        return points.mid(first, count);

    QList<QPointF> drawn;
    drawn.reserve(2 * pixelColumns + 2);
    drawn.append(points[first]);
    // With 1000 points over 100 columns, each column takes 10 points, so column 0 covers first to
    // first + 9.
    const double perColumn = static_cast<double>(count) / pixelColumns;
    qsizetype from = first;
    for (int column = 0; column < pixelColumns && from <= end; ++column) {
        // The last column runs to end, so no point is lost to the rounding of perColumn.
        const qsizetype to = column == pixelColumns - 1
                                 ? end
                                 : std::min<qsizetype>(end, first + static_cast<qsizetype>((column + 1) * perColumn) - 1);
        qsizetype low = from, high = from;
        for (qsizetype i = from + 1; i <= to; ++i) {
            if (points[i].y() < points[low].y())
                low = i;
            if (points[i].y() > points[high].y())
                high = i;
        }
        // The end nearer to where the line stands comes first: one long
        // stroke per column instead of two where the curve swings.
        const bool highFirst = std::abs(points[high].y() - drawn.last().y()) < std::abs(points[low].y() - drawn.last().y());
        drawn.append(points[highFirst ? high : low]);
        if (low != high)
            drawn.append(points[highFirst ? low : high]);
        from = to + 1;
    }
    // The range's last point need not be any column's low or high, so it is added to carry the
    // line to the right edge.
    if (drawn.last().x() < points[end].x())
        drawn.append(points[end]);
    return drawn;
}
