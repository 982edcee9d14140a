#include "CurveChart.h"

#include "CurvePoints.h"

#include <QChart>
#include <QCoreApplication>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QTimer>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

CurveChart::CurveChart(QWidget* parent) : QChartView(new QChart, parent)
{
    QChart* plot = chart();
    plot->legend()->hide();
    plot->setTitle(QString());
    QLinearGradient background(0, 0, 0, 1);
    background.setCoordinateMode(QGradient::ObjectBoundingMode);
    background.setColorAt(0, Qt::white);
    background.setColorAt(1, QColor(200, 215, 235));
    plot->setBackgroundBrush(background);

    SampleAxis = new QValueAxis(plot);
    SampleAxis->setLabelFormat(QStringLiteral("%d"));
    ValueAxis = new QValueAxis(plot);
    ValueAxis->setRange(0, 255);
    ValueAxis->setLabelFormat(QStringLiteral("%d"));
    plot->addAxis(SampleAxis, Qt::AlignBottom);
    plot->addAxis(ValueAxis, Qt::AlignLeft);
    FitSampleAxis();

    connect(SampleAxis, &QValueAxis::rangeChanged, this, [this] {
        if (!SettingRange)
            Zoomed = true;
        RedrawAll();
    });
    // The value axis never scales: a zoom keeps it at 0 to 255.
    connect(ValueAxis, &QValueAxis::rangeChanged, this, [this](qreal low, qreal high) {
        if (low != 0 || high != 255)
            ValueAxis->setRange(0, 255);
    });
    connect(plot, &QChart::plotAreaChanged, this, [this] { RedrawAll(); });

    setRubberBand(QChartView::HorizontalRubberBand);
    setRenderHint(QPainter::Antialiasing, false);
    // A zoom and its reset slide the sample axis and its grid to the new
    // range. The curves are drawn for the new range at once: animating them
    // too would repaint every curve in every frame. Other changes of the
    // chart (a new curve, a new size) are not animated, for the same reason.
    plot->setAnimationDuration(ZoomAnimationMs);
    AnimationEnd = new QTimer(this);
    AnimationEnd->setSingleShot(true);
    // The slide starts once the chart has laid itself out again.
    AnimationEnd->setInterval(ZoomAnimationMs + 200);
    connect(AnimationEnd, &QTimer::timeout, this, [this] { chart()->setAnimationOptions(QChart::NoAnimation); });

    // The first series, red and empty until a channel is shown in it.
    AddSeries({}, Qt::red, false);
}

QColor CurveChart::Colour(int series) const
{
    return Traces[static_cast<std::size_t>(series)].Drawn->color();
}

void CurveChart::AddSeries(const QList<QPointF>& points, const QColor& colour, bool labels)
{
    AttachSeries(points, colour, labels);
    FitSampleAxis();
    Redraw(Traces.back());
    // The chart lays the new series out in a posted request; doing it now
    // lets the next paint show the series at once instead of painting twice.
    QCoreApplication::sendPostedEvents(chart(), QEvent::LayoutRequest);
    viewport()->update();
}

void CurveChart::AttachSeries(const QList<QPointF>& points, const QColor& colour, bool labels)
{
    auto* drawn = new QLineSeries;
    // A one-pixel line, as a fast-line chart draws: the default wide pen
    // costs much more where a curve swings from low to high.
    QPen pen(colour);
    pen.setWidth(1);
    pen.setCosmetic(true);
    drawn->setPen(pen);
    drawn->setPointLabelsVisible(false);  // labels are drawn where they have room
    drawn->setVisible(false);             // the curves image shows it
    chart()->addSeries(drawn);
    drawn->attachAxis(SampleAxis);
    drawn->attachAxis(ValueAxis);
    Traces.push_back(Trace{drawn, points, labels});
}

void CurveChart::ClearSeries(int series)
{
    Trace& trace = Traces[static_cast<std::size_t>(series)];
    if (trace.Drawn->count() > 0)
        InvalidateCurves();
    trace.Points.clear();
    trace.Drawn->clear();
}

void CurveChart::ClearAll()
{
    for (Trace& trace : Traces) {
        trace.Points.clear();
        trace.Drawn->clear();
    }
    InvalidateCurves();
    FitSampleAxis();
}

void CurveChart::SetLabelsVisible(bool visible)
{
    bool changed = false;
    for (Trace& trace : Traces) {
        changed = changed || trace.Labels != visible;
        trace.Labels = visible;
    }
    // A repaint of every curve costs tens of milliseconds: only when needed.
    if (changed)
        viewport()->update();
}

void CurveChart::CopySeriesFrom(const CurveChart& other)
{
    for (Trace& trace : Traces) {
        chart()->removeSeries(trace.Drawn);
        delete trace.Drawn;
    }
    Traces.clear();
    for (const Trace& trace : other.Traces)
        AttachSeries(trace.Points, trace.Drawn->color(), trace.Labels);
    FitSampleAxis();
    RedrawAll();
}

void CurveChart::ShowAll()
{
    Zoomed = false;
    FitSampleAxis();
}

void CurveChart::SlideNextRangeChange()
{
    chart()->setAnimationOptions(QChart::GridAxisAnimations);
    AnimationEnd->start();
}

void CurveChart::FitSampleAxis()
{
    if (Zoomed)
        return;
    qsizetype longest = 0;
    for (const Trace& trace : Traces)
        longest = std::max(longest, trace.Points.size());
    SettingRange = true;
    SampleAxis->setRange(0, std::max<qsizetype>(longest - 1, 1));
    SettingRange = false;
}

void CurveChart::Redraw(Trace& trace)
{
    const int columns = std::max(1, static_cast<int>(chart()->plotArea().width()));
    trace.Drawn->replace(DrawnCurve(trace.Points, SampleAxis->min(), SampleAxis->max(), columns));
}

void CurveChart::RedrawAll()
{
    for (Trace& trace : Traces)
        Redraw(trace);
    InvalidateCurves();
}

void CurveChart::InvalidateCurves()
{
    CurvesDrawn = 0;
    viewport()->update();
}

QPointF CurveChart::UpdateCurves(const QRectF& plotArea)
{
    const QPointF origin(std::floor(plotArea.left()), std::floor(plotArea.top()));
    const qreal scale = viewport()->devicePixelRatioF();
    if (plotArea != CurvesPlotArea || SampleAxis->min() != CurvesMin || SampleAxis->max() != CurvesMax
        || CurvesDrawn > Traces.size()) {
        CurvesDrawn = 0;
        CurvesPlotArea = plotArea;
        CurvesMin = SampleAxis->min();
        CurvesMax = SampleAxis->max();
    }
    if (CurvesDrawn == 0) {
        const QSize size(static_cast<int>(std::ceil(plotArea.right() - origin.x())) + 1,
                         static_cast<int>(std::ceil(plotArea.bottom() - origin.y())) + 1);
        Curves = QImage(size * scale, QImage::Format_ARGB32_Premultiplied);
        Curves.setDevicePixelRatio(scale);
        Curves.fill(Qt::transparent);
    }
    if (CurvesDrawn == Traces.size())
        return origin;
    // The chart's own mapping: linear over the plot area, values upwards.
    const double span = CurvesMax - CurvesMin;
    const double valueSpan = ValueAxis->max() - ValueAxis->min();
    const QPointF offset = plotArea.topLeft() - origin;
    QPainter painter(&Curves);
    painter.setRenderHint(QPainter::Antialiasing, renderHints().testFlag(QPainter::Antialiasing));
    for (; CurvesDrawn < Traces.size(); ++CurvesDrawn) {
        const QLineSeries& drawn = *Traces[CurvesDrawn].Drawn;
        const QList<QPointF> points = drawn.points();
        if (points.isEmpty() || span <= 0 || valueSpan <= 0)
            continue;
        QPolygonF line;
        line.reserve(points.size());
        for (const QPointF& point : points)
            line.append(offset + QPointF((point.x() - CurvesMin) / span * plotArea.width(),
                                         plotArea.height() - (point.y() - ValueAxis->min()) / valueSpan * plotArea.height()));
        painter.setPen(drawn.pen());
        painter.drawPolyline(line);
    }
    return origin;
}

void CurveChart::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit ChartDoubleClicked();
    event->accept();
}

void CurveChart::mouseReleaseEvent(QMouseEvent* event)
{
    SlideNextRangeChange();
    if (event->button() == Qt::RightButton) {
        ShowAll();
        event->accept();
        return;
    }
    // A left button that ends a drag zooms in.
    QChartView::mouseReleaseEvent(event);
}

void CurveChart::drawForeground(QPainter* painter, const QRectF& rect)
{
    QChartView::drawForeground(painter, rect);
    const double span = SampleAxis->max() - SampleAxis->min();
    const QRectF plotArea = chart()->plotArea();
    if (span <= 0 || plotArea.width() <= 0)
        return;
    const QRectF scenePlotArea = plotArea.translated(chart()->pos());
    const QPointF origin = UpdateCurves(scenePlotArea);
    painter->save();
    painter->setClipRect(scenePlotArea.adjusted(0, 0, 1, 1));
    painter->drawImage(origin, Curves);
    painter->restore();
    // Labels where neighbours have room: every step-th point of the view.
    const int step = std::max(1, static_cast<int>(std::ceil(LabelSpacing * span / plotArea.width())));
    const qsizetype first = std::max<qsizetype>(0, static_cast<qsizetype>(std::ceil(SampleAxis->min())));
    painter->save();
    painter->setFont(font());
    for (const Trace& trace : Traces) {
        if (!trace.Labels || trace.Points.isEmpty())
            continue;
        painter->setPen(trace.Drawn->color());
        const qsizetype last = std::min<qsizetype>(trace.Points.size() - 1, static_cast<qsizetype>(SampleAxis->max()));
        for (qsizetype i = first - first % step; i <= last; i += step) {
            if (i < first)
                continue;
            const QPointF point = trace.Points[i];
            const QPointF at = chart()->mapToPosition(point, trace.Drawn) + chart()->pos();
            painter->drawText(at + QPointF(-6, -4), QString::number(static_cast<int>(point.y())));
        }
    }
    painter->restore();
}
