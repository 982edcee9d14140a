/*
 * Shows the gray levels of the last card read in a grid, with one column per card line under a
 * channel column. A card is read with "R h/", and on failure the reply code picks a card error
 * message. "R A/" then gives the line count that sizes the grid. ShowGray clears every data cell
 * and fills each line from the read-back of one "H" command per line, so a line that fails stays
 * blank. A double click opens a full-screen dialog over the same grid, deleted when closed.
 */
#include "Page2Gray.h"

#include "GrayGrid.h"
#include "ReaderSession.h"
#include "ReplyText.h"
#include "TfrmHD.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

QString Page2Gray::Caption()
{
    return tr("灰度測試");
}

Page2Gray::Page2Gray(ReaderSession& session, QWidget* parent) : QWidget(parent), Session(session)
{
    setObjectName(QStringLiteral("TabSheet3"));
    auto* group = new QGroupBox(tr("灰度採集"), this);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(group);
    auto* layout = new QVBoxLayout(group);
    HDGrid = new GrayGrid(GrayGridStyle::Page, 15, group);
    HDGrid->setObjectName(QStringLiteral("HDGrid"));
    HDGrid->setToolTip(tr("雙擊全屏顯示"));
    HDGrid->setFixedSize(714, 405);
    layout->addWidget(HDGrid);

    auto* controls = new QHBoxLayout;
    RzButton13 = new QPushButton(tr("讀取新卡顯示"), group);
    RzButton13->setObjectName(QStringLiteral("RzButton13"));
    RzButton10 = new QPushButton(tr("顯示已讀卡灰度"), group);
    RzButton10->setObjectName(QStringLiteral("RzButton10"));
    // The sensor row is shown but no command depends on it.
    MainSensor = new QRadioButton(tr("主光電感測器"), group);
    MainSensor->setChecked(true);
    SlaveSensor = new QRadioButton(tr("從光電感測器"), group);
    for (QWidget* control : {static_cast<QWidget*>(RzButton13), static_cast<QWidget*>(RzButton10),
                             static_cast<QWidget*>(MainSensor), static_cast<QWidget*>(SlaveSensor)})
        controls->addWidget(control);
    controls->addStretch();
    layout->addLayout(controls);
    layout->addStretch();

    connect(RzButton13, &QPushButton::clicked, this, &Page2Gray::ReadCardGray);
    connect(RzButton10, &QPushButton::clicked, this, &Page2Gray::ShowGray);
    connect(HDGrid, &GrayGrid::GridDoubleClicked, this, &Page2Gray::HDGridDblClick);
}

void Page2Gray::ReadCardGray()
{
    if (!Session.CheckOnline())
        return;
    RzButton13->setEnabled(false);
    // The guard re-enables the button on every return, the error paths included.
    const auto enableAgain = qScopeGuard([this] { RzButton13->setEnabled(true); });
    const QByteArray reply = Session.SendCommand("R h/");
    if (!IsSuccessReply(reply)) {
        const QString message = ReaderSession::CardErrorMessages(ReplyCode(reply));
        if (!message.isEmpty())
            Session.ShowMessage(message, tr("提示"), QMessageBox::NoIcon);
        return;
    }
    // A card without lines leaves the channel column alone in view.
    HDGrid->Model().SetColumnCount(LineCountOf(Session.SendCommand("R A/")) + 1);
    for (int row = 1; row < GrayGridModel::RowCount; ++row)
        HDGrid->Model().SetCell(0, row, QString::number(GrayGridModel::RowCount - row));
    ShowGray();
}

void Page2Gray::ShowGray()
{
    if (!Session.CheckOnline())
        return;
    HDGrid->MakeBottomLeftCurrent();
    const int lines = LineCountOf(Session.SendCommand("R A/"));
    // With no lines nothing is drawn, and the grid keeps its previous cells.
    if (lines == 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RzButton10->setEnabled(false);
    // Cursor and button are restored on any exit from the loop below.
    const auto restore = qScopeGuard([this] {
        RzButton10->setEnabled(true);
        QApplication::restoreOverrideCursor();
    });
    GrayGridModel& cells = HDGrid->Model();
    cells.SetColumnCount(lines + 1);
    for (int line = 1; line <= lines; ++line)
        cells.SetCell(line, 0, QString::number(line));
    for (int row = 1; row < GrayGridModel::RowCount; ++row)
        cells.SetCell(0, row, QString::number(GrayGridModel::RowCount - row));
    // Every data cell is emptied first, so a line that is not read shows blank rather than old
    // values.
    for (int line = 1; line <= lines; ++line)
        for (int row = 1; row < GrayGridModel::RowCount; ++row)
            cells.SetCell(line, row, QString());
    Session.ProcessMessages();

    for (int line = 1; line <= lines; ++line) {
        // Messages are pumped before each line so the grid repaints as it fills.
        Session.ProcessMessages();
        const QByteArray command = "H " + PadLeft(QString::number(line), QLatin1Char('0'), 3).toLatin1() + "/";
        const bool sent = IsSuccessReply(Session.SendCommand(command));
        // A read-back that finds the reader gone leaves the line empty.
        const bool read = Session.ReadBack(150, false);
        // Either failure reports the command that was sent, but the line is still filled when only
        // the send failed and the read-back worked.
        if (!sent || !read)
            Session.ShowMessage(tr("Error %1").arg(QString::fromLatin1(command)), PlainMessageCaption(),
                                QMessageBox::NoIcon);
        if (read)
            cells.SetLine(line, reinterpret_cast<const unsigned char*>(Session.ReplyBuffer.data()));
    }
}

void Page2Gray::HDGridDblClick()
{
    // The dialog works on the page's own grid through a reference, and WA_DeleteOnClose frees it
    // when it closes.
    auto* fullScreen = new TfrmHD(*HDGrid, window());
    fullScreen->setAttribute(Qt::WA_DeleteOnClose);
    fullScreen->open();
}
