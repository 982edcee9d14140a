// Builds the 'C' payload of a table row from its command text, and the small
// send helpers the handlers share.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "api/library.h"
#include "commands/command_table.h"

namespace markdev {

// The row's opcode followed by its field. nullopt when a decimal field is
// missing, not a number or out of range: the text is rejected, nothing sent.
std::optional<std::vector<uint8_t>> buildPayload(const Library& lib, const CommandRow& row, std::string_view text);

// Sends raw bytes as one 'C' message; true when every frame was answered.
bool sendCommandBytes(Library& lib, std::span<const uint8_t> bytes);
bool sendOpcode(Library& lib, uint8_t opcode);

// Today's weekday, 1 = Sunday ... 7 = Saturday: lib.weekdayNow when set,
// else the host's local clock.
uint8_t weekdayToday(const Library& lib);

}  // namespace markdev
