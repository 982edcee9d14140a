/*
 * Gives each link kind an icon: the first of its theme names that the desktop's icon theme knows,
 * or else a picture drawn in the palette's window-text colour. The drawing helpers place every
 * line, pin and box at fractions of the side s, so one routine serves any size. DrawnLinkPicture
 * sets up the pen, the brush and a transparent square before it hands the painter to the helper
 * for the kind.
 */
#include "LinkIcon.h"

#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStringList>

#include <algorithm>

namespace {
// Names from the desktop's icon naming, most fitting first.
QStringList ThemeNames(LinkKind kind)
{
    switch (kind) {
    case LinkKind::Serial: return {QStringLiteral("modem")};
    case LinkKind::Usb:
        return {QStringLiteral("drive-removable-media-usb"), QStringLiteral("drive-harddisk-usb"),
                QStringLiteral("media-removable")};
    case LinkKind::Network: return {QStringLiteral("network-wired")};
    }
    // Reached only for a value outside the three kinds; the empty list sends LinkIcon straight to
    // the drawn picture.
    return {};
}

// A nine-pin serial plug: a trapezoid shell with two rows of pins.
void DrawSerial(QPainter& painter, double s)
{
    const QPolygonF shell{{0.08 * s, 0.3 * s}, {0.92 * s, 0.3 * s}, {0.8 * s, 0.72 * s}, {0.2 * s, 0.72 * s}};
    painter.drawPolygon(shell);
    // The shell above is drawn as an outline only; from here on the brush is the pen colour, so
    // the pins come out filled.
    painter.setBrush(painter.pen().color());
    for (int pin = 0; pin < 5; ++pin)
        painter.drawEllipse(QPointF((0.22 + pin * 0.14) * s, 0.43 * s), 0.035 * s, 0.035 * s);
    // The four lower pins sit half a step (0.07) right of the five upper ones, so they fall
    // between them.
    for (int pin = 0; pin < 4; ++pin)
        painter.drawEllipse(QPointF((0.29 + pin * 0.14) * s, 0.59 * s), 0.035 * s, 0.035 * s);
}

// The USB trident: a stem with a round foot, a circle and a square branch.
void DrawUsb(QPainter& painter, double s)
{
    painter.drawLine(QPointF(0.5 * s, 0.12 * s), QPointF(0.5 * s, 0.8 * s));
    painter.drawPolygon(QPolygonF{{0.5 * s, 0.05 * s}, {0.42 * s, 0.18 * s}, {0.58 * s, 0.18 * s}});
    painter.drawPolyline(QPolygonF{{0.5 * s, 0.62 * s}, {0.28 * s, 0.48 * s}, {0.28 * s, 0.36 * s}});
    painter.drawPolyline(QPolygonF{{0.5 * s, 0.55 * s}, {0.72 * s, 0.42 * s}, {0.72 * s, 0.3 * s}});
    painter.setBrush(painter.pen().color());
    painter.drawEllipse(QPointF(0.28 * s, 0.32 * s), 0.05 * s, 0.05 * s);
    painter.drawRect(QRectF(0.67 * s, 0.2 * s, 0.1 * s, 0.1 * s));
    painter.drawEllipse(QPointF(0.5 * s, 0.85 * s), 0.08 * s, 0.08 * s);
}

// Three computers on one cable.
void DrawNetwork(QPainter& painter, double s)
{
    painter.drawLine(QPointF(0.15 * s, 0.78 * s), QPointF(0.85 * s, 0.78 * s));
    for (const double x : {0.15, 0.5, 0.85}) {
        painter.drawLine(QPointF(x * s, 0.78 * s), QPointF(x * s, (x == 0.5 ? 0.42 : 0.62) * s));
        const double top = x == 0.5 ? 0.1 : 0.4;
        painter.drawRect(QRectF((x - 0.12) * s, top * s, 0.24 * s, 0.2 * s));
    }
}
}

QPixmap DrawnLinkPicture(LinkKind kind, const QPalette& colours, int side)
{
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The line width grows with the picture: 1 pixel at side 16, 2 at 32 and 4 at 64.
    painter.setPen(QPen(colours.color(QPalette::WindowText), std::max(1.0, side / 16.0), Qt::SolidLine, Qt::RoundCap,
                        Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const double s = side;
    switch (kind) {
    case LinkKind::Serial: DrawSerial(painter, s); break;
    case LinkKind::Usb: DrawUsb(painter, s); break;
    case LinkKind::Network: DrawNetwork(painter, s); break;
    }
    return picture;
}

QIcon LinkIcon(LinkKind kind, const QPalette& colours)
{
    // QIcon::fromTheme gives a null icon for a name the theme lacks, so the names are tried in
    // order until one is found.
    for (const QString& name : ThemeNames(kind)) {
        const QIcon themed = QIcon::fromTheme(name);
        if (!themed.isNull())
            return themed;
    }
    QIcon drawn;
    // The three sizes let the icon pick the nearest picture for the size it is shown at.
    for (const int side : {16, 32, 64})
        drawn.addPixmap(DrawnLinkPicture(kind, colours, side));
    return drawn;
}
