// Page "固件升級". The transfers themselves follow the shared firmware rules
// (image files checked whole before anything is sent, backups written whole
// or not at all, only an "OK" to the final chunk counts as written); this page
// drives them through the session, shows their progress and tells the
// operator how they ended.
#include "Page7Firmware.h"

#include "BusyAnimation.h"
#include "FirmwareMessages.h"
#include "MessageBoxIcon.h"
#include "OnlineUpdate.h"
#include "ReaderSession.h"
#include "SignatureMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <optional>

namespace {
// The window answers during a group as between groups; the budget only
// bounds how long the progress bar stands still. A full group of 2 KiB takes
// about 230 ms on a 115200-baud line, and every group ends with a pause of
// the line while the window takes the replies and hands over the next one.
constexpr int ChunkGroupBudgetMs = 250;

// The hourglass for as long as the object lives.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

void PaintBar(QProgressBar& bar, const QColor& colour)
{
    QPalette palette = bar.palette();
    palette.setColor(QPalette::Highlight, colour);
    bar.setPalette(palette);
}

// The firmware transfers' way to the reader: the session's helpers, the
// page's progress bar, and the window kept responsive between groups of
// chunks.
class SessionPort : public firmware::ReaderPort {
public:
    SessionPort(ReaderSession& session, QProgressBar* bar, const QColor& barColour, bool busyFromStart)
        : Session(session), Bar(bar), BarColour(barColour)
    {
        if (busyFromStart)
            Busy.emplace();
    }

    std::string Command(std::string_view text) override
    {
        const QByteArray reply = Session.SendCommand(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
        return reply.toStdString();
    }
    firmware::Bytes ReadBack(std::string_view text, std::size_t length) override
    {
        // No window (the reader went away): an empty block, which no rule takes.
        if (!Session.ReadWindow(QByteArray(text.data(), static_cast<qsizetype>(text.size()))))
            return {};
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(Session.ReplyBuffer.data());
        return firmware::Bytes(bytes, bytes + std::min(length, Session.ReplyBuffer.size()));
    }
    void Wait(int milliseconds) override { Session.PumpWait(milliseconds); }
    // The bar would repaint at once for every percent, between two groups
    // while the line stands still; it repaints with the window's events
    // during the next group instead. Those events are all the window needs:
    // nothing else runs between two groups.
    void Progress(int percent) override
    {
        Bar->setUpdatesEnabled(false);
        Bar->setValue(percent);
        Bar->setUpdatesEnabled(true);
    }
    void WritingOpened() override
    {
        Busy.emplace();
        SetBarColour();
    }
    // A group of chunks crosses to the device thread at once, for at most
    // ChunkGroupBudgetMs.
    std::vector<std::string> CommandsWhileGo(const std::vector<std::string>& texts) override
    {
        QList<QByteArray> commands;
        for (const std::string& text : texts)
            commands.append(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
        const QList<QByteArray> replies = Session.SendCommands(
            commands, [](const QByteArray& reply) { return reply.startsWith("GO"); }, ChunkGroupBudgetMs);
        std::vector<std::string> result;
        for (const QByteArray& reply : replies)
            result.push_back(reply.toStdString());
        return result;
    }
    void SetBarColour() { PaintBar(*Bar, BarColour); }

private:
    ReaderSession& Session;
    QProgressBar* Bar;
    QColor BarColour;
    std::optional<BusyCursor> Busy;
};

void Show(ReaderSession& session, const PageMessage& message)
{
    session.ShowMessage(message.Text, message.Caption, MessageBoxIcon(message.Icon));
}

// Clears a flag when the object goes, however the transfer ended.
struct BusyFlag {
    explicit BusyFlag(bool& flag) : Flag(flag) { Flag = true; }
    ~BusyFlag() { Flag = false; }
    bool& Flag;
};
}

QString Page7Firmware::Caption()
{
    return tr("固件升級");
}

Page7Firmware::Page7Firmware(ReaderSession& session, QWidget* parent) : QWidget(parent), Session(session)
{
    setObjectName(QStringLiteral("TabSheet8"));
    auto* group = new QGroupBox(tr("固件升級"), this);
    group->setGeometry(4, 4, 761, 480);
    auto* description = new QLabel(tr("將最新的固件下載至ＯＭＲ中來更新設備的底層驅動"), group);
    description->setGeometry(16, 24, 600, 20);

    auto makeField = [group](const char* name, const QString& label, int y) {
        auto* caption = new QLabel(label, group);
        caption->setGeometry(16, y, 80, 24);
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        edit->setGeometry(100, y, 260, 24);
        return edit;
    };
    auto makeButton = [this, group](const char* name, const QString& caption, const QRect& geometry,
                                    void (Page7Firmware::*handler)()) {
        auto* button = new QPushButton(caption, group);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(geometry);
        connect(button, &QPushButton::clicked, this, handler);
        return button;
    };
    Edit1 = makeField("Edit1", tr("產品型號"), 60);
    Edit2 = makeField("Edit2", tr("固件版本"), 96);
    Edit10 = makeField("Edit10", tr("序列號"), 132);
    Edit11 = makeField("Edit11", tr("固件文件"), 168);
    Edit11->setGeometry(100, 168, 520, 24);
    RzBitBtn2 = makeButton("RzBitBtn2", tr("瀏覽..."), {630, 166, 100, 28},
                           &Page7Firmware::RzBitBtn2Click);

    RzButton11 = makeButton("RzButton11", tr("備份固件文件"), {16, 220, 130, 32},
                            &Page7Firmware::RzButton11Click);
    RzButton12 = makeButton("RzButton12", tr("更新固件文件"), {160, 220, 130, 32},
                            &Page7Firmware::RzButton12Click);
    RzCheckBox4 = new QCheckBox(tr("使用Internet查找最新固件"), group);
    RzCheckBox4->setObjectName(QStringLiteral("RzCheckBox4"));
    RzCheckBox4->setGeometry(310, 224, 260, 24);
    connect(RzCheckBox4, &QCheckBox::toggled, this, &Page7Firmware::RzCheckBox4Click);

    auto* progressLabel = new QLabel(tr("進度"), group);
    progressLabel->setGeometry(16, 276, 60, 24);
    RzProgressBar1 = new QProgressBar(group);
    RzProgressBar1->setObjectName(QStringLiteral("RzProgressBar1"));
    RzProgressBar1->setRange(0, 100);
    RzProgressBar1->setValue(0);
    RzProgressBar1->setGeometry(100, 276, 520, 24);
    // Shown, and so running, while the online update downloads.
    auto* animation = new BusyAnimation(group);
    animation->setObjectName(QStringLiteral("Animate1"));
    animation->setGeometry(640, 260, 80, 50);
    animation->hide();

    const UpdateSettings settings = UpdateSettings::FromEnvironment();
    Key = settings.Key;
    Online = new OnlineUpdate(settings, RzProgressBar1, animation, this);
    Online->ShowMessage = [this](const QString& text, const QString& caption, QMessageBox::Icon icon) {
        Session.ShowMessage(text, caption, icon);
    };
    OnlineImageSource = [this](QString& path) { return ProcessUPfile(path); };

    ChooseImageFile = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(), tr("固件文件(*.bin)"));
    };
    ChooseBackupFile = [this](const QString& proposed) {
        // The save dialog asks before an existing file is replaced.
        QFileDialog dialog(this, tr("保存固件文件"), QString(), tr("固件文件(*.bin)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("bin"));
        dialog.selectFile(proposed);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().front()
                                                                                       : QString();
    };
}

void Page7Firmware::ShowModel(const QString& model)
{
    Edit1->setText(model);
}

QString Page7Firmware::Model() const
{
    return Edit1->text();
}

void Page7Firmware::ShowSerialNumber(const QString& serialNumber)
{
    Edit10->setText(serialNumber);
}

void Page7Firmware::ShowFirmwareVersion(const QString& version)
{
    Edit2->setText(version);
}

void Page7Firmware::EnableTransfers(bool enabled)
{
    RzButton11->setEnabled(enabled);
    RzButton12->setEnabled(enabled);
}

void Page7Firmware::RzBitBtn2Click()
{
    const QString path = ChooseImageFile();
    if (!path.isEmpty())
        Edit11->setText(path);
}

void Page7Firmware::RzButton11Click()
{
    // The window stays responsive during a transfer: a second click waits
    // for nothing and starts nothing.
    if (Busy || !Session.CheckOnline())
        return;
    const QString path = ChooseBackupFile(ProposedBackupName(Edit2->text(), QDate::currentDate()));
    if (path.isEmpty())
        return;
    BusyFlag busy(Busy);
    firmware::BackupResult result;
    {
        SessionPort port(Session, RzProgressBar1, palette().color(QPalette::Highlight), true);
        port.SetBarColour();
        result = firmware::BackupImage(port);
    }
    if (result.Result != firmware::BlockVerdict::Done) {
        if (const auto message = BackupFailureMessage(result.Result, result.Reply))
            Show(Session, *message);
        return;
    }
    std::string error;
    if (!firmware::WriteFileWhole(path.toStdString(), result.Image, error))
        return Show(Session, BackupFileMessage(path, QString::fromStdString(error)));
    Show(Session, BackupDoneMessage());
}

void Page7Firmware::RzButton12Click()
{
    if (Busy)
        return;
    BusyFlag busy(Busy);
    FirmwarePath = Edit11->text().trimmed();
    if (RzCheckBox4->isChecked() && OnlineImageSource && !OnlineImageSource(FirmwarePath))
        return;
    const QString path = FirmwarePath.trimmed();
    if (path.isEmpty()) {
        Session.CheckOnline();
        return;
    }
    // The whole file is checked before the reader hears of it, and with a
    // trusted key its signature too: the bytes checked are the bytes sent,
    // whether the file was chosen here or downloaded.
    const firmware::ImageFile file = firmware::ReadImageFile(path.toStdString());
    if (const auto problem = ImageFileMessage(file.Status, path))
        return Show(Session, *problem);
    if (Key.Status == firmware::TrustedKey::State::Broken)
        return Show(Session, UpdateKeyMessage(Key));
    if (Key.Status == firmware::TrustedKey::State::Trusted) {
        const firmware::SignatureCheck check = firmware::CheckFileBeside(Key.Key, file.Image, path.toStdString());
        if (check.Verdict != firmware::SignatureVerdict::Valid)
            return Show(Session, ImageFileSignatureMessage(check.Verdict, path));
    }
    if (!Session.CheckOnline())
        return;
    firmware::WriteResult result;
    {
        SessionPort port(Session, RzProgressBar1, Qt::red, false);
        result = firmware::WriteImage(port, file.Image);
    }
    Show(Session, WriteEndMessage(result));
}

void Page7Firmware::RzCheckBox4Click(bool ticked)
{
    Edit11->setEnabled(!ticked);
    RzBitBtn2->setEnabled(!ticked);
}

bool Page7Firmware::ProcessUPfile(QString& firmwarePath)
{
    PaintBar(*RzProgressBar1, palette().color(QPalette::Highlight));
    return Online->ProcessUPfile(Edit2->text(), firmwarePath);
}

Down* Page7Firmware::StartUpdateCheck()
{
    if (Key.Status == firmware::TrustedKey::State::Broken)
        Show(Session, UpdateKeyMessage(Key));
    return Online->StartBackgroundCheck();
}

bool Page7Firmware::NewerFirmwareListed() const
{
    return Online->SavedListOffersNewer(Edit2->text());
}

void Page7Firmware::UpdateFromInternet()
{
    RzCheckBox4->setChecked(true);
    RzButton12->click();
    RzCheckBox4->setChecked(false);
}
