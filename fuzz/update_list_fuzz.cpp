// Update lists of any content, as the server sends them, against any version
// text of the reader: the list's lookup, the version numbers, the checks on
// versions and images, and the places an offer leads to.
//
// Input: the reader's version text up to the first '\n', then the list's bytes
// (at most the largest list accepted).
//
// The pure functions the update's offer is made of: the reader's version
// number, the lookup of its keys in the list, and the checks on the listed
// version and on an image. A listed version that passes them must lead to one
// file inside the download folder and one image URL on the update server; an
// image checks against its own SHA-256 and against no malformed checksum; a
// section added to a list that lacks it is found there with its value. (The
// offer itself reads the list from its file; a read costs far more than all
// of this, so the file is left to the unit tests.)
#include <QCryptographicHash>
#include <QFileInfo>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "IniFile.h"
#include "UpdateChecks.h"
#include "UpdateLocations.h"
#include "VersionNumber.h"

namespace {

void check(bool holds) {
  if (!holds) __builtin_trap();
}

// Where a version text that passed the checks leads: one file inside the
// download folder, one image URL on the update server.
void checkPlaces(const QString& version) {
  const QString folder = QStringLiteral("/cache/markbench");
  const QFileInfo image(ImageFilePath(folder, version));
  check(image.absolutePath() == folder && image.fileName() == version + QStringLiteral(".bin"));

  const QUrl base(QString::fromLatin1(DefaultUpdateBase));
  const QUrl url = ImageUrl(base.toString(), version);
  check(url.isValid() && url.scheme() == base.scheme() && url.host() == base.host());
  check(url.path() == QStringLiteral("/omr/") + version + QStringLiteral(".bin"));
}

void checkImage(const QByteArray& image, const QString& sha256) {
  if (image.isEmpty()) return;
  const QString own = QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex());
  check(CheckImage(image, own) == ImageVerdict::Accepted);
  check(CheckImage(image, own.toUpper()) == ImageVerdict::Accepted);
  const bool wellFormed = sha256.size() == 64 && std::all_of(sha256.begin(), sha256.end(), [](QChar c) {
                            return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
                          });
  if (!sha256.isEmpty() && !wellFormed) check(CheckImage(image, sha256) == ImageVerdict::ChecksumMismatch);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), std::min<size_t>(size, MaxListBytes));
  const size_t newline = std::min(input.find('\n'), input.size());
  const QString readerVersion = QString::fromUtf8(input.data(), static_cast<qsizetype>(newline));
  const std::string_view listBytes = input.substr(std::min(newline + 1, input.size()));
  const QString list = QString::fromUtf8(listBytes.data(), static_cast<qsizetype>(listBytes.size()));

  const std::optional<qint64> readerNumber = VersionNumber(readerVersion.trimmed());
  if (!readerNumber) return 0;
  check(*readerNumber >= 0);
  const QString section = QStringLiteral("Version");
  const QString key = VersionKey(*readerNumber);
  const IniLookupResult found = IniLookup(list, section, key);
  if (!found.SectionFound) {
    const IniLookupResult added = IniLookup(IniWithNewSection(list, section, key, QStringLiteral("0")), section, key);
    check(added.SectionFound && added.Value == QStringLiteral("0"));
  }
  const QString listed = found.Value.value_or(QString()).trimmed();
  checkImage(QByteArray(listBytes.data(), static_cast<qsizetype>(listBytes.size())),
             IniLookup(list, section, ChecksumKey(*readerNumber)).Value.value_or(QString()).trimmed());

  // What the offer takes for a newer version to fetch.
  const std::optional<qint64> listedNumber = VersionNumber(listed);
  if (listedNumber && *listedNumber > *readerNumber && IsSafeVersionText(listed)) checkPlaces(listed);
  return 0;
}
