#include "FirmwareMessages.h"

#include "PlainMessage.h"
#include "ReplyText.h"

#include <QDate>
#include <QLocale>

namespace {
const QString Hint = QStringLiteral("提示");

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
    return {QStringLiteral("通迅錯，未聯機， 請檢查數據線與電源線!"), Hint, MessageIcon::Warning};
}

std::optional<PageMessage> ImageFileMessage(firmware::ImageFileStatus status, const QString& path)
{
    switch (status) {
    case firmware::ImageFileStatus::Ok:
        return std::nullopt;
    case firmware::ImageFileStatus::Empty:
        return PageMessage{QStringLiteral("固件文件是空的, 未寫入: ") + path, Hint, MessageIcon::Warning};
    case firmware::ImageFileStatus::TooLarge:
        return PageMessage{QStringLiteral("固件文件超過 262144 字節, 未寫入: ") + path, Hint, MessageIcon::Warning};
    case firmware::ImageFileStatus::Unreadable:
        break;
    }
    return PageMessage{QStringLiteral("無法讀取固件文件: ") + path, Hint, MessageIcon::Warning};
}

PageMessage WriteEndMessage(const firmware::WriteResult& result)
{
    using Outcome = firmware::WriteResult::Outcome;
    switch (result.Result) {
    case Outcome::Written:
        return {QStringLiteral("寫入固件文件完成!"), Hint, MessageIcon::Information};
    case Outcome::ProgrammingRefused:
        return {QStringLiteral("進入編程模式失敗!"), PlainMessageCaption(), MessageIcon::None};
    case Outcome::OpenRefused:
        return {QStringLiteral("開啟編程模式錯, 請檢查數據線與電源線!"), Hint, MessageIcon::Warning};
    case Outcome::LinkLost:
        return LinkLostMessage();
    case Outcome::NotAccepted:
        break;
    }
    return {QStringLiteral("OMR未接受固件文件, 寫入固件文件失敗! (回覆: ") + ShownReply(result.Reply)
                + QStringLiteral(")"),
            Hint, MessageIcon::Warning};
}

std::optional<PageMessage> BackupFailureMessage(firmware::BlockVerdict verdict, std::string_view reply)
{
    if (verdict == firmware::BlockVerdict::LinkLost || verdict == firmware::BlockVerdict::BadBlock
        || reply.substr(0, 2) == "08")
        return LinkLostMessage();
    return std::nullopt;
}

PageMessage BackupDoneMessage()
{
    return {QStringLiteral("備份固件文件完成!"), Hint, MessageIcon::Information};
}

PageMessage BackupFileMessage(const QString& path, const QString& error)
{
    return {QStringLiteral("無法寫入備份文件: ") + path + QStringLiteral("\n") + error, Hint, MessageIcon::Warning};
}

QString ProposedBackupName(const QString& version, const QDate& today)
{
    // The version comes from the reader and a short date may hold slashes:
    // neither may turn the name into a path.
    QString name = version.trimmed().isEmpty() ? QLocale::system().toString(today, QLocale::ShortFormat) : version;
    for (QChar& c : name)
        if (c == QChar('/') || c == QChar('\\') || c.unicode() < 0x20)
            c = QChar('-');
    return name + QStringLiteral(".bin");
}
