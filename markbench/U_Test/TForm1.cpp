// The shell: window, binding of markdev, start-up identity, page change and
// closing.
#include "TForm1.h"

#include "ReplyText.h"
#include "SampleGrid.h"
#include "Settings.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

QString PlainMessageCaption()
{
    return QStringLiteral("markbench");
}

// Builds the fixed-size window, its nine tabs and the idle acquisition timer. Binding to markdev
// waits for FormShow.
TForm1::TForm1(const QStringList& markdevCandidates, QWidget* parent)
    : QMainWindow(parent), MarkdevCandidates(markdevCandidates)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("VARNO RIG OMR TEST AND UTILITIES(Ver: Tw 1.1.11.06.06)"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    // Default hooks show a modal box, open the file with the desktop's handler, and queue a quit.
    // Queuing makes the quit run after the current handler, such as Init or FormClose, returns.
    Hooks.ShowMessage = [this](const QString& text, const QString& caption, QMessageBox::Icon icon) {
        QMessageBox box(icon, caption, text, QMessageBox::Ok, this);
        box.exec();
    };
    Hooks.OpenFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    Hooks.EndApplication = [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); };

    SZTimer = new QTimer(this);
    SZTimer->setObjectName(QStringLiteral("SZTimer"));
    SZTimer->setInterval(100);
    connect(SZTimer, &QTimer::timeout, this, &TForm1::SZTimerTimer);

    auto* client = new QWidget(this);
    client->setFixedSize(792, 536);
    setCentralWidget(client);

    RzPageControl1 = new QTabWidget(client);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    RzPageControl1->setGeometry(8, 11, 777, 521);
    // Tabs 2, 3, 4 and 6 are blank widgets. Index 1 is the acquisition page, which
    // RzPageControl1Change checks for.
    auto emptyPage = [] { return new QWidget; };
    RzPageControl1->addTab(BuildCalibrationPage(), QStringLiteral(" 參數設置 "));
    RzPageControl1->addTab(BuildAcquisitionPage(), QStringLiteral("通道採集"));
    RzPageControl1->addTab(emptyPage(), QStringLiteral("灰度測試"));
    RzPageControl1->addTab(emptyPage(), QStringLiteral("曲線採集"));
    RzPageControl1->addTab(emptyPage(), QStringLiteral(" 綜合測試 "));
    RzPageControl1->addTab(BuildLinkTestPage(), QStringLiteral("連線測試"));
    RzPageControl1->addTab(emptyPage(), QStringLiteral("硬體測試"));
    RzPageControl1->addTab(BuildFirmwarePage(), QStringLiteral("固件升級"));
    RzPageControl1->addTab(BuildVendorPage(), QStringLiteral("編程模式"));
    RzPageControl1->setCurrentIndex(0);
    // Connected after the tabs are added and index 0 is chosen, so adding the tabs does not run
    // the page-change handler.
    connect(RzPageControl1, &QTabWidget::currentChanged, this, &TForm1::RzPageControl1Change);

    setFixedSize(792, 536);
    // Centres the fixed 792 x 536 window in the screen's available area.
    if (const QScreen* display = screen())
        move(display->availableGeometry().center() - rect().center());
}

TForm1::~TForm1() = default;

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show runs start-up; later shows, for example after the window is minimised,
    // do nothing.
    if (Shown)
        return;
    Shown = true;
    // Start-up runs once the window is on the screen.
    QTimer::singleShot(0, this, &TForm1::FormShow);
}

// Binds and identifies the reader, then clears the comparison text and emits StartupFinished, even
// when binding failed.
void TForm1::FormShow()
{
    Init();
    CompareReference.clear();
    emit StartupFinished();
}

void TForm1::Init()
{
    const bool bound = Device.Bind(MarkdevCandidates);
    // When no candidate binds, the error is shown and EndApplication is called. The header and
    // card count are still reset; only the identity reads are skipped.
    if (!bound) {
        ShowMessage(QStringLiteral("系統錯誤: 239 !"), QStringLiteral("提示"), QMessageBox::Critical);
        Hooks.EndApplication();
    }
    SZGrid->WriteHeader();
    TotalCardCount = 0;
    if (bound)
        OMR_init_ID();
}

void TForm1::OMR_init_ID()
{
    // Reads the identity in a fixed order: model, serial number, firmware version, OEM. The first
    // failure shows its command and reply and ends the chain, so later fields keep their old text.
    if (!CheckOnline())
        return;
    auto fail = [this](const QString& label, const QByteArray& reply) {
        ShowMessage(QStringLiteral("Error (") + label + QStringLiteral(") ") + QString::fromLatin1(reply),
                    PlainMessageCaption(), QMessageBox::NoIcon);
    };

    QByteArray reply = SendCommand("v/");
    if (!IsSuccessReply(reply))
        return fail(QStringLiteral("R v/"), reply);
    ReadBack(100, true);
    Edit1->setText(TrimmedText(ReplyTextOf(ReplyBuffer.data(), ReplyBuffer.size())));
    const QString model = Edit1->text();
    // The last letter of the model text selects the interface. An empty model passes a null QChar,
    // which enables no link-test button and turns transfers off.
    SetButtonsByInterfaceLetter(model.isEmpty() ? QChar() : model.back());

    reply = SendCommand("R sn/");
    if (!IsSuccessReply(reply))
        return fail(QStringLiteral("R sn/"), reply);
    ReadBack(100, true);
    // The serial number is decoded from the raw bytes by SerialNumberText, not read as reply text.
    Edit10->setText(SerialNumberText(reinterpret_cast<const unsigned char*>(ReplyBuffer.data())));

    reply = SendCommand("R fv/");
    if (!IsSuccessReply(reply))
        return fail(QStringLiteral("R fv/"), reply);
    ReadBack(100, true);
    Edit2->setText(TrimmedText(ReplyTextOf(ReplyBuffer.data(), ReplyBuffer.size())));

    reply = SendCommand("ROEM/");
    if (!IsSuccessReply(reply))
        return fail(QStringLiteral("ROEM/"), reply);
    ReadBack(200, true);
    Oem = TrimmedText(ReplyTextOf(ReplyBuffer.data(), ReplyBuffer.size()));
}

void TForm1::SetButtonsByInterfaceLetter(QChar letter)
{
    // The link-test buttons start disabled and are only ever enabled here.
    if (letter == QChar('U'))
        RzButton36->setEnabled(true);
    else if (letter == QChar('C'))
        RzButton35->setEnabled(true);
    else if (letter == QChar('N'))
        RzButton37->setEnabled(true);
    // Firmware transfers are for USB readers.
    RzButton11->setEnabled(letter == QChar('U'));
    RzButton12->setEnabled(letter == QChar('U'));
}

void TForm1::RzPageControl1Change()
{
    // While the timer runs, StartStop only stops it, so no command is sent.
    if (SZTimer->isActive())
        StartStop(false);
    // Focusing the start button on the acquisition page lets Enter toggle acquisition through
    // keyPressEvent.
    if (RzPageControl1->currentIndex() == 1)
        CJszButten->setFocus();
    // A running link test is stopped the way the operator would stop it:
    // by clicking its button. USB first, then serial.
    const QString runningTest = QStringLiteral("停止測試");
    if (RzButton36->text() == runningTest)
        RzButton36->click();
    if (RzButton35->text() == runningTest)
        RzButton35->click();
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    // Enter that no control took: a focused button is clicked, otherwise the
    // default button of the page in view (" 參數設置 ": RzButton1).
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad flag is masked so that keypad Enter counts like Return. Any other modifier passes
    // the key on unhandled.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (!enter || modifiers != Qt::NoModifier)
        return QMainWindow::keyPressEvent(event);
    auto* target = qobject_cast<QPushButton*>(focusWidget());
    // A non-button or disabled focus falls back to the default button of the page in view. If
    // several buttons qualify, the last one found wins.
    if (target == nullptr || !target->isEnabled()) {
        target = nullptr;
        if (QWidget* page = RzPageControl1->currentWidget()) {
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
    SZTimer->stop();
    // Reuses the page-change handler to click any running link-test button. The timer was just
    // stopped, so StartStop is not called.
    RzPageControl1Change();
    const QString file = ReadINI(QStringLiteral("Rigtest"), QStringLiteral("file"), QString());
    // The key is emptied before the file is opened; when it cannot be emptied
    // the file is not opened, or it would open again at every close.
    if (!file.isEmpty() && WriteINI(QStringLiteral("Rigtest"), QStringLiteral("file"), QString()))
        Hooks.OpenFile(file);
    Hooks.EndApplication();
    // Lets pending events run, which includes the quit the default hook queues.
    QCoreApplication::processEvents();
}
