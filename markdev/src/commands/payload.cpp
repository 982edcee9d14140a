#include "commands/payload.h"

#include <algorithm>
#include <ctime>

#include "commands/text_fields.h"

namespace markdev {
namespace {

constexpr uint8_t kDefaultTemperatureLimit = 0x7D;  // 125, sent for the bare "W stv/"

// The characters from position `from` up to, not including, the text's first
// "/"; empty when that "/" stands before `from`.
std::string_view textUpToSlash(std::string_view text, size_t from) {
  const size_t end = std::min(text.find('/'), text.size());
  if (from == 0 || from - 1 >= end) return {};
  return text.substr(from - 1, end - (from - 1));
}

}  // namespace

std::optional<std::vector<uint8_t>> buildPayload(const Library& lib, const CommandRow& row, std::string_view text) {
  std::vector<uint8_t> payload;
  payload.reserve(text.size() + 2);  // no field yields more bytes than the text has, plus opcode and weekday
  payload.push_back(row.opcode);
  const Field& f = row.field;
  switch (f.kind) {
    case FieldKind::None:
      break;
    case FieldKind::DecimalByte: {
      const auto value = decimalByteAt(text, f.from, f.to);
      if (!value) return std::nullopt;
      payload.push_back(*value);
      break;
    }
    case FieldKind::HexDigits:
      appendHexBytes(payload, fieldAt(text, f.from, f.to));
      break;
    case FieldKind::TextToSlash: {
      const std::string_view s = textUpToSlash(text, f.from);
      payload.insert(payload.end(), s.begin(), s.end());
      break;
    }
    case FieldKind::TemperatureLimit: {
      const auto limit = text == "W stv/" ? std::optional<uint8_t>(kDefaultTemperatureLimit)
                                          : decimalByteAt(text, f.from, f.to);
      if (!limit) return std::nullopt;
      payload.push_back(*limit);
      payload.push_back(0x00);
      break;
    }
    case FieldKind::MotorParameters: {
      // Two three-digit fields: the first starts at from, the second ends at to.
      const auto first = decimalByteAt(text, f.from, f.from + 2u);
      const auto second = decimalByteAt(text, f.to - 2u, f.to);
      if (!first || !second) return std::nullopt;
      payload.push_back(*first);
      payload.push_back(*second);
      break;
    }
    case FieldKind::ClockDigits:
      appendHexBytes(payload, fieldAt(text, f.from, f.to));
      payload.push_back(weekdayToday(lib));
      break;
  }
  return payload;
}

bool sendCommandBytes(Library& lib, std::span<const uint8_t> bytes) {
  return sendPayload(lib.link, bytes, kKindCommand, false);
}

bool sendOpcode(Library& lib, uint8_t opcode) { return sendCommandBytes(lib, std::span(&opcode, 1)); }

uint8_t weekdayToday(const Library& lib) {
  if (lib.weekdayNow) return static_cast<uint8_t>(lib.weekdayNow());
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return static_cast<uint8_t>(local.tm_wday + 1);  // tm_wday: 0 = Sunday
}

}  // namespace markdev
