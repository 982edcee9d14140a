// The few generic handlers the command table points to. Each one gets the
// library, its row and the command text (copied up to the first NUL).
#pragma once

#include <string_view>

#include "api/library.h"
#include "commands/command_table.h"

namespace markdev {

// Rejected text (a decimal field that does not convert): nothing is sent.
inline constexpr std::string_view kTextRejected = "06";

void runExchange(Library& lib, const CommandRow& row, std::string_view text);
void runFirstByteReport(Library& lib, const CommandRow& row, std::string_view text);
void runCardRead(Library& lib, const CommandRow& row);
void runFormatDownload(Library& lib, const CommandRow& row, std::string_view text);
void runFileDownload(Library& lib, const CommandRow& row, std::string_view text);
void runFirmwareBackup(Library& lib, const CommandRow& row, std::string_view text);
void runFirmwareChunk(Library& lib, const CommandRow& row, std::string_view text);

}  // namespace markdev
