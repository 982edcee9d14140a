/*
 * Builds the text, caption and icon the firmware page shows for image-file checks, the end of an
 * update or a backup, and a failed backup file, and proposes a backup file name. Each text is
 * translated in the FirmwareTexts context. All messages here except a refused programming mode use
 * the caption from Hint(). The switch functions map each status of the firmware library to one
 * PageMessage.
 */
#include "FirmwareMessages.h"

#include "PlainMessage.h"
#include "ReplyText.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>

namespace {
// The translation context of the texts.
struct FirmwareTexts {
    // Gives FirmwareTexts a static tr(), so the texts below are looked up under that context.
    Q_DECLARE_TR_FUNCTIONS(FirmwareTexts)
};

QString Hint()
{
    return FirmwareTexts::tr("提示");
}

// A reply shown in a message: bytes that are not printable as \xNN.
QString ShownReply(const std::string& reply)
{
    QString text;
    for (unsigned char c : reply)
        text += c >= 0x20 && c < 0x7F ? QString(QChar(c)) : QStringLiteral("\\x") + HexByte(c);
    return text;
}
}

PageMessage LinkLostMessage()
{
    return {FirmwareTexts::tr("通迅錯，未聯機， 請檢查數據線與電源線!"), Hint(), MessageIcon::Warning};
}

std::optional<PageMessage> ImageFileMessage(firmware::ImageFileStatus status, const QString& path)
{
    switch (status) {
    case firmware::ImageFileStatus::Ok:
        return std::nullopt;
    case firmware::ImageFileStatus::Empty:
        return PageMessage{FirmwareTexts::tr("固件文件是空的, 未寫入: %1").arg(path), Hint(), MessageIcon::Warning};
    case firmware::ImageFileStatus::TooLarge:
        return PageMessage{FirmwareTexts::tr("固件文件超過 262144 字節, 未寫入: %1").arg(path), Hint(),
                           MessageIcon::Warning};
    // Unreadable leaves the switch for the message after it, and so does any value outside the
    // listed cases.
    case firmware::ImageFileStatus::Unreadable:
        break;
    }
    return PageMessage{FirmwareTexts::tr("無法讀取固件文件: %1").arg(path), Hint(), MessageIcon::Warning};
}

PageMessage WriteEndMessage(const firmware::WriteResult& result)
{
    using Outcome = firmware::WriteResult::Outcome;
    switch (result.Result) {
    case Outcome::Written:
        return {FirmwareTexts::tr("寫入固件文件完成!"), Hint(), MessageIcon::Information};
    case Outcome::ProgrammingRefused:
        // Only this outcome uses the plain message caption and no icon.
        return {FirmwareTexts::tr("進入編程模式失敗!"), PlainMessageCaption(), MessageIcon::None};
    case Outcome::OpenRefused:
        return {FirmwareTexts::tr("開啟編程模式錯, 請檢查數據線與電源線!"), Hint(), MessageIcon::Warning};
    case Outcome::LinkLost:
        return LinkLostMessage();
    // NotAccepted reaches the final return, which shows the reader's reply.
    case Outcome::NotAccepted:
        break;
    }
    return {FirmwareTexts::tr("OMR未接受固件文件, 寫入固件文件失敗! (回覆: %1)").arg(ShownReply(result.Reply)),
            Hint(), MessageIcon::Warning};
}

std::optional<PageMessage> BackupFailureMessage(firmware::BlockVerdict verdict, std::string_view reply)
{
    // Any other verdict with a reply not starting "08" gives nothing. substr(0, 2) of a shorter
    // reply takes what is there, so "0" does not match.
    if (verdict == firmware::BlockVerdict::LinkLost || verdict == firmware::BlockVerdict::BadBlock
        || reply.substr(0, 2) == "08")
        return LinkLostMessage();
    return std::nullopt;
}

PageMessage BackupDoneMessage()
{
    return {FirmwareTexts::tr("備份固件文件完成!"), Hint(), MessageIcon::Information};
}

PageMessage BackupFileMessage(const QString& path, const QString& error)
{
    return {FirmwareTexts::tr("無法寫入備份文件: %1\n%2").arg(path, error), Hint(), MessageIcon::Warning};
}

QString ProposedBackupName(const QString& version, const QDate& today)
{
    // The version comes from the reader and a short date may hold slashes:
    // neither may turn the name into a path.
    QString name = version.trimmed().isEmpty() ? QLocale::system().toString(today, QLocale::ShortFormat) : version;
    // A version of "1.2/3" gives "1.2-3.bin"; the date fallback gets the same replacement.
    for (QChar& c : name)
        if (c == QChar('/') || c == QChar('\\') || c.unicode() < 0x20)
            c = QChar('-');
    return name + QStringLiteral(".bin");
}
