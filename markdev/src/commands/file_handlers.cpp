// Downloads from a file named in the text: a card format ("S "), compiled
// before it is sent, and a file sent as it is ("U ").
#include <span>

#include "commands/bounded_file.h"
#include "commands/dispatch.h"
#include "commands/handlers.h"
#include "commands/payload.h"
#include "commands/text_fields.h"
#include "format/card_format.h"

namespace markdev {
namespace {

// Real card formats are a few hundred bytes; anything beyond this is not one.
constexpr size_t kMaxFormatFileSize = size_t{1} << 20;

constexpr std::string_view kFileMissing = "01";
constexpr std::string_view kFormatError = "06";
constexpr std::string_view kFileAccepted = "0K";  // the digit zero, then K

bool sendData(Library& lib, std::span<const uint8_t> bytes) {
  return sendPayload(lib.link, bytes, kKindData, false);
}

std::span<const uint8_t> asBytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Sets "01" and returns false when the file is missing or cannot be read.
bool readNamedFile(Library& lib, std::string_view text, size_t limit, BoundedFile& file) {
  file = readBoundedFile(std::string(pathField(text)), limit);
  if (file.status == BoundedFile::Status::Read) return true;
  lib.statusText = kFileMissing;
  return false;
}

}  // namespace

void runFormatDownload(Library& lib, const CommandRow& row, std::string_view text) {
  if (row.clearsRxData) clearRxData(lib.link);
  lib.statusText = kFormatError;
  BoundedFile file;
  if (!readNamedFile(lib, text, kMaxFormatFileSize, file)) return;

  lib.statusText = row.failText;
  if (!sendOpcode(lib, row.opcode)) return;
  lib.statusText = kFormatError;
  if (file.overLimit) return;
  const CardFormatResult format = compileCardFormat(file.bytes);
  // An image that does not fit one message is a format error too.
  if (!format.ok || format.image.size() > kMaxMessageSize) return;

  lib.statusText = row.failText;
  if (!sendData(lib, format.image)) return;
  lib.statusText = kFileAccepted;
  authExchange(lib);  // the status stays "0K" whatever the reader answers
}

void runFileDownload(Library& lib, const CommandRow& row, std::string_view text) {
  if (row.clearsRxData) clearRxData(lib.link);
  lib.statusText = kFormatError;
  BoundedFile file;
  // Reading one byte past what a message carries lets the link refuse an
  // over-long file instead of sending a cut one.
  if (!readNamedFile(lib, text, kMaxMessageSize + 1, file)) return;

  lib.statusText = row.failText;
  if (!sendOpcode(lib, row.opcode)) return;
  if (sendData(lib, asBytes(file.bytes))) lib.statusText = kFileAccepted;
}

}  // namespace markdev
