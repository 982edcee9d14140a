// The curve chart (Chart1), on the page and full screen: one line series per
// channel shown, over a value axis fixed from 0 to 255 and an automatic
// sample axis. Every series keeps all its samples; what is drawn is the
// part the current zoom shows, at most two points per pixel column. Drag the
// mouse to zoom in on samples, right-click to see them all again; the sample
// axis slides to its new range.
//
// The chart draws the curves itself, onto one image kept between paints: a
// curve shown after the others is drawn onto it alone, so a paint with
// dozens of curves costs one curve and a copy of the image instead of every
// curve again. The series carry the points and colours; their own items
// stay hidden.
#pragma once

#include <QChartView>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>

#include <vector>

class QLineSeries;
class QTimer;
class QValueAxis;

class CurveChart : public QChartView {
    Q_OBJECT
public:
    // Point labels are drawn only where neighbours are this far apart.
    static constexpr int LabelSpacing = 20;
    // How long the axis takes to slide to a new range.
    static constexpr int ZoomAnimationMs = 300;

    explicit CurveChart(QWidget* parent = nullptr);

    int SeriesCount() const { return static_cast<int>(Traces.size()); }
    const QList<QPointF>& Points(int series) const { return Traces[static_cast<std::size_t>(series)].Points; }
    QColor Colour(int series) const;
    bool LabelsVisible(int series) const { return Traces[static_cast<std::size_t>(series)].Labels; }
    QLineSeries* DrawnSeries(int series) const { return Traces[static_cast<std::size_t>(series)].Drawn; }

    // Adds a series with the given points and colour.
    void AddSeries(const QList<QPointF>& points, const QColor& colour, bool labels);
    // Empties one series or all; the series themselves stay.
    void ClearSeries(int series);
    void ClearAll();
    // Point labels (each point's value) on every series.
    void SetLabelsVisible(bool visible);
    // Every series of the other chart, with its points, colour and labels.
    void CopySeriesFrom(const CurveChart& other);

    // Shows every sample again after a zoom.
    void ShowAll();

signals:
    void ChartDoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    struct Trace {
        QLineSeries* Drawn = nullptr;
        QList<QPointF> Points;
        bool Labels = false;
    };
    // A new series with its points, not yet drawn.
    void AttachSeries(const QList<QPointF>& points, const QColor& colour, bool labels);
    void Redraw(Trace& trace);
    void RedrawAll();
    void FitSampleAxis();
    // A change of the sample axis's range in the next moment (the zoom or
    // reset of a mouse button's release) slides the axis there.
    void SlideNextRangeChange();
    // The curves image must be drawn again from the first curve.
    void InvalidateCurves();
    // Brings the curves image up to date for the plot area (scene
    // coordinates) and returns where it goes.
    QPointF UpdateCurves(const QRectF& plotArea);

    std::vector<Trace> Traces;
    QImage Curves;
    std::size_t CurvesDrawn = 0;  // traces drawn onto Curves, from the first
    QRectF CurvesPlotArea;
    double CurvesMin = 0;
    double CurvesMax = 0;
    QValueAxis* SampleAxis = nullptr;
    QValueAxis* ValueAxis = nullptr;
    QTimer* AnimationEnd = nullptr;
    bool Zoomed = false;
    bool SettingRange = false;
};
