/*
 * Opens a frameless, maximized, modal copy of the page's gray grid. The column count is taken in
 * the constructor. Each showing copies every text of rows 0 to 46, headers included, from the
 * page's model.
 */
#include "TfrmHD.h"

#include "GrayGrid.h"

#include <QVBoxLayout>

TfrmHD::TfrmHD(const GrayGrid& source, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), Source(source)
{
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    HDGrid = new GrayGrid(GrayGridStyle::FullScreen, 18, this);
    HDGrid->setObjectName(QStringLiteral("HDGrid"));
    HDGrid->setToolTip(tr("雙擊退出全屏顯示"));
    HDGrid->Model().SetColumnCount(source.Model().ColumnCount());
    layout->addWidget(HDGrid);
    connect(HDGrid, &GrayGrid::GridDoubleClicked, this, &QDialog::accept);
    setWindowState(Qt::WindowMaximized);
}

void TfrmHD::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // This runs on every showing, so reopening the window also returns its view to the bottom
    // left.
    HDGrid->MakeBottomLeftCurrent();
    const GrayGridModel& from = Source.Model();
    GrayGridModel& to = HDGrid->Model();
    for (int column = 0; column < from.ColumnCount(); ++column)
        for (int row = 0; row < GrayGridModel::RowCount; ++row)
            to.SetCell(column, row, from.Cell(column, row));
}
