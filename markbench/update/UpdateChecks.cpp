#include "UpdateChecks.h"

#include <QCryptographicHash>

bool IsSafeVersionText(const QString& version)
{
    if (version.isEmpty() || version.size() > MaxVersionTextLength || version.contains(QStringLiteral("..")))
        return false;
    for (QChar c : version) {
        const bool allowed = (c >= QChar('a') && c <= QChar('z')) || (c >= QChar('A') && c <= QChar('Z'))
                             || (c >= QChar('0') && c <= QChar('9')) || c == QChar('.') || c == QChar('-')
                             || c == QChar('_');
        if (!allowed)
            return false;
    }
    return true;
}

ImageVerdict CheckImage(const QByteArray& image, const QString& expectedSha256)
{
    if (image.isEmpty())
        return ImageVerdict::Empty;
    if (image.size() > MaxImageBytes)
        return ImageVerdict::TooLarge;
    if (expectedSha256.isEmpty())
        return ImageVerdict::Accepted;
    const QByteArray actual = QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex();
    if (expectedSha256.size() != actual.size()
        || expectedSha256.compare(QString::fromLatin1(actual), Qt::CaseInsensitive) != 0)
        return ImageVerdict::ChecksumMismatch;
    return ImageVerdict::Accepted;
}
