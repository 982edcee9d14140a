// The command table: one row per prefix, walked in order; the first row whose
// prefix the text begins with runs its handler.
#pragma once

#include <cstdint>
#include <string_view>

#include "api/library.h"

namespace markdev {

// Runs the handler of the first matching row. text is the command copied up
// to its first NUL; handlers that need binary bytes (the firmware chunk) read
// lib.currentCommand. A text that matches no row sends nothing and leaves
// lib.statusText unchanged.
void dispatchCommand(Library& lib, std::string_view text);

// The online probe (row "R m/"): "U" when the reader answers 0xAA.
void onlineProbe(Library& lib);

// Challenge and answer after a format download and after a card read that
// reports 0x16. True when the reader accepted the answer.
bool authExchange(Library& lib);

// The answer the reader expects for a challenge; key is the shared setting.
uint32_t computeAnswer(uint32_t challenge, uint32_t key);

}  // namespace markdev
