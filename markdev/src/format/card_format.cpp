#include "format/card_format.h"

#include <algorithm>
#include <string>

#include "format/statement_layouts.h"

namespace markdev {
namespace {

constexpr uint8_t kStatementEnd = 0xFE;

bool isBlankOrControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u <= 0x20 || u == 0x7F;
}

// Removes every double quote, then trims blanks and control characters at
// both ends. Only lines with quotes are copied, into scratch.
std::string_view normalizeLine(std::string_view line, std::string& scratch) {
  if (line.find('"') != std::string_view::npos) {
    scratch.clear();
    for (char c : line)
      if (c != '"') scratch.push_back(c);
    line = scratch;
  }
  while (!line.empty() && isBlankOrControl(line.front())) line.remove_prefix(1);
  while (!line.empty() && isBlankOrControl(line.back())) line.remove_suffix(1);
  return line;
}

// A decimal field at 1-based positions from..to: all present and digits.
bool readNumber(std::string_view line, size_t from, size_t to, unsigned& value) {
  if (to > line.size()) return false;
  value = 0;
  for (size_t i = from - 1; i < to; ++i) {
    const char c = line[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

uint8_t charAt(std::string_view line, size_t position) { return static_cast<uint8_t>(line[position - 1]); }

bool compileFields(std::string_view line, const StatementLayout& layout, std::vector<uint8_t>& image) {
  for (const FieldLayout& f : layout.fields) {
    if (f.kind == FieldLayout::Kind::End) break;
    if (f.to > line.size()) return false;  // the line is too short for its layout
    if (f.kind == FieldLayout::Kind::Character) {
      image.push_back(charAt(line, f.from));
      continue;
    }
    unsigned value = 0;
    if (!readNumber(line, f.from, f.to, value) || value > f.max) return false;
    image.push_back(static_cast<uint8_t>(value));  // the low 8 bits
  }
  return true;
}

// "+ n/" or "+ n c...": a digit, then '.' or the character at position 5.
bool compilePlus(std::string_view line, std::vector<uint8_t>& image) {
  unsigned digit = 0;
  if (!readNumber(line, 3, 3, digit) || line.size() < 4) return false;
  image.push_back(static_cast<uint8_t>(digit));
  if (line[3] == '/') {
    image.push_back('.');
    return true;
  }
  if (line.size() < 5) return false;
  image.push_back(charAt(line, 5));
  return true;
}

// "D nn text/": the number, a space at 5, then the text up to but not
// including the line's last character.
bool compileText(std::string_view line, std::vector<uint8_t>& image) {
  unsigned number = 0;
  if (!readNumber(line, 3, 4, number) || line.size() < 5 || line[4] != ' ') return false;
  image.push_back(static_cast<uint8_t>(number));
  if (line.size() > 6) image.insert(image.end(), line.begin() + 5, line.end() - 1);
  return true;
}

// Appends the statement's bytes; false on a format error.
bool compileStatement(std::string_view line, std::vector<uint8_t>& image) {
  const char letter = line.front();
  bool ok = true;
  if (letter == '+') {
    image.push_back('+');
    ok = compilePlus(line, image);
  } else if (letter == 'D') {
    image.push_back('D');
    ok = compileText(line, image);
  } else if (const StatementLayout* layout = findStatementLayout(letter)) {
    image.push_back(static_cast<uint8_t>(letter));
    ok = compileFields(line, *layout, image);
  } else {
    return true;  // not a statement: skipped
  }
  image.push_back(kStatementEnd);
  return ok;
}

}  // namespace

CardFormatResult compileCardFormat(std::string_view text) {
  CardFormatResult result;
  result.image.reserve(text.size());
  std::string scratch;
  size_t lineNumber = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    // A line ends at CR, LF or CR LF.
    const size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
    const std::string_view raw = text.substr(pos, end - pos);
    pos = end;
    if (end < text.size()) {
      pos = end + 1;
      if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    }
    ++lineNumber;

    const std::string_view line = normalizeLine(raw, scratch);
    if (line.empty()) continue;
    if (!compileStatement(line, result.image)) {
      result.image.clear();
      result.errorLine = lineNumber;
      return result;
    }
  }
  result.ok = true;
  return result;
}

}  // namespace markdev
