// Fixed-position layouts of the card-format statements that are plain lists
// of fields ("+" and "D" have their own rules). Positions count from 1 on
// the trimmed line.
#pragma once

#include <array>
#include <cstdint>

namespace markdev {

struct FieldLayout {
  enum class Kind : uint8_t { End, Number, Character };
  Kind kind = Kind::End;
  uint8_t from = 0;
  uint8_t to = 0;
  unsigned max = 999;  // a number above this is a format error
};

struct StatementLayout {
  char letter;
  std::array<FieldLayout, 7> fields;  // up to the first End
};

// The layout of a statement letter (case-sensitive); nullptr for a line that
// is no statement.
const StatementLayout* findStatementLayout(char letter);

}  // namespace markdev
