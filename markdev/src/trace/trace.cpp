/*
 * Formats and writes the wire trace lines, hiding secrets on the way. Command texts lose the
 * digits after a known secret prefix; frames sent with one of the listed opcodes have their
 * payload shown as "**"; non-printable bytes become \xNN. Each line goes through writeLine, which
 * writes it whole and flushes it, and the level in Trace decides which calls write anything.
 */
#include "trace/trace.h"

#include <algorithm>
#include <array>

#include "link/frame.h"

namespace markdev {
namespace {

// Longer command texts are cut to this many bytes and get "..." appended.
constexpr size_t kMaxLoggedText = 200;

// Command texts whose digits are a secret, with the position where the digits start.
struct SecretText {
  std::string_view prefix;
  size_t digitsFrom;
};
// digitsFrom equals the prefix length, so masking starts right after the prefix: "W sn12" logs as
// "W sn**".
constexpr std::array kSecretTexts{SecretText{"W spk", 5}, SecretText{"W sn", 4}};

// Opcodes of host messages whose following bytes are a secret: the
// vendor-lock answer, the serial-number write and the challenge answer.
constexpr std::array<uint8_t, 3> kSecretOpcodes{0x91, 0x93, 0xEE};

// Only command frames of at least 7 bytes are checked: index 0 holds the start byte, index 3 the
// kind and index 5 the opcode compared here.
bool isSecretFrame(std::span<const uint8_t> frame) {
  if (frame.size() < 7 || frame[0] != kFrameStart || frame[3] != kKindCommand) return false;
  for (uint8_t op : kSecretOpcodes)
    if (frame[5] == op) return true;
  return false;
}

void appendHex(std::string& out, uint8_t b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += kDigits[b >> 4];
  out += kDigits[b & 0x0F];
}

// One line, written at once so that lines of several processes sharing a
// file do not interleave.
void writeLine(const Trace& trace, const std::string& line) {
  std::string text = "markdev: " + line + "\n";
  std::fwrite(text.data(), 1, text.size(), trace.out);
  std::fflush(trace.out);
}

// Indexes in [maskFrom, maskTo) print as "**"; with maskFrom at or past the size nothing is
// masked.
std::string hexBytes(std::span<const uint8_t> bytes, size_t maskFrom, size_t maskTo) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ' ';
    if (i >= maskFrom && i < maskTo) out += "**";
    else appendHex(out, bytes[i]);
  }
  return out;
}

}  // namespace

// The value is clamped to 3 after every digit, so a long digit string cannot overflow: "12" gives
// 1, then min(12, 3) = 3. Any non-digit gives 0, so "2x" turns tracing off.
int traceLevelFromText(const char* value) {
  if (!value || !*value) return 0;
  int level = 0;
  for (const char* p = value; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
    level = std::min(level * 10 + (*p - '0'), 3);
  }
  return level;
}

std::string loggedCommandText(std::string_view text) {
  size_t secretFrom = std::string_view::npos;
  for (const SecretText& s : kSecretTexts)
    if (text.starts_with(s.prefix)) {
      secretFrom = s.digitsFrom;
      break;
    }
  std::string out;
  for (size_t i = 0; i < text.size() && i < kMaxLoggedText; ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (i >= secretFrom && c != '/' && c != ' ') {
      out += '*';
    } else if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      appendHex(out, c);
    }
  }
  if (text.size() > kMaxLoggedText) out += "...";
  return out;
}

void traceCommand(const Trace& trace, std::string_view text, std::string_view result, double milliseconds) {
  char took[32];
  std::snprintf(took, sizeof took, "%.1f ms", milliseconds);
  std::string line = "\"";
  line += loggedCommandText(text);
  line += "\" -> ";
  line += result;
  line += " (";
  line += took;
  line += ')';
  writeLine(trace, line);
}

void traceFrame(const Trace& trace, char direction, std::span<const uint8_t> frame, bool checkOk) {
  // Frames shorter than 6 bytes are skipped because the header reads index 5.
  if (trace.level < 2 || frame.size() < 6) return;
  const size_t length = frame[4];
  // Only sent frames are checked for secrets; received ones are always shown in full.
  const bool secret = direction == '>' && isSecretFrame(frame);
  char head[96];
  std::snprintf(head, sizeof head, "%c %s frame %c %u/%u, %zu bytes, first %02X, check %02X %s", direction,
                direction == '>' ? "sent" : "got", frame[3] >= 0x20 && frame[3] < 0x7F ? frame[3] : '?', frame[2],
                frame[1], length, frame[5], frame[frame.size() - 1], checkOk ? "ok" : "BAD");
  std::string line = head;
  if (secret) line += " (masked)";
  if (trace.level >= 3) {
    // The opcode stays visible, the bytes after it up to the check do not.
    line += ": " + hexBytes(frame, secret ? 6 : frame.size(), secret ? frame.size() - 1 : 0);
  }
  writeLine(trace, line);
}

void traceNoFrame(const Trace& trace) {
  if (trace.level >= 2) writeLine(trace, "< no whole frame before the wait ended");
}

void traceRaw(const Trace& trace, char direction, std::span<const uint8_t> bytes) {
  if (trace.level < 3 || bytes.empty()) return;
  writeLine(trace, std::string(1, direction) + " raw " + std::to_string(bytes.size()) + " bytes: " +
                       hexBytes(bytes, 0, 0));
}

}  // namespace markdev
