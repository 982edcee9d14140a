/*
 * Opens a frameless, maximized, modal window whose chart copies the page chart's series once, when
 * the window is built; a double click on the chart accepts the dialog.
 */
#include "TfrmQX.h"

#include "CurveChart.h"

#include <QVBoxLayout>

TfrmQX::TfrmQX(const CurveChart& source, QWidget* parent) : QDialog(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Chart1 = new CurveChart(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setToolTip(tr("雙擊退出全屏顯示"));
    Chart1->CopySeriesFrom(source);
    layout->addWidget(Chart1);
    connect(Chart1, &CurveChart::ChartDoubleClicked, this, &QDialog::accept);
    setWindowState(Qt::WindowMaximized);
}
