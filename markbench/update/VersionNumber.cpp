/*
 * Turns version texts into comparable numbers and derives the list keys from a number's first
 * decimal digit.
 */
#include "VersionNumber.h"

namespace {

bool IsDecimalDigit(QChar c)
{
    return c >= QChar('0') && c <= QChar('9');
}

QString LeadingDigit(qint64 v)
{
    return QString::number(v).left(1);
}

} // namespace

std::optional<qint64> VersionNumber(const QString& text)
{
    QString rest = text;
    rest.remove(QChar('.'));
    rest = rest.trimmed();
    if (rest.isEmpty())
        return 0;
    // Only one trailing non-digit is dropped: 1.08.02ab leaves 10802a, which then fails.
    if (!IsDecimalDigit(rest.back()))
        rest.chop(1);
    if (rest.isEmpty())
        return std::nullopt;
    for (QChar c : rest)
        if (!IsDecimalDigit(c))
            return std::nullopt;
    bool converted = false;
    const qint64 number = rest.toLongLong(&converted, 10);
    // toLongLong reports failure past the qint64 range, e.g. for twenty nines.
    if (!converted)
        return std::nullopt;
    return number;
}

QString VersionKey(qint64 v)
{
    return QStringLiteral("Firmware_Version") + LeadingDigit(v);
}

QString ChecksumKey(qint64 v)
{
    return QStringLiteral("Firmware_SHA256_") + LeadingDigit(v);
}
