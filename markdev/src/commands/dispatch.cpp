/*
 * Finds a command text's table row and passes the row to the handler its Handler value names; the
 * four first-byte kinds share one handler, which branches on the row again.
 */
#include "commands/dispatch.h"

#include "commands/command_table.h"
#include "commands/handlers.h"

namespace markdev {

void dispatchCommand(Library& lib, std::string_view text) {
  const CommandRow* row = findCommandRow(text);
  if (!row) return;  // no handler: nothing sent, the status stays
  switch (row->handler) {
    case Handler::Exchange:
    case Handler::ExchangeWithConsent:
      return runExchange(lib, *row, text);
    case Handler::GrayRead:
    case Handler::LineCount:
    case Handler::Curve:
    case Handler::OnlineProbe:
      return runFirstByteReport(lib, *row, text);
    case Handler::CardRead:
      return runCardRead(lib, *row);
    case Handler::FormatDownload:
      return runFormatDownload(lib, *row, text);
    case Handler::FileDownload:
      return runFileDownload(lib, *row, text);
    case Handler::FirmwareBackup:
      return runFirmwareBackup(lib, *row, text);
    case Handler::FirmwareChunk:
      return runFirmwareChunk(lib, *row, text);
  }
}

// Runs through the table like any command, so the "R m/" row's short wait and 0xAA check apply.
void onlineProbe(Library& lib) { dispatchCommand(lib, "R m/"); }

}  // namespace markdev
