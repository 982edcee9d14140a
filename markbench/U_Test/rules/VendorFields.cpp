/*
 * Parses and formats the vendor fields. It reads a typed serial number and builds its write
 * command and the number that follows it. It also filters answer keys, shows the challenge, card
 * counter and clock read from reader bytes, and builds the clock-setting command.
 */
#include "VendorFields.h"

#include "ReplyText.h"

std::optional<std::int32_t> SerialNumberOf(const QString& typed)
{
    const QString text = typed.trimmed();
    // A blank field counts as serial number 0.
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    // Text that is no number, or a number outside the int range such as "3000000000", gives
    // nothing.
    if (!ok)
        return std::nullopt;
    return number;
}

QByteArray SerialNumberCommand(std::int32_t number)
{
    // A negative number is written as its 32-bit two's complement: -1 gives "W sn FFFFFFFF/".
    const auto bits = static_cast<std::uint32_t>(number);
    return "W sn " + QByteArray::number(bits, 16).rightJustified(8, '0').toUpper() + "/";
}

QString NextSerialNumberText(std::int32_t number)
{
    // One more than a written number; past the largest one the count goes on
    // in 64 bits instead of wrapping.
    return QString::number(static_cast<std::int64_t>(number) + 1);
}

bool IsAnswerKey(QChar key)
{
    const char16_t c = key.unicode();
    // Backspace is allowed along with hexadecimal digits in either case.
    return c == u'\b' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

QString ChallengeText(const unsigned char* bytes)
{
    QString text;
    for (int i = 0; i < 4; ++i)
        text += HexByte(bytes[i]);
    return text;
}

QString CardCounterText(const unsigned char* bytes)
{
    return SerialNumberText(bytes);
}

std::optional<QByteArray> ClockCommand(const QDateTime& now)
{
    const QDate date = now.date();
    const QTime time = now.time();
    // The command carries the year as two digits, so only 2000 to 2099 can be sent.
    if (date.year() < 2000 || date.year() > 2099)
        return std::nullopt;
    QString fields;
    // Each field is written as two zero-padded digits, the year less 2000 first, then month, day,
    // hour, minute and second.
    for (int value : {date.year() - 2000, date.month(), date.day(), time.hour(), time.minute(), time.second()})
        fields += PadLeft(QString::number(value), QChar('0'), 2);
    return "Stm " + fields.toLatin1() + "/";
}

QString ReaderClockText(const unsigned char* bytes)
{
    static const char* const separators[] = {"-", "-", " ", ":", ":", ""};
    QString text = QStringLiteral("20");
    for (int i = 0; i < 6; ++i)
        text += HexByte(bytes[i]) + QLatin1String(separators[i]);
    return text;
}
