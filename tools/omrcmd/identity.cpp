/*
 * Reads the reader's identity fields in the order of kQueries. For each field, printIdentity sends
 * its command and then a read-back text: "r A 001", the field's run of spaces and "/". It formats
 * the returned window as trimmed text or, for the serial number, as a decimal number. A field's
 * read-back is sent only when its command succeeded, and the first failure stops the run with the
 * later fields unread.
 */
#include "identity.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "exchange.h"

namespace omrcmd {
namespace {

enum class Field { Text, SerialNumber };

struct IdentityQuery {
  const char* name;
  const char* command;
  size_t spaces;  // the read-back text is "r A 001", this many spaces and "/"
  Field field;
};

constexpr std::array kQueries{
    IdentityQuery{"model", "v/", 100, Field::Text},
    IdentityQuery{"serial number", "R sn/", 100, Field::SerialNumber},
    IdentityQuery{"firmware version", "R fv/", 100, Field::Text},
    IdentityQuery{"OEM text", "ROEM/", 200, Field::Text},
};

bool isBlank(unsigned char c) { return c <= 0x20 || c == 0x7F; }

}  // namespace

std::string identityText(std::span<const unsigned char> bytes) {
  auto end = std::find(bytes.begin(), bytes.end(), 0);
  // A window that is all blanks leaves begin equal to end and gives an empty string.
  auto begin = std::find_if_not(bytes.begin(), end, isBlank);
  while (end != begin && isBlank(*(end - 1))) --end;
  return std::string(begin, end);
}

std::string serialNumberText(std::span<const unsigned char> bytes) {
  uint32_t n = 0;
  // Bytes 12 34 56 78 give 0x12345678 = 305419896. A shorter window is padded with zeros at the
  // low end, so 01 02 gives 0x01020000 = 16908288.
  for (size_t i = 0; i < 4; ++i) n = n << 8 | (i < bytes.size() ? bytes[i] : 0);
  return std::to_string(n);
}

bool printIdentity(FILE* out) {
  for (const IdentityQuery& q : kQueries) {
    const Reply status = exchange(q.command);
    // When the command failed, data is that failed status, so the check below reports it without a
    // second exchange.
    const Reply data = status.succeeded() ? exchange("r A 001" + std::string(q.spaces, ' ') + "/") : status;
    if (!status.succeeded() || !data.gotWindow) {
      std::fprintf(stderr, "omrcmd: the %s could not be read: \"%s\" answered %s\n", q.name, q.command,
                   status.succeeded() ? data.status.c_str() : status.status.c_str());
      return false;
    }
    const std::string value = q.field == Field::SerialNumber ? serialNumberText(data.window) : identityText(data.window);
    std::fprintf(out, "%s: %s\n", q.name, value.c_str());
  }
  return true;
}

}  // namespace omrcmd
