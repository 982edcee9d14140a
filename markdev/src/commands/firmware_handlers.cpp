// Firmware transfers: backup fetches one block per call, writing sends one
// ready data frame carried by the binary "WC" text.
#include "commands/handlers.h"

namespace markdev {
namespace {

constexpr size_t kChunkHeaderSize = 5;  // "WC", a space, the more-follows mark, the length byte

}  // namespace

void runFirmwareBackup(Library& lib, const CommandRow& row, std::string_view text) {
  lib.statusText = row.failText;
  const int mode = text.size() >= 4 && text[3] == '1' ? 1 : 0;  // "RC 1/" starts over at the first block
  const int result = fetchReply(lib.link, mode);
  if (result == 0) return;
  lib.statusText = result == 1 ? "OK" : "GO";
  lib.statusText.push_back(static_cast<char>(replyLength(lib.link)));
}

void runFirmwareChunk(Library& lib, const CommandRow& row, std::string_view text) {
  lib.statusText = row.failText;
  // The header must lie before the text's first NUL: a length byte of 0 ends
  // the text there, and is no valid chunk anyway. The chunk's data may hold
  // NUL bytes and are read from the caller's raw text.
  if (text.size() < kChunkHeaderSize) return;
  const auto* raw = lib.currentCommand ? lib.currentCommand : reinterpret_cast<const uint8_t*>(text.data());
  switch (sendSingleFrame(lib.link, raw)) {
    case 1: lib.statusText = "OK"; break;
    case 2: lib.statusText = "GO"; break;
    default: break;
  }
}

}  // namespace markdev
