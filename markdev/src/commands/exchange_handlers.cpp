// Handlers that send one payload and judge the exchange, or the first byte
// of the reader's data.
#include <string>

#include "commands/handlers.h"
#include "commands/payload.h"
#include "commands/text_fields.h"

namespace markdev {

namespace {

// The common start: build the payload (a rejected text sends nothing), clear
// the answer data where the row says so, and preset the failure text.
std::optional<std::vector<uint8_t>> preparePayload(Library& lib, const CommandRow& row, std::string_view text) {
  auto payload = buildPayload(lib, row, text);
  if (!payload) {
    lib.statusText = kTextRejected;
    return std::nullopt;
  }
  if (row.clearsRxData) clearRxData(lib.link);
  lib.statusText = row.failText;
  return payload;
}

}  // namespace

void runExchange(Library& lib, const CommandRow& row, std::string_view text) {
  const auto payload = preparePayload(lib, row, text);
  if (!payload || !sendCommandBytes(lib, *payload)) return;
  if (row.handler == Handler::ExchangeWithConsent && replyFirstByte(lib.link) != 'O') return;
  lib.statusText = "OK";
}

void runFirstByteReport(Library& lib, const CommandRow& row, std::string_view text) {
  const auto payload = preparePayload(lib, row, text);
  if (!payload) return;

  const bool probe = row.handler == Handler::OnlineProbe;
  if (probe) lib.link.shortWait = true;  // a port without a reader must fail fast
  const bool sent = sendCommandBytes(lib, *payload);
  if (probe) lib.link.shortWait = false;
  if (!sent) return;

  const uint8_t first = lib.link.rxData[0];
  switch (row.handler) {
    case Handler::GrayRead:
      lib.statusText = first == 0x30 ? "OK" : hexByteText(first);
      sendOpcode(lib, row.followUp);  // stop the motor; its outcome is not reported
      break;
    case Handler::LineCount:
      lib.statusText = std::to_string(first);
      break;
    case Handler::Curve:
      lib.statusText = first == 0 ? "00" : "OK";
      break;
    case Handler::OnlineProbe:
      lib.statusText = first == 0xAA ? "U" : hexByteText(first);
      break;
    default:
      break;
  }
}

}  // namespace markdev
