/*
 * Reads the replies that markdev leaves in its buffers and formats fields for commands. It cuts
 * reply text at a NUL, trims blanks, reads the two-digit reply code and big-endian numbers, and
 * writes bytes as hexadecimal digits. LineCountOf builds on TrimmedText, and CalibrationHint
 * builds on HexByte.
 */
#include "ReplyText.h"

#include <cstring>

QString PadLeft(const QString& text, QChar fill, int width)
{
    if (text.size() >= width)
        return text;
    return QString(width - text.size(), fill) + text;
}

QByteArray ReplyTextOf(const char* buffer, std::size_t size)
{
    // When the first size bytes hold no NUL, all of them are taken.
    const void* nul = std::memchr(buffer, '\0', size);
    const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - buffer) : size;
    return QByteArray(buffer, static_cast<qsizetype>(length));
}

QByteArray TrimmedBytes(const QByteArray& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Every byte up to 0x20 counts as a blank, control characters included; a text of blanks only
    // comes back empty.
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return text.mid(first, last - first);
}

QString TrimmedText(const QByteArray& text)
{
    return QString::fromLatin1(TrimmedBytes(text));
}

bool IsSuccessReply(const QByteArray& reply)
{
    return reply.startsWith("OK");
}

int ReplyCode(const QByteArray& reply)
{
    // A lone "8" gives -1, not 8.
    if (reply.size() < 2)
        return -1;
    const char tens = reply[0];
    const char ones = reply[1];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9')
        return -1;
    return (tens - '0') * 10 + (ones - '0');
}

QString SerialNumberText(const unsigned char* bytes)
{
    // Unsigned: numbers from 2^31 on keep their true value.
    const std::uint32_t number = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16)
                                 | (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
    return QString::number(number);
}

QString HexByte(std::uint8_t value)
{
    // 10 gives "0A".
    return QStringLiteral("%1").arg(value, 2, 16, QChar('0')).toUpper();
}

QString CalibrationHint(int high, int low)
{
    // Values outside 0 to 255 keep only their low 8 bits: 0x1A3 shows as "A3".
    return QStringLiteral("H:") + HexByte(static_cast<std::uint8_t>(high)) + QStringLiteral(" L:")
           + HexByte(static_cast<std::uint8_t>(low));
}

int LineCountOf(const QByteArray& reply)
{
    const QString text = TrimmedText(reply);
    bool ok = false;
    const int count = text.toInt(&ok, 10);
    // toInt accepts a leading '+', so "+5" is turned away explicitly; negative numbers and numbers
    // above 255, such as "300", also give 0.
    return ok && count >= 0 && count <= 255 && !text.startsWith(QLatin1Char('+')) ? count : 0;
}
