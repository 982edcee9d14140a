/*
 * Turns the saved list into an offer by comparing version numbers: reader 1.08.02 gives 10802 and
 * key Firmware_Version1, and a listed 1.09.00 (10900) is Newer.
 */
#include "UpdateOffer.h"

#include "IniFile.h"
#include "UpdateChecks.h"
#include "VersionNumber.h"

UpdateOffer ReadUpdateOffer(const QString& listFile, const QString& readerVersionText)
{
    using Kind = UpdateOffer::Kind;
    UpdateOffer offer;
    const std::optional<qint64> current = VersionNumber(readerVersionText.trimmed());
    if (!current) {
        offer.What = Kind::BadReaderVersion;
        return offer;
    }
    const QString section = QStringLiteral("Version");
    // A missing section or key yields empty text, which VersionNumber reads as 0, so the offer is
    // None.
    offer.Version = IniReadValue(listFile, section, VersionKey(*current), QString());
    const std::optional<qint64> listed = VersionNumber(offer.Version);
    if (!listed)
        offer.What = Kind::BadListVersion;
    else if (*listed <= *current)
        offer.What = Kind::None;
    else if (!IsSafeVersionText(offer.Version))
        offer.What = Kind::BadListVersion;
    else {
        offer.What = Kind::Newer;
        offer.Sha256 = IniReadValue(listFile, section, ChecksumKey(*current), QString());
    }
    return offer;
}
