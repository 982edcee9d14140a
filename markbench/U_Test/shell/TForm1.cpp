// The shell: window, binding of markdev, start-up identity and update check,
// page change, closing and the clock.
#include "TForm1.h"

#include "Down.h"
#include "OemText.h"
#include "OpenDocument.h"
#include "Page0Calibration.h"
#include "Page1Acquisition.h"
#include "Page2Gray.h"
#include "Page3Curve.h"
#include "Page4CardTest.h"
#include "Page5LinkTest.h"
#include "Page6HardwareTest.h"
#include "Page7Firmware.h"
#include "Page8Vendor.h"
#include "ReplyText.h"
#include "Settings.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

// Sets up the hooks, the nine pages in tab order, and the half-second clock timer. The window and
// its client area are fixed at 792 by 536.
TForm1::TForm1(const QStringList& markdevCandidates, QWidget* parent)
    : QMainWindow(parent), MarkdevCandidates(markdevCandidates)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(tr("VARNO RIG OMR TEST AND UTILITIES(Ver: Tw 1.1.11.06.06)"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    Session.Hooks.ShowMessage = [this](const QString& text, const QString& caption, QMessageBox::Icon icon) {
        QMessageBox box(icon, caption, text, QMessageBox::Ok, this);
        box.exec();
    };
    Session.Hooks.OpenFile = OpenDocument;
    // Quitting is queued, so the caller keeps running to its end (Init still does its remaining
    // steps), and the application stops when events are next handled.
    Session.Hooks.EndApplication = [] {
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    };

    auto* client = new QWidget(this);
    client->setFixedSize(792, 536);
    setCentralWidget(client);

    RzPageControl1 = new QTabWidget(client);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    RzPageControl1->setGeometry(8, 11, 777, 521);
    Calibration = new Page0Calibration(Session);
    Acquisition = new Page1Acquisition(Session);
    Gray = new Page2Gray(Session);
    Curve = new Page3Curve(Session);
    CardTest = new Page4CardTest(Session);
    LinkTest = new Page5LinkTest(Session);
    HardwareTest = new Page6HardwareTest(Session);
    Firmware = new Page7Firmware(Session);
    Vendor = new Page8Vendor(Session);
    RzPageControl1->addTab(Calibration, Page0Calibration::Caption());
    RzPageControl1->addTab(Acquisition, Page1Acquisition::Caption());
    RzPageControl1->addTab(Gray, Page2Gray::Caption());
    RzPageControl1->addTab(Curve, Page3Curve::Caption());
    RzPageControl1->addTab(CardTest, Page4CardTest::Caption());
    RzPageControl1->addTab(LinkTest, Page5LinkTest::Caption());
    RzPageControl1->addTab(HardwareTest, Page6HardwareTest::Caption());
    RzPageControl1->addTab(Firmware, Page7Firmware::Caption());
    RzPageControl1->addTab(Vendor, Page8Vendor::Caption());
    // The first page is selected before currentChanged is connected, so building the tabs never
    // runs RzPageControl1Change.
    RzPageControl1->setCurrentIndex(0);
    connect(RzPageControl1, &QTabWidget::currentChanged, this, &TForm1::RzPageControl1Change);

    TimeTB = new QTimer(this);
    TimeTB->setObjectName(QStringLiteral("TimeTB"));
    TimeTB->setInterval(500);
    connect(TimeTB, &QTimer::timeout, this, &TForm1::TimeTBTimer);
    TimeTB->start();

    setFixedSize(792, 536);
    // Centres the window on the available area of its screen; it stays where the system put it
    // when no screen is known.
    if (const QScreen* display = screen())
        move(display->availableGeometry().center() - rect().center());
}

TForm1::~TForm1() = default;

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // showEvent comes again after the window is restored; start-up must run only the first time.
    if (Shown)
        return;
    Shown = true;
    // Start-up runs once the window is on the screen.
    QTimer::singleShot(0, this, &TForm1::FormShow);
}

void TForm1::FormShow()
{
    // Init binds markdev and reads the reader's identity before the card test's reference is
    // cleared and the update check begins.
    Init();
    CardTest->ClearCompareReference();
    StartUpdateCheck();
    emit StartupFinished();
}

void TForm1::StartUpdateCheck()
{
    // When no check starts, nothing is connected, and UpdateCheckFinished is not emitted from
    // here.
    if (Down* check = Firmware->StartUpdateCheck())
        connect(check, &Down::Completed, this, &TForm1::DownCompleted);
}

void TForm1::DownCompleted(bool success)
{
    // Automatic updates are for readers found on USB at start-up.
    if (success && LinkTest->UsbTestEnabled())
        AutoUPdate();
    emit UpdateCheckFinished();
}

void TForm1::AutoUPdate()
{
    if (!Firmware->NewerFirmwareListed())
        return;
    // The firmware page is shown while the update runs; each page change also runs
    // RzPageControl1Change, stopping acquisition and link tests.
    RzPageControl1->setCurrentWidget(Firmware);
    Firmware->UpdateFromInternet();
    RzPageControl1->setCurrentIndex(0);
}

void TForm1::Init()
{
    const bool bound = Session.Bind(MarkdevCandidates);
    if (!bound) {
        // The message comes first; the rest of Init still runs while the quit waits in the queue,
        // but identity reading is skipped.
        Session.ShowMessage(tr("系統錯誤: 239 !"), tr("提示"), QMessageBox::Critical);
        Session.Hooks.EndApplication();
    }
    Acquisition->WriteGridHeader();
    CardTest->ResetCardCount();
    if (bound)
        OMR_init_ID();
    CardTest->CheckFormatFile();
}

void TForm1::OMR_init_ID()
{
    // CheckOnline shows its own message when the reader does not answer "U".
    if (!Session.CheckOnline())
        return;
    // A query and its read-back; a failure message names the query.
    auto query = [this](const QString& label, const QByteArray& command, int spaces) {
        const QByteArray reply = Session.Query(command, spaces, true);
        if (IsSuccessReply(reply))
            return true;
        Session.ShowMessage(tr("Error (%1) %2").arg(label, QString::fromLatin1(reply)),
                            PlainMessageCaption(), QMessageBox::NoIcon);
        return false;
    };

    // The trimmed text of the last read-back.
    auto replyText = [this] {
        return TrimmedText(ReplyTextOf(Session.ReplyBuffer.data(), Session.ReplyBuffer.size()));
    };

    // Each query stops the sequence at its first failure, so fields shown later keep whatever they
    // held before.
    if (!query(QStringLiteral("R v/"), "v/", 100))
        return;
    Firmware->ShowModel(replyText());
    const QString model = Firmware->Model();
    // The model's last letter picks the interface; an empty model gives a null QChar, which
    // matches no letter, so transfers stay disabled.
    SetButtonsByInterfaceLetter(model.isEmpty() ? QChar() : model.back());

    if (!query(QStringLiteral("R sn/"), "R sn/", 100))
        return;
    // The serial number is made from the raw bytes of the read-back window, not from its text.
    Firmware->ShowSerialNumber(SerialNumberText(reinterpret_cast<const unsigned char*>(Session.ReplyBuffer.data())));

    if (!query(QStringLiteral("R fv/"), "R fv/", 100))
        return;
    Firmware->ShowFirmwareVersion(replyText());

    // The OEM read-back window is larger: 200 spaces instead of 100.
    if (!query(QStringLiteral("ROEM/"), "ROEM/", 200))
        return;
    Oem = OemTextOf(TrimmedBytes(ReplyTextOf(Session.ReplyBuffer.data(), Session.ReplyBuffer.size())));
}

void TForm1::SetButtonsByInterfaceLetter(QChar letter)
{
    LinkTest->EnableForInterface(letter);
    Firmware->EnableTransfers(letter == QChar('U'));
}

void TForm1::RzPageControl1Change()
{
    // Any page change stops acquisition and the link tests; the start button gets focus only when
    // the acquisition page comes into view.
    Acquisition->StopAcquisition();
    if (RzPageControl1->currentWidget() == Acquisition)
        Acquisition->FocusStartButton();
    LinkTest->StopRunningTests();
}

void TForm1::TimeTBTimer()
{
    Vendor->ShowTime(QDateTime::currentDateTime());
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    // Enter that no control took: a focused button is clicked, otherwise the
    // default button of the page in view (" 參數設置 ": RzButton1).
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad modifier is dropped, so keypad Enter counts; Enter with Shift, Ctrl or Alt goes
    // on to the base class.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (!enter || modifiers != Qt::NoModifier)
        return QMainWindow::keyPressEvent(event);
    auto* target = qobject_cast<QPushButton*>(focusWidget());
    if (target == nullptr || !target->isEnabled()) {
        target = nullptr;
        if (QWidget* page = RzPageControl1->currentWidget()) {
            // When a page has more than one enabled default button, the last one found is clicked.
            for (QPushButton* button : page->findChildren<QPushButton*>())
                if (button->isDefault() && button->isEnabled())
                    target = button;
        }
    }
    if (target == nullptr)
        return QMainWindow::keyPressEvent(event);
    target->click();
    event->accept();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

void TForm1::FormClose()
{
    // The acquisition timer halts first, so it cannot fire while the running operations are
    // stopped.
    Acquisition->HaltTimer();
    RzPageControl1Change();
    const QString file = ReadINI(QStringLiteral("Rigtest"), QStringLiteral("file"), QString());
    // The key is emptied before the file is opened; when it cannot be emptied
    // the file is not opened, or it would open again at every close.
    if (!file.isEmpty() && WriteINI(QStringLiteral("Rigtest"), QStringLiteral("file"), QString()))
        Session.Hooks.OpenFile(file);
    Session.Hooks.EndApplication();
    // Handles pending events, the queued quit included, before the close completes.
    QCoreApplication::processEvents();
}
