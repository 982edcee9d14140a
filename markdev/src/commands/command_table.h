// The command table as data: one row per prefix, in dispatch order. A text
// is served by the first row whose prefix it begins with (case-sensitive).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace markdev {

// How a row's handler carries out the text.
enum class Handler {
  Exchange,             // send the payload; "OK" when the exchange succeeded
  ExchangeWithConsent,  // as Exchange, and the reader must answer 'O'
  CardRead,             // opcode, ReaderStatus, then followUp for the card's data
  GrayRead,             // first data byte as ReaderStatus; then followUp stops the motor
  LineCount,            // first data byte as a decimal number
  Curve,                // first data byte: 0 -> "00", anything else "OK"
  OnlineProbe,          // short wait; first data byte 0xAA -> "U"
  FormatDownload,       // opcode, then the compiled card format as data
  FileDownload,         // opcode, then a file's bytes as data
  FirmwareBackup,       // one block by FetchReply, no payload
  FirmwareChunk,        // one ready data frame from the binary text
};

// What follows the opcode in the payload, read from the text.
enum class FieldKind {
  None,
  DecimalByte,       // digits at from..to, one byte 0-255
  HexDigits,         // hex mode over the characters at from..to
  TextToSlash,       // the characters from `from` up to the first "/"
  TemperatureLimit,  // "W stv/" alone: 0x7D; else digits at 7-8; then 0x00
  MotorParameters,   // digits at 7-9 and 11-13
  ClockDigits,       // hex mode over from..to, then the host's weekday
};

struct Field {
  FieldKind kind = FieldKind::None;
  uint8_t from = 0;  // 1-based positions in the text, inclusive
  uint8_t to = 0;
};

struct CommandRow {
  std::string_view prefix;
  Handler handler;
  uint8_t opcode;           // first payload byte (unused by the firmware handlers)
  uint8_t followUp;         // the second opcode of two-step handlers, else 0
  bool clearsRxData;        // ClearRxData before the first send
  std::string_view failText;
  Field field;
};

std::span<const CommandRow> commandTable();

// The first row whose prefix the text begins with; nullptr when none.
const CommandRow* findCommandRow(std::string_view text);

}  // namespace markdev
