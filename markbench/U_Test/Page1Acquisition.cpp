// Page "通道採集": live samples of all 48 channels, step feed and throw-out,
// and the way into the full-screen view.
#include "TForm1.h"

#include "../U_sz/TFrmSZ.h"
#include "ReplyText.h"
#include "SampleGrid.h"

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
    // Returning true ends a key press that carries text. Keys with empty text, such as arrows or
    // Tab, go on to the base filter, so they still move the choice.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->text().isEmpty())
            return true;
        return QObject::eventFilter(watched, event);
    }
};

// The captions also serve as state: StartStop, BJ_ButtonClick and the page-change handler compare
// button texts against these strings to tell which action is current.
const QString StartCaption = QStringLiteral("開始採集");
const QString StopCaption = QStringLiteral("停止採集");
const QString StepCaption = QStringLiteral("步進進紙");
const QString ThrowCaption = QStringLiteral("甩紙");
}  // namespace

QWidget* TForm1::BuildAcquisitionPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet2"));
    auto* group = new QGroupBox(QStringLiteral("通道瞬值採集"), page);
    group->setGeometry(4, 4, 761, 480);
    auto* explanation = new QLabel(QStringLiteral("實時採集光電感應器瞬間取值"), group);
    explanation->setGeometry(16, 24, 400, 20);

    // SZTimerTimer fills the grid's columns as D, S, then channel 01 onward, one row per tick.
    SZGrid = new SampleGrid(15, group);
    SZGrid->setObjectName(QStringLiteral("SZGrid"));
    SZGrid->setGeometry(16, 52, 678, 308);
    SZGrid->setToolTip(QStringLiteral("雙擊全屏顯示"));
    connect(SZGrid, &SampleGrid::GridDoubleClicked, this, &TForm1::SZGridDblClick);

    RzRadioButton1 = new QRadioButton(QStringLiteral("主光電感測器"), group);
    RzRadioButton1->setObjectName(QStringLiteral("RzRadioButton1"));
    RzRadioButton1->setGeometry(16, 376, 140, 24);
    RzRadioButton1->setChecked(true);
    // The filter is a child of the radio button, so Qt deletes it together with the button.
    RzRadioButton1->installEventFilter(new DropTypedCharacters(RzRadioButton1));
    auto* slave = new QRadioButton(QStringLiteral("從光電感測器"), group);
    slave->setObjectName(QStringLiteral("RzRadioButton2"));
    slave->setGeometry(16, 408, 140, 24);

    auto* intervalLabel = new QLabel(QStringLiteral("刷新時間"), group);
    intervalLabel->setGeometry(190, 378, 70, 24);
    RzSpinEdit5 = new QSpinBox(group);
    RzSpinEdit5->setObjectName(QStringLiteral("RzSpinEdit5"));
    // Refresh interval in ms, from 50 to 1000. The start value of 100 matches the interval the
    // constructor gives SZTimer.
    RzSpinEdit5->setRange(50, 1000);
    RzSpinEdit5->setValue(100);
    RzSpinEdit5->setGeometry(260, 378, 80, 24);
    auto* unit = new QLabel(QStringLiteral("mS"), group);
    unit->setGeometry(346, 378, 30, 24);
    connect(RzSpinEdit5, &QSpinBox::valueChanged, this, &TForm1::RzSpinEdit5Change);

    CJszButten = new QPushButton(StartCaption, group);
    CJszButten->setObjectName(QStringLiteral("CJszButten"));
    CJszButten->setGeometry(420, 376, 120, 32);
    connect(CJszButten, &QPushButton::clicked, this, &TForm1::CJszButtenClick);
    BJ_Button = new QPushButton(StepCaption, group);
    BJ_Button->setObjectName(QStringLiteral("BJ_Button"));
    BJ_Button->setGeometry(560, 376, 120, 32);
    connect(BJ_Button, &QPushButton::clicked, this, &TForm1::BJ_ButtonClick);
    return page;
}

QByteArray TForm1::SampleCommand() const
{
    // The main sensor uses I 4/ and the secondary sensor uses I 4B/. The radio choice is read for
    // every command, so a switch takes effect at the next tick.
    return RzRadioButton1->isChecked() ? QByteArray("I 4/") : QByteArray("I 4B/");
}

bool TForm1::TakeSample(bool longReadBack, std::array<std::uint8_t, 48>& sample)
{
    // If the sample command fails, sample is left unchanged and false is returned. The timer
    // passes longReadBack false, so it uses the short read-back form.
    if (!IsSuccessReply(SendCommand(SampleCommand())))
        return false;
    ReadBack(200, longReadBack);
    // A copy: the steps after it process messages, which may run other
    // commands through ReplyBuffer.
    std::memcpy(sample.data(), ReplyBuffer.data(), sample.size());
    return true;
}

void TForm1::CJszButtenClick()
{
    StartStop(true);
}

// Toggles acquisition. A running timer is stopped and no command is sent. Otherwise one sample
// command is sent as a probe, and the timer starts only if that succeeds. Passing checkOnline
// false skips CheckOnline before the probe.
void TForm1::StartStop(bool checkOnline)
{
    if (SZTimer->isActive()) {
        CJszButten->setText(StartCaption);
        SZTimer->stop();
        return;
    }
    if (checkOnline && !CheckOnline())
        return;
    const QByteArray reply = SendCommand(SampleCommand());
    if (!IsSuccessReply(reply)) {
        // Reply code 8 shows the not-connected message. Any other failure resets the caption to
        // 開始採集.
        if (ReplyCode(reply) == 8) {
            ShowMessage(QStringLiteral("通訊錯，未聯機，請檢查串口線及電源線!"), QStringLiteral("提示"),
                        QMessageBox::NoIcon);
        } else {
            CJszButten->setText(StartCaption);
            SZTimer->stop();
        }
        return;
    }
    CJszButten->setText(StopCaption);
    SZTimer->start();
}

void TForm1::SZTimerTimer()
{
    // One device command at a time: a tick that falls due while another
    // command or tick is under way is skipped.
    if (Device.IsBusy() || TickInProgress)
        return;
    // The flag is set before sampling, so a tick reached through ProcessMessages inside this one
    // returns at once.
    TickInProgress = true;
    std::array<std::uint8_t, 48> sample{};
    if (TakeSample(false, sample)) {
        SZGrid->Re_Order_SZ(15);
        SZGrid->viewport()->repaint();
        ProcessMessages();
        const int newest = SZGrid->NewestRow();
        SZGrid->SetCell(0, newest, HexByte(sample[46]));
        SZGrid->SetCell(1, newest, HexByte(sample[47]));
        // A D byte above 240 offers step feed; 240 or below offers throw-out. For example, D = 245
        // shows 步進進紙 and D = 240 shows 甩紙.
        BJ_Button->setText(sample[46] > 240 ? StepCaption : ThrowCaption);
        // Column c shows sample byte c - 2. Column 2 takes byte 0 (channel 01), and the last
        // column takes byte ColumnCount - 3.
        for (int column = 2; column < SampleGrid::ColumnCount; ++column)
            SZGrid->SetCell(column, newest, HexByte(sample[static_cast<std::size_t>(column - 2)]));
        ProcessMessages();
    }
    TickInProgress = false;
}

void TForm1::RzSpinEdit5Change(int interval)
{
    // Taken over only while running; a stopped acquisition starts again
    // with the interval the timer already has.
    if (!SZTimer->isActive())
        return;
    SZTimer->stop();
    SZTimer->setInterval(interval);
    SZTimer->start();
}

void TForm1::BJ_ButtonClick()
{
    if (BJ_Button->text() == StepCaption) {
        // Acquisition is stopped first so that no sample command goes out while the step runs.
        if (SZTimer->isActive()) {
            CJszButten->setText(StartCaption);
            SZTimer->stop();
        }
        if (!CheckOnline())
            return;
        if (!IsSuccessReply(SendCommand("R step/")))
            return;
        // Both buttons stay disabled during the 4-second wait so neither can be clicked again.
        // Acquisition is then restarted with an online check.
        BJ_Button->setEnabled(false);
        CJszButten->setEnabled(false);
        PumpWait(4000);
        BJ_Button->setEnabled(true);
        CJszButten->setEnabled(true);
        StartStop(true);
        return;
    }
    // Throw-out sends M o/ and then -/ 800 ms later, checking neither reply. Acquisition is then
    // started unless its caption shows it is already running.
    SendOnly("M o/");
    PumpWait(800);
    SendOnly("-/");
    if (CJszButten->text() == StartCaption)
        StartStop(true);
}

void TForm1::SZGridDblClick()
{
    // Acquisition is paused while the full-screen view is open and resumes when the view finishes.
    if (!SZTimer->isActive())
        return;
    SZTimer->stop();
    const int screenHeight = screen() ? screen()->geometry().height() : 600;
    auto* fullScreen = new TFrmSZ(*this, FullScreenRowCount(screenHeight));
    fullScreen->setObjectName(QStringLiteral("FrmSZ"));
    // When the view finishes, it is handed to DeleteWhenIdle and the timer restarts with its
    // interval unchanged.
    connect(fullScreen, &QDialog::finished, this, [this, fullScreen] {
        fullScreen->DeleteWhenIdle();
        SZTimer->start();
    });
    fullScreen->Open(SZTimer->interval());
}
