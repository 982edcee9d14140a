/*
 * Lists every supported command text as a constant array of rows. Each row pairs a prefix with the
 * handler that carries it out, its opcode and any follow-up opcode, whether answer data are
 * cleared before sending, the text reported on failure, and the field read from the text after the
 * opcode. Lookup walks the array front to back and stops at the first prefix the text begins with.
 * A shorter prefix placed ahead of a longer one that begins with it would therefore shadow it.
 */
#include "commands/command_table.h"

#include <array>

namespace markdev {
namespace {

using enum Handler;
using enum FieldKind;

// The default Field, kind None at positions 0, marks rows that send nothing from the text after
// the opcode.
constexpr Field kNoField{};

// Order matters where prefixes overlap: "R/" and "/" come before every other
// "R" text, "S " long before "Stm", "WC S" before "WC", and the one-letter
// prefixes "H", "X" and "F" take whatever begins with them and is left.
constexpr std::array kCommandTable{
    CommandRow{"R/", CardRead, 0x70, 0x71, false, "08", kNoField},
    CommandRow{"/", CardRead, 0x70, 0x71, false, "08", kNoField},
    CommandRow{"I 4/", Exchange, 0x8F, 0, true, "08", kNoField},
    CommandRow{"I 4A/", Exchange, 0x8F, 0, true, "08", kNoField},
    CommandRow{"I 4B/", Exchange, 0x8E, 0, true, "08", kNoField},
    CommandRow{"R h/", GrayRead, 0x68, 0x85, true, "08", kNoField},
    CommandRow{"H", Exchange, 0x48, 0, true, "08", {DecimalByte, 3, 5}},
    CommandRow{"R A/", LineCount, 0x60, 0, true, "00", kNoField},
    CommandRow{"-/", Exchange, 0x85, 0, false, "08", kNoField},
    CommandRow{"X", Curve, 0x78, 0, true, "08", {DecimalByte, 3, 4}},
    CommandRow{"S ", FormatDownload, 0x53, 0, true, "08", kNoField},
    CommandRow{"R gcv/", Exchange, 0x7D, 0, true, "08", kNoField},
    CommandRow{"R scv/", ExchangeWithConsent, 0x7F, 0, false, "08", kNoField},
    CommandRow{"R step/", ExchangeWithConsent, 0x86, 0, false, "08", kNoField},
    CommandRow{"R sdv/", ExchangeWithConsent, 0x7A, 0, false, "08", kNoField},
    CommandRow{"R cvs/", Exchange, 0x7E, 0, false, "08", kNoField},
    CommandRow{"R gtv/", Exchange, 0x9E, 0, true, "08", kNoField},
    CommandRow{"W stv", Exchange, 0x9F, 0, true, "08", {TemperatureLimit, 7, 8}},
    CommandRow{"W smv", Exchange, 0x77, 0, false, "08", {MotorParameters, 7, 13}},
    CommandRow{"R gmv/", Exchange, 0x76, 0, true, "08", kNoField},
    CommandRow{"R m/", OnlineProbe, 0x55, 0, true, "08", kNoField},
    CommandRow{"R gpk/", Exchange, 0x90, 0, true, "08", kNoField},
    CommandRow{"W spk", ExchangeWithConsent, 0x91, 0, false, "08", {HexDigits, 7, 14}},
    CommandRow{"M f/", Exchange, 0x82, 0, false, "08", kNoField},
    CommandRow{"M r/", Exchange, 0x83, 0, false, "08", kNoField},
    CommandRow{"M o/", Exchange, 0x80, 0, false, "08", kNoField},
    CommandRow{"L o/", Exchange, 0x8D, 0, false, "08", kNoField},
    CommandRow{"L c/", Exchange, 0x8C, 0, false, "08", kNoField},
    CommandRow{"T crt/", ExchangeWithConsent, 0x75, 0, false, "08", kNoField},
    CommandRow{"F", ExchangeWithConsent, 0xFE, 0, false, "08", {HexDigits, 3, 4}},
    CommandRow{"G apc/", Exchange, 0x95, 0, true, "00", kNoField},
    CommandRow{"W sn", ExchangeWithConsent, 0x93, 0, false, "08", {HexDigits, 6, 13}},
    CommandRow{"R sn/", Exchange, 0x92, 0, true, "00", kNoField},
    CommandRow{"R fv/", Exchange, 0xA2, 0, true, "08", kNoField},
    CommandRow{"v/", Exchange, 0xB0, 0, true, "08", kNoField},
    CommandRow{"B/", Exchange, 0x42, 0, false, "00", kNoField},
    CommandRow{"RC", FirmwareBackup, 0, 0, false, "NO", kNoField},
    CommandRow{"WC S", Exchange, 0xA4, 0, false, "00", kNoField},
    CommandRow{"WC", FirmwareChunk, 0, 0, false, "NO", kNoField},
    CommandRow{"PRO", Exchange, 0xA0, 0, false, "00", kNoField},
    CommandRow{"ROEM/", Exchange, 0xBA, 0, true, "08", kNoField},
    CommandRow{"WOEM", ExchangeWithConsent, 0xBB, 0, false, "08", {TextToSlash, 6, 0}},
    CommandRow{"EWR/", Exchange, 0x88, 0, false, "00", kNoField},
    CommandRow{"LWR/", Exchange, 0x89, 0, false, "00", kNoField},
    CommandRow{"Stm", ExchangeWithConsent, 0x9B, 0, false, "08", {ClockDigits, 5, 16}},
    CommandRow{"Rtm/", Exchange, 0x9C, 0, true, "00", kNoField},
    CommandRow{"U ", FileDownload, 0xA5, 0, true, "08", kNoField},
};

}  // namespace

// Exposes the static array as a read-only span, valid for the life of the program.
std::span<const CommandRow> commandTable() { return kCommandTable; }

// A linear search over the rows: "WC S1" stops at "WC S" before reaching "WC", and "RC 1/" reaches
// "RC" because no earlier prefix begins it.
const CommandRow* findCommandRow(std::string_view text) {
  // Comparison is exact and case-sensitive, so "wc" or "r m/" match no row.
  for (const CommandRow& row : kCommandTable)
    if (text.starts_with(row.prefix)) return &row;
  // No prefix matched, which includes an empty text, since every prefix has characters; the caller
  // then sends nothing.
  return nullptr;
}

}  // namespace markdev
