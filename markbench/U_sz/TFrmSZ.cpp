/*
 * Shows live samples full screen. Open starts a timer at the given interval. Each tick takes a
 * 48-byte sample through TakeSample, shifts the grid up one row and writes the sample into the
 * newest row. A tick is skipped while the session is busy or another tick is running. Closing
 * stops the timer, and a right press on the grid pauses or resumes it.
 */
#include "TFrmSZ.h"

#include "ReaderSession.h"
#include "SampleGrid.h"

#include <QTimer>
#include <QVBoxLayout>

#include <utility>

TFrmSZ::TFrmSZ(ReaderSession& session, SampleSource takeSample, int rowCount, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), Session(session), TakeSample(std::move(takeSample))
{
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    SZGrid = new SampleGrid(rowCount, this);
    SZGrid->setObjectName(QStringLiteral("SZGrid"));
    SZGrid->setToolTip(tr("雙擊退出全屏顯示"));
    SZGrid->WriteHeader();
    layout->addWidget(SZGrid);
    connect(SZGrid, &SampleGrid::GridDoubleClicked, this, &QDialog::accept);
    connect(SZGrid, &SampleGrid::GridRightPressed, this, &TFrmSZ::SZGridMouseDown);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &TFrmSZ::Timer1Timer);
}

void TFrmSZ::Open(int interval)
{
    // Stopping first lets a second Open restart the timer at its new interval.
    Timer1->stop();
    Timer1->setInterval(interval);
    Timer1->start();
    setWindowState(Qt::WindowMaximized);
    open();
}

void TFrmSZ::Timer1Timer()
{
    // ProcessMessages inside a tick can deliver the next timeout; TickInProgress makes that nested
    // tick return at once.
    if (Session.DeviceBusy() || TickInProgress)
        return;
    TickInProgress = true;
    std::array<std::uint8_t, 48> sample{};
    if (TakeSample(sample)) {
        SZGrid->Re_Order_SZ(SZGrid->ShownRows());
        // The shifted rows are painted before the new sample is written.
        SZGrid->viewport()->repaint();
        Session.ProcessMessages();
        SZGrid->WriteSample(SZGrid->NewestRow(), sample.data());
        Session.ProcessMessages();
    }
    TickInProgress = false;
    if (DeleteAfterTick)
        deleteLater();
}

void TFrmSZ::done(int result)
{
    // The timer is stopped, so no tick runs while the window is closed.
    Timer1->stop();
    QDialog::done(result);
}

void TFrmSZ::DeleteWhenIdle()
{
    // A tick waits for the reader inside a nested event loop, where a
    // deferred delete could otherwise destroy the window under it.
    if (TickInProgress)
        DeleteAfterTick = true;
    else
        deleteLater();
}

void TFrmSZ::SZGridMouseDown()
{
    // Each right press toggles the timer, keeping the interval that Open set.
    if (Timer1->isActive())
        Timer1->stop();
    else
        Timer1->start();
}
