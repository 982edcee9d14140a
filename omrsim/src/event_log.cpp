/*
 * Stores violation texts and formats bytes as hexadecimal for log messages.
 */
#include "event_log.h"

#include <cstdio>
#include <utility>

namespace omrsim {

void EventLog::Keep(std::string what) {
  last_violation_ = std::move(what);
  if (tracing()) sink_("violation: " + last_violation_);
}

// Example: bytes 1B 01 give "1B 01"; when size exceeds max_shown, " ..." is appended.
std::string HexBytes(const uint8_t* data, std::size_t size, std::size_t max_shown) {
  std::string text;
  char cell[4];
  for (std::size_t i = 0; i < size && i < max_shown; ++i) {
    std::snprintf(cell, sizeof cell, "%02X", data[i]);
    if (!text.empty()) text += ' ';
    text += cell;
  }
  if (size > max_shown) text += " ...";
  return text;
}

}  // namespace omrsim
