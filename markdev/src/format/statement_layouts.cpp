/*
 * Holds the fixed field layouts of the plain statement letters in one constant table, which
 * findStatementLayout scans in order. Fields left out of an initializer are default End entries,
 * where compileFields stops.
 */
#include "format/statement_layouts.h"

namespace markdev {
namespace {

// The default limit 999 is the largest three-digit value; compileFields keeps only the value's low
// 8 bits.
constexpr FieldLayout number(uint8_t from, uint8_t to, unsigned max = 999) {
  return {FieldLayout::Kind::Number, from, to, max};
}
constexpr FieldLayout character(uint8_t at) { return {FieldLayout::Kind::Character, at, at, 0}; }

constexpr unsigned kMaxFirstNumber = 128;  // first number of L, M and F
constexpr unsigned kMaxMarkPosition = 40;  // second number of T

constexpr std::array kStatementLayouts{
    StatementLayout{'B', {}},
    StatementLayout{'G', {number(3, 4), number(6, 7), number(9, 10), number(12, 13)}},
    StatementLayout{'T', {character(3), number(5, 7), number(9, 10, kMaxMarkPosition)}},
    StatementLayout{'L', {number(3, 5, kMaxFirstNumber), number(7, 8), number(10, 11)}},
    StatementLayout{'M', {number(3, 5, kMaxFirstNumber), number(7, 8), number(10, 11)}},
    StatementLayout{'m', {number(3, 5), number(7, 9)}},
    StatementLayout{'F',
                    {number(3, 5, kMaxFirstNumber), number(7, 8), character(10), character(12), number(14, 15),
                     number(17, 18), character(20)}},
    StatementLayout{'P', {number(3, 3)}},
};

}  // namespace

// Case-sensitive, so 'm' and 'M' map to different layouts; nullptr makes compileStatement skip the
// line.
const StatementLayout* findStatementLayout(char letter) {
  for (const StatementLayout& layout : kStatementLayouts)
    if (layout.letter == letter) return &layout;
  return nullptr;
}

}  // namespace markdev
