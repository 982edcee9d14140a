// Card-format texts of any content through the card-reading page's review,
// as read from a file (UTF-8) or as typed (any UTF-16 code units, lone
// surrogates included).
//
// Input: byte 0 bit 0: the text is raw UTF-16 instead of UTF-8; bit 1: a
// format file was chosen, its path being the first line of the rest. Then
// the text.
//
// The review is either nothing (an unreadable field) or the file's name and
// place, a blank line and the paper speed, followed by at most two lines per
// line of the text; no review line holds a "\n" of its own.
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "CardFormatReview.h"

namespace {

QString textOf(std::string_view bytes, bool utf16) {
  if (!utf16) return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QString text(static_cast<qsizetype>(bytes.size() / 2), Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i)
    text[i] = QChar(static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  return text;
}

void check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  QString chosenFile;
  if (flags & 2) {
    const size_t newline = std::min(rest.find('\n'), rest.size());
    chosenFile = QString::fromUtf8(rest.data(), static_cast<qsizetype>(newline));
    rest.remove_prefix(std::min(newline + 1, rest.size()));
  }
  const QString text = textOf(rest, flags & 1);

  const QStringList review = FormatReview(text, chosenFile);
  if (review.isEmpty()) return 0;
  check(review.size() >= 4);
  check(review[0].startsWith(QStringLiteral("格式文件名稱: ")) && review[1].startsWith(QStringLiteral("格式文件位置: ")));
  check(review[2].isEmpty() && review[3].startsWith(QStringLiteral("走紙速度級別: ")));
  // Each T line adds two review lines, each L line two, each M line one.
  check(review.size() <= 4 + 2 * (text.count(QLatin1Char('\n')) + text.count(QLatin1Char('\r')) + 1));
  for (const QString& line : review) check(!line.contains(QLatin1Char('\n')));
  return 0;
}
