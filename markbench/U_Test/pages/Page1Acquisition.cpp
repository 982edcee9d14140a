// Page "通道採集": live samples of all 48 channels, step feed and throw-out,
// and the way into the full-screen view.
#include "Page1Acquisition.h"

#include "ReaderSession.h"
#include "ReplyText.h"
#include "SampleGrid.h"
#include "TFrmSZ.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>

#include <cstring>

namespace {
// Typed characters are dropped while the sensor choice has the focus.
class DropTypedCharacters : public QObject {
public:
    using QObject::QObject;

protected:
    // A key press that carries text is swallowed by returning true; keys with empty text, such as
    // arrows or Tab, and every other event go on to the default handling.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->text().isEmpty())
            return true;
        return QObject::eventFilter(watched, event);
    }
};

QString StartCaption() { return Page1Acquisition::tr("開始採集"); }
QString StopCaption() { return Page1Acquisition::tr("停止採集"); }
QString StepCaption() { return Page1Acquisition::tr("步進進紙"); }
QString ThrowCaption() { return Page1Acquisition::tr("甩紙"); }
}  // namespace

QString Page1Acquisition::Caption()
{
    return tr("通道採集");
}

Page1Acquisition::Page1Acquisition(ReaderSession& session, QWidget* parent) : QWidget(parent), Session(session)
{
    setObjectName(QStringLiteral("TabSheet2"));
    SZTimer = new QTimer(this);
    SZTimer->setObjectName(QStringLiteral("SZTimer"));
    // 100 ms matches the refresh spin box's starting value, so the two agree until the box is
    // changed.
    SZTimer->setInterval(100);
    connect(SZTimer, &QTimer::timeout, this, &Page1Acquisition::SZTimerTimer);

    auto* group = new QGroupBox(tr("通道瞬值採集"), this);
    group->setGeometry(4, 4, 761, 480);
    auto* explanation = new QLabel(tr("實時採集光電感應器瞬間取值"), group);
    explanation->setGeometry(16, 24, 400, 20);

    SZGrid = new SampleGrid(15, group);
    SZGrid->setObjectName(QStringLiteral("SZGrid"));
    SZGrid->setGeometry(16, 52, 678, 308);
    SZGrid->setToolTip(tr("雙擊全屏顯示"));
    connect(SZGrid, &SampleGrid::GridDoubleClicked, this, &Page1Acquisition::SZGridDblClick);

    RzRadioButton1 = new QRadioButton(tr("主光電感測器"), group);
    RzRadioButton1->setObjectName(QStringLiteral("RzRadioButton1"));
    RzRadioButton1->setGeometry(16, 376, 140, 24);
    RzRadioButton1->setChecked(true);
    // Parented to the radio button, the filter is deleted together with it.
    RzRadioButton1->installEventFilter(new DropTypedCharacters(RzRadioButton1));
    auto* slave = new QRadioButton(tr("從光電感測器"), group);
    slave->setObjectName(QStringLiteral("RzRadioButton2"));
    slave->setGeometry(16, 408, 140, 24);

    auto* intervalLabel = new QLabel(tr("刷新時間"), group);
    intervalLabel->setGeometry(190, 378, 70, 24);
    RzSpinEdit5 = new QSpinBox(group);
    RzSpinEdit5->setObjectName(QStringLiteral("RzSpinEdit5"));
    RzSpinEdit5->setRange(50, 1000);
    RzSpinEdit5->setValue(100);
    RzSpinEdit5->setGeometry(260, 378, 80, 24);
    auto* unit = new QLabel(tr("mS"), group);
    unit->setGeometry(346, 378, 30, 24);
    connect(RzSpinEdit5, &QSpinBox::valueChanged, this, &Page1Acquisition::RzSpinEdit5Change);

    CJszButten = new QPushButton(StartCaption(), group);
    CJszButten->setObjectName(QStringLiteral("CJszButten"));
    CJszButten->setGeometry(420, 376, 120, 32);
    connect(CJszButten, &QPushButton::clicked, this, &Page1Acquisition::CJszButtenClick);
    BJ_Button = new QPushButton(StepCaption(), group);
    BJ_Button->setObjectName(QStringLiteral("BJ_Button"));
    BJ_Button->setGeometry(560, 376, 120, 32);
    connect(BJ_Button, &QPushButton::clicked, this, &Page1Acquisition::BJ_ButtonClick);
    // While acquisition runs, the start/stop button only stops it, also in
    // the middle of a tick's command.
    Session.LetThroughDuringCommands(CJszButten, [this] { return SZTimer->isActive(); });
}

void Page1Acquisition::WriteGridHeader()
{
    SZGrid->WriteHeader();
}

void Page1Acquisition::StopAcquisition()
{
    // Only a running acquisition is stopped, because StartStop on an idle timer would start one
    // instead.
    if (SZTimer->isActive())
        StartStop(false);
}

void Page1Acquisition::HaltTimer()
{
    SZTimer->stop();
}

void Page1Acquisition::FocusStartButton()
{
    CJszButten->setFocus();
}

QByteArray Page1Acquisition::SampleCommand() const
{
    // The main sensor row uses "I 4/", the other row "I 4B/".
    return RzRadioButton1->isChecked() ? QByteArray("I 4/") : QByteArray("I 4B/");
}

bool Page1Acquisition::TakeSample(bool longReadBack, std::array<std::uint8_t, 48>& sample)
{
    // Either failure returns false before anything is copied, so the caller's array keeps its
    // previous contents.
    if (!IsSuccessReply(Session.SendCommand(SampleCommand())) || !Session.ReadBack(200, longReadBack))
        return false;
    // A copy: the steps after it process messages, which may run other
    // commands through ReplyBuffer.
    std::memcpy(sample.data(), Session.ReplyBuffer.data(), sample.size());
    return true;
}

void Page1Acquisition::CJszButtenClick()
{
    StartStop(true);
}

// Doubles as a toggle: a running timer is always stopped here, whatever checkOnline says, and only
// an idle one goes on to the probe below.
void Page1Acquisition::StartStop(bool checkOnline)
{
    if (SZTimer->isActive()) {
        CJszButten->setText(StartCaption());
        SZTimer->stop();
        return;
    }
    if (checkOnline && !Session.CheckOnline())
        return;
    // One sample command is sent as a probe; the timer only starts when the reader answers with
    // success.
    const QByteArray reply = Session.SendCommand(SampleCommand());
    if (!IsSuccessReply(reply)) {
        // Code 8 gets the message box and leaves the caption alone; any other failing code puts
        // the button back to its start caption.
        if (ReplyCode(reply) == 8) {
            Session.ShowMessage(tr("通訊錯，未聯機，請檢查串口線及電源線!"), tr("提示"),
                                QMessageBox::NoIcon);
        } else {
            CJszButten->setText(StartCaption());
            SZTimer->stop();
        }
        return;
    }
    CJszButten->setText(StopCaption());
    SZTimer->start();
}

void Page1Acquisition::SZTimerTimer()
{
    // One device command at a time: a tick that falls due while another
    // command or tick is under way is skipped.
    if (Session.DeviceBusy() || TickInProgress)
        return;
    // Set before the work because ProcessMessages below can deliver another timeout into this
    // method, which must then return at once.
    TickInProgress = true;
    std::array<std::uint8_t, 48> sample{};
    if (TakeSample(false, sample)) {
        // The grid is reordered and repainted before the new values are written, and messages are
        // pumped in between so the view updates during the tick.
        SZGrid->Re_Order_SZ(15);
        SZGrid->viewport()->repaint();
        Session.ProcessMessages();
        // The newest row is looked up after the messages are processed, so it matches the grid's
        // current order.
        const int newest = SZGrid->NewestRow();
        // Byte 46 is D and byte 47 is S, shown in columns 0 and 1.
        SZGrid->SetCell(0, newest, HexByte(sample[46]));
        SZGrid->SetCell(1, newest, HexByte(sample[47]));
        // The D byte chooses the other button's action: 0xF5 (245) is above 240 and gives the step
        // caption, while 240 itself gives the throw caption.
        BJ_Button->setText(sample[46] > 240 ? StepCaption() : ThrowCaption());
        // Column c shows sample[c - 2], so column 2 holds channel 01.
        for (int column = 2; column < SampleGrid::ColumnCount; ++column)
            SZGrid->SetCell(column, newest, HexByte(sample[static_cast<std::size_t>(column - 2)]));
        Session.ProcessMessages();
    }
    // Cleared on failure as well, otherwise a single failed sample would block every later tick.
    TickInProgress = false;
}

void Page1Acquisition::RzSpinEdit5Change(int interval)
{
    // Taken over only while running; a stopped acquisition starts again
    // with the interval the timer already has.
    if (!SZTimer->isActive())
        return;
    SZTimer->stop();
    SZTimer->setInterval(interval);
    SZTimer->start();
}

void Page1Acquisition::BJ_ButtonClick()
{
    // The caption, set by the last tick from the D byte, decides between the step feed and the
    // throw-out.
    if (BJ_Button->text() == StepCaption()) {
        // Acquisition is stopped first so no tick sends a sample command while the step runs.
        if (SZTimer->isActive()) {
            CJszButten->setText(StartCaption());
            SZTimer->stop();
        }
        if (!Session.CheckOnline())
            return;
        if (!IsSuccessReply(Session.SendCommand("R step/")))
            return;
        // Both buttons stay disabled for the 4000 ms wait, so neither can start another command
        // before the feed is done.
        BJ_Button->setEnabled(false);
        CJszButten->setEnabled(false);
        Session.PumpWait(4000);
        BJ_Button->setEnabled(true);
        CJszButten->setEnabled(true);
        // Acquisition always resumes after a successful step, with a fresh online check.
        StartStop(true);
        return;
    }
    // The throw-out sends "M o/", waits 800 ms, then sends "-/"; neither reply is checked, and
    // acquisition is not stopped for it.
    Session.SendOnly("M o/");
    Session.PumpWait(800);
    Session.SendOnly("-/");
    // Started only when it is idle, since StartStop on a running timer would stop it.
    if (CJszButten->text() == StartCaption())
        StartStop(true);
}

void Page1Acquisition::SZGridDblClick()
{
    // The full-screen view opens only from a running acquisition.
    if (!SZTimer->isActive())
        return;
    SZTimer->stop();
    // Falls back to a height of 600 when the page is on no screen.
    const int screenHeight = screen() ? screen()->geometry().height() : 600;
    // The full-screen view samples the chosen row with the long read-back.
    auto takeSample = [this](std::array<std::uint8_t, 48>& sample) { return TakeSample(true, sample); };
    auto* fullScreen = new TFrmSZ(Session, takeSample, FullScreenRowCount(screenHeight), this);
    fullScreen->setObjectName(QStringLiteral("FrmSZ"));
    // Whichever way the dialog ends, it is deleted through DeleteWhenIdle and the page's timer
    // runs again.
    connect(fullScreen, &QDialog::finished, this, [this, fullScreen] {
        fullScreen->DeleteWhenIdle();
        SZTimer->start();
    });
    // The view gets the page's current interval, so it samples at the same rate.
    fullScreen->Open(SZTimer->interval());
}
