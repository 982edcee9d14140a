// Reading one card: the reader reports its status first; only a good card
// (0x30) is fetched, and 0x16 (no card read) asks for the challenge exchange.
#include "commands/dispatch.h"
#include "commands/handlers.h"
#include "commands/payload.h"
#include "commands/text_fields.h"

namespace markdev {
namespace {

constexpr uint8_t kCardGood = 0x30;
constexpr uint8_t kNoCardRead = 0x16;

}  // namespace

void runCardRead(Library& lib, const CommandRow& row) {
  lib.statusText = row.failText;
  // The status is the first byte of this answer's data. RxData is not
  // cleared before the request, so an answer without data (a bare answer
  // code) has no status: what lies in RxData is an earlier command's.
  if (!sendOpcode(lib, row.opcode) || answerDataLength(lib.link) == 0) return;

  const uint8_t readerStatus = lib.link.rxData[0];
  lib.statusText = hexByteText(readerStatus);
  if (readerStatus == kCardGood) {
    clearRxData(lib.link);
    // A card whose data do not arrive is reported as a failed exchange.
    lib.statusText = sendOpcode(lib, row.followUp) ? "OK" : std::string(row.failText);
  } else if (readerStatus == kNoCardRead) {
    authExchange(lib);
  }
}

}  // namespace markdev
