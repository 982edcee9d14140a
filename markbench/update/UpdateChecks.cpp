/*
 * Gate checks for data from the update server: version text fit for paths and URLs, images by size
 * and SHA-256, and a signature fetch's outcome folded into the signature verdict.
 */
#include "UpdateChecks.h"

#include <QCryptographicHash>

bool IsSafeVersionText(const QString& version)
{
    if (version.isEmpty() || version.size() > MaxVersionTextLength || version.contains(QStringLiteral("..")))
        return false;
    for (QChar c : version) {
        // The ranges are ASCII code units only, so accented letters or other scripts fail.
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
    // An empty expected value skips the hash; the size checks above still apply.
    if (expectedSha256.isEmpty())
        return ImageVerdict::Accepted;
    const QByteArray actual = QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex();
    // toHex gives 64 lowercase digits; the length is compared first, then the text without regard
    // to case, so an expected value of another length never matches.
    if (expectedSha256.size() != actual.size()
        || expectedSha256.compare(QString::fromLatin1(actual), Qt::CaseInsensitive) != 0)
        return ImageVerdict::ChecksumMismatch;
    return ImageVerdict::Accepted;
}

firmware::SignatureCheck CheckDownloadedSignature(const firmware::MinisignKey& key, const QByteArray& file,
                                                  FetchOutcome fetched, const QByteArray& signature)
{
    using firmware::SignatureVerdict;
    // An oversized signature counts as malformed, any other unfinished fetch as missing.
    if (fetched == FetchOutcome::TooLarge)
        return {SignatureVerdict::Malformed, "longer than " + std::to_string(firmware::kMaxSignatureFileBytes) + " bytes"};
    if (fetched != FetchOutcome::Done)
        return {SignatureVerdict::Missing, "it could not be downloaded"};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.constData());
    return firmware::CheckSignature(key, {bytes, static_cast<std::size_t>(file.size())},
                                    {signature.constData(), static_cast<std::size_t>(signature.size())});
}
