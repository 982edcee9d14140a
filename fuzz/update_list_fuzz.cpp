// Update lists of any content, as the server sends them, against any version
// text of the reader: what the list offers, and the places the offer leads to.
//
// Input: the reader's version text up to the first '\n', then the list's bytes
// (at most the largest list accepted), saved as the list file is.
//
// An offer of a newer version must name a version number above the reader's
// whose image file stays inside the download folder and whose image URL stays
// on the update server; reading the list again (after a missing section was
// written into it) must offer the same; an image checks against its own
// SHA-256 and against no malformed checksum.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "UpdateChecks.h"
#include "UpdateLocations.h"
#include "UpdateOffer.h"
#include "VersionNumber.h"

namespace {

void check(bool holds) {
  if (!holds) __builtin_trap();
}

// One folder for the whole run, in memory when the machine has such a folder.
const QString& listFolder() {
  static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/update_list_fuzz-XXXXXX")
                                                                          : QDir::tempPath() + QStringLiteral("/update_list_fuzz-XXXXXX"));
  static const QString path = folder.path();
  return path;
}

bool sameOffer(const UpdateOffer& a, const UpdateOffer& b) {
  return a.What == b.What && a.Version == b.Version && a.Sha256 == b.Sha256;
}

void checkNewer(const UpdateOffer& offer, qint64 readerNumber) {
  check(IsSafeVersionText(offer.Version));
  const std::optional<qint64> listed = VersionNumber(offer.Version);
  check(listed && *listed > readerNumber);

  const QFileInfo image(ImageFilePath(listFolder(), offer.Version));
  check(image.absolutePath() == QDir(listFolder()).absolutePath());
  check(image.fileName() == offer.Version + QStringLiteral(".bin"));

  const QUrl url = ImageUrl(QString::fromLatin1(DefaultUpdateBase), offer.Version);
  const QUrl base(QString::fromLatin1(DefaultUpdateBase));
  check(url.isValid() && url.scheme() == base.scheme() && url.host() == base.host());
  check(url.path() == QStringLiteral("/omr/") + offer.Version + QStringLiteral(".bin"));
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

  const QString listFile = ListFilePath(listFolder());
  {
    QFile file(listFile);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    check(file.write(listBytes.data(), static_cast<qint64>(listBytes.size())) == static_cast<qint64>(listBytes.size()));
  }

  const UpdateOffer offer = ReadUpdateOffer(listFile, readerVersion);
  const std::optional<qint64> readerNumber = VersionNumber(readerVersion.trimmed());
  check(readerNumber.has_value() == (offer.What != UpdateOffer::Kind::BadReaderVersion));
  if (readerNumber) check(*readerNumber >= 0);
  if (offer.What == UpdateOffer::Kind::Newer) checkNewer(offer, *readerNumber);
  check(sameOffer(ReadUpdateOffer(listFile, readerVersion), offer));
  checkImage(QByteArray(listBytes.data(), static_cast<qsizetype>(listBytes.size())), offer.Sha256);
  return 0;
}
