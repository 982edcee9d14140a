// The samples of one channel as curve points, and the points drawn for them
// at a given zoom.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>

// The channel command of a channel choice: "D" is channel 47, "S" 48, and
// "01" to "46" stand for themselves.
QByteArray CurveCommand(const QString& channelChoice);

// The buffer walked from its last byte down to its first; every byte that is
// not 0 becomes a point, its x counting up from 0 in that order.
QList<QPointF> ReversedCurve(const unsigned char* buffer, int size);

// What is drawn of points whose x are 0, 1, 2, ... between xFrom and xTo on a
// plot of the given width in pixels: the points themselves while they are no
// denser than two to a pixel, else the first and the last point and the
// lowest and the highest of each pixel column, the one nearer to the line's
// last point first. One point beyond each end is kept so the line runs to the
// plot's edges.
QList<QPointF> DrawnCurve(const QList<QPointF>& points, double xFrom, double xTo, int pixelColumns);
