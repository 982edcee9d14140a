// Wire tracing for host developers and support: off unless MARKDEV_DEBUG is
// set. Level 1 logs each command text with its result and time taken, level 2
// also every frame in both directions (kind, count, index, length, check),
// level 3 also the raw bytes. Secrets (the vendor-lock answer, the challenge
// answer, serial-number writes) never reach the log.
//
// Every hook is reached through a pointer that is null while tracing is off,
// so an untraced call costs one test of that pointer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace markdev {

struct Trace {
  int level = 0;         // 0 off, 1 commands, 2 frames, 3 raw bytes
  FILE* out = nullptr;   // standard error or MARKDEV_DEBUG_FILE
};

// From MARKDEV_DEBUG ("1" to "3"; larger numbers mean 3; anything else off)
// and MARKDEV_DEBUG_FILE (appended to, created private to the user; standard
// error when unset or when it cannot be opened, which is said once there).
Trace traceFromEnvironment();

// The level an environment value asks for: 0 for unset, empty or not a number.
int traceLevelFromText(const char* value);

// The command text as logged: bytes that are not printable as \xNN, the
// secret digits of "W spk" and "W sn" as '*', cut after a few hundred bytes.
std::string loggedCommandText(std::string_view text);

// Level 1: one line per command.
void traceCommand(const Trace& trace, std::string_view text, std::string_view result, double milliseconds);

// Level 2: one frame sent ('>') or received ('<'); checkOk is the receiver's
// verdict for a received frame. From level 3 the frame's bytes follow.
void traceFrame(const Trace& trace, char direction, std::span<const uint8_t> frame, bool checkOk);

// Level 2: a wait for the reader that ended without a whole frame.
void traceNoFrame(const Trace& trace);

// Level 3: bytes as they came off the line, before any framing.
void traceRaw(const Trace& trace, char direction, std::span<const uint8_t> bytes);

}  // namespace markdev
