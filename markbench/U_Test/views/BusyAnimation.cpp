/*
 * Draws and drives the busy animation. A timer owned by the widget advances a frame counter every
 * FrameMs and asks for a repaint, and paintEvent turns that counter into the glass's place on its
 * circle. The timer runs only between showEvent and hideEvent. An accessibility factory, installed
 * once per process by the first widget built, reports widgets of this class as animations.
 */
#include "BusyAnimation.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPainter>
#include <QTimer>

#include <cmath>
#include <numbers>

namespace {
// Tells assistive tools that the widget is an animation.
QAccessibleInterface* AnimationInterface(const QString& className, QObject* object)
{
    // Answers only for this class's widgets; returning null leaves every other object to the other
    // factories or the default.
    if (className == QLatin1String("BusyAnimation") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Animation);
    return nullptr;
}
}

BusyAnimation::BusyAnimation(QWidget* parent) : QWidget(parent)
{
    // A function-local static runs its initialiser once per process, so only the first widget
    // built installs the factory, however many are built.
    static const bool registered = [] {
        QAccessible::installFactory(AnimationInterface);
        return true;
    }();
    Q_UNUSED(registered);
    setAccessibleName(QCoreApplication::translate("BusyAnimation", "下載中"));
    Ticker = new QTimer(this);
    Ticker->setInterval(FrameMs);
    connect(Ticker, &QTimer::timeout, this, [this] {
        // Wraps from Frames - 1 back to 0: with 12 frames of 100 ms, one turn of the glass takes
        // 1.2 s.
        Current = (Current + 1) % Frames;
        update();
    });
}

bool BusyAnimation::Running() const
{
    return Ticker->isActive();
}

QSize BusyAnimation::sizeHint() const
{
    return {80, 50};
}

void BusyAnimation::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Ticker->start();
}

void BusyAnimation::hideEvent(QHideEvent* event)
{
    Ticker->stop();
    QWidget::hideEvent(event);
}

void BusyAnimation::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    // Every size scales with the shorter side, so the picture stays whole in any shape; at the 80
    // x 50 hint, side is 50.
    const double side = std::min(width(), height());
    const QPointF centre(width() / 2.0, height() / 2.0);

    // The computer: a screen on a stand.
    const QRectF screen(centre.x() - side * 0.45, centre.y() - side * 0.38, side * 0.9, side * 0.6);
    painter.setPen(QPen(colours.color(QPalette::WindowText), 1.5));
    painter.setBrush(colours.color(QPalette::Base));
    painter.drawRoundedRect(screen, 2, 2);
    painter.drawLine(QPointF(centre.x(), screen.bottom()), QPointF(centre.x(), screen.bottom() + side * 0.12));
    painter.drawLine(QPointF(centre.x() - side * 0.2, screen.bottom() + side * 0.12),
                     QPointF(centre.x() + side * 0.2, screen.bottom() + side * 0.12));

    // The glass, one step further round its circle in every frame.
    const double angle = 2 * std::numbers::pi * Current / Frames;
    const double radius = side * 0.16;
    // The lens centre sits 0.18 side from the screen centre; at frame 3 of 12 the angle is pi/2,
    // which in y-down coordinates puts it straight below.
    const QPointF lens = screen.center() + QPointF(std::cos(angle), std::sin(angle)) * side * 0.18;
    painter.setPen(QPen(colours.color(QPalette::Highlight), 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(lens, radius, radius);
    // The handle points down and right at 45 degrees, from the rim out to 2.2 radii, the same in
    // every frame.
    const QPointF handle(std::cos(std::numbers::pi / 4), std::sin(std::numbers::pi / 4));
    painter.drawLine(lens + handle * radius, lens + handle * radius * 2.2);
}
