/*
 * Turns the argument list into an Options value and supplies the usage text. ParseOptions walks
 * the arguments once: three flags stand alone, and every other name takes the next argument as its
 * value, which is checked where it is stored. The first unknown name or bad value ends parsing
 * with a message in error and no result. ParseUnsigned and ParseFraction require the whole string
 * to be a number. After the loop the fault seed is copied from the main seed, and an endpoint is
 * required unless help, version or a vendor answer was asked for.
 */
#include "options.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace omrsim {

namespace {

// Parses the whole string with from_chars, so "12a", a sign or a value too big for T (such as
// "1FF" into a uint8_t) fails and leaves out unchanged. A "0x" or "0X" prefix is skipped only in
// base 16 and only when digits follow it, so "0x" alone fails on the 'x'.
template <typename T>
bool ParseUnsigned(const std::string& s, int base, T& out) {
  if (s.empty()) return false;
  const char* begin = s.data();
  const char* end = s.data() + s.size();
  if (base == 16 && s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) begin += 2;
  T value{};
  const auto [p, ec] = std::from_chars(begin, end, value, base);
  if (ec != std::errc() || p != end || begin == end) return false;
  out = value;
  return true;
}

// strtod must consume the whole string, and the negated range test also rejects NaN. So "0.25"
// passes, while "1.5", "-0.1" and "nan" fail; strtod skips leading whitespace, so " 0.5" passes.
bool ParseFraction(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !(v >= 0.0 && v <= 1.0)) return false;
  out = v;
  return true;
}

}  // namespace

// The same text is printed for --help and after every parse error.
const char* UsageText() {
  return "usage: omrsim [--serial PATH] [--usb SOCKET] [options]\n"
         "  --serial PATH        serve a pseudo-terminal, symlinked at PATH\n"
         "  --usb SOCKET         serve the USB interface library on a Unix socket\n"
         "  --model TEXT         model text (default ends in the letter of the line asked:\n"
         "                       U over USB, C over the serial line)\n"
         "  --deck FILE          card deck file (default: built-in deck)\n"
         "  --firmware FILE      initial firmware image (1..262144 bytes)\n"
         "  --image-out FILE     every firmware image the reader stores is also written to FILE\n"
         "  --firmware-version TEXT  firmware version text (default FW 2.31 omrsim)\n"
         "  --seed N             seed of every generated value (default 1)\n"
         "  --auth-key HEX       key of the card-read challenge answer\n"
         "  --vendor-answer HEX8 print the vendor unlock answer for a challenge, exit\n"
         "  --verbose            log frames, commands and violations to stderr\n"
         "  --version            the versions of omrsim and of the markdev it ships with\n"
         "faults:\n"
         "  --corrupt-rate F     fraction 0..1 of sent frames with a wrong check byte\n"
         "  --corrupt-nth N      the Nth sent frame goes out damaged\n"
         "  --answer-t N         answer 'T' to the Nth received frame\n"
         "  --silent-after N     answer nothing after N received frames\n"
         "  --silent-first N     answer nothing to the first N received frames\n"
         "  --endless-data MODE  replies of 2+ data frames never end: 'stuck' (index\n"
         "                       stops one short of the count) or 'cycle' (count 255,\n"
         "                       index 1..254 over and over)\n"
         "  --card-error HEX     every card read reports this status\n"
         "  --chunk-answer N:C   answer the Nth firmware chunk with code C (O F N E)\n"
         "                       and abandon the write\n"
         "  --store-damage OFS   a written image is stored with the byte at OFS inverted\n"
         "  --drop-after N       drop the line after N sent frames, redial later\n"
         "  --redial-ms MS       delay before the line comes back (default 300)\n"
         "  --baud N             pace every byte at N baud (10 bits per byte)\n"
         "signals: USR1 unplugs USB, USR2 plugs it in again, HUP switches the reader off\n"
         "and on, INT and TERM end the simulator\n";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "--verbose") {
      o.verbose = true;
      continue;
    }
    if (name == "--help" || name == "-h") {
      o.help = true;
      continue;
    }
    if (name == "--version") {
      o.version = true;
      continue;
    }
    // Every name past this point takes a value. If none is left, a name starting with "--" gets
    // "needs a value" and anything else is an unknown argument: "--seed" as the last argument
    // gives "--seed needs a value".
    if (i + 1 >= args.size()) {
      error = name.rfind("--", 0) == 0 ? name + " needs a value" : "unknown argument " + name;
      return std::nullopt;
    }
    // The value is consumed whatever it looks like, so "--serial --verbose" makes "--verbose" the
    // serial path.
    const std::string& v = args[++i];
    bool ok = true;
    // The comma operator stores the value first and then sets ok. The deck and firmware paths may
    // be empty.
    if (name == "--serial") o.serial_path = v, ok = !v.empty();
    else if (name == "--usb") o.usb_socket = v, ok = !v.empty();
    else if (name == "--model") o.model = v, ok = !v.empty() && v.size() <= 200;
    else if (name == "--deck") o.deck_file = v;
    else if (name == "--firmware") o.firmware_file = v;
    else if (name == "--image-out") o.image_out = v, ok = !v.empty();
    else if (name == "--firmware-version") o.firmware_version = v, ok = !v.empty() && v.size() <= 100;
    else if (name == "--seed") ok = ParseUnsigned(v, 10, o.seed);
    else if (name == "--auth-key") ok = ParseUnsigned(v, 16, o.auth_key);
    else if (name == "--vendor-answer") {
      // The length test counts any "0x" prefix, so "0x123456" is accepted as 0x123456 while
      // "0x12345678" is rejected.
      uint32_t c = 0;
      ok = v.size() == 8 && ParseUnsigned(v, 16, c);
      o.vendor_answer_for = c;
    } else if (name == "--corrupt-rate") ok = ParseFraction(v, o.faults.corrupt_rate);
    else if (name == "--corrupt-nth") ok = ParseUnsigned(v, 10, o.faults.corrupt_nth);
    else if (name == "--answer-t") ok = ParseUnsigned(v, 10, o.faults.answer_t_nth);
    else if (name == "--silent-after") {
      // Parsed through a 64-bit temporary and then assigned to the fault field.
      uint64_t n = 0;
      ok = ParseUnsigned(v, 10, n);
      o.faults.silent_after = n;
    } else if (name == "--silent-first") ok = ParseUnsigned(v, 10, o.faults.silent_first);
    else if (name == "--endless-data") {
      // The mode is assigned before ok is checked, but any word other than the two modes fails the
      // option.
      ok = v == "stuck" || v == "cycle";
      o.faults.endless_data = v == "stuck" ? EndlessData::kStuck : EndlessData::kCycle;
    } else if (name == "--card-error") {
      // Hex that must fit in one byte: "E3" passes, while "100" fails as out of range.
      uint8_t status = 0;
      ok = ParseUnsigned(v, 16, status);
      o.card_error = status;
    } else if (name == "--chunk-answer") {
      // N:C, C one of the answer letters
      const auto colon = v.find(':');
      // Exactly one character must follow the colon, the count must be above zero and the letter
      // is case-sensitive. So "3:F" passes, while "0:F", "3:f" and "3:FO" fail.
      ok = colon != std::string::npos && colon + 2 == v.size() &&
           ParseUnsigned(v.substr(0, colon), 10, o.faults.chunk_answer_nth) && o.faults.chunk_answer_nth > 0 &&
           std::string_view("OFNE").find(v.back()) != std::string_view::npos;
      if (ok) o.faults.chunk_answer_code = static_cast<uint8_t>(v.back());
    } else if (name == "--store-damage") {
      uint32_t offset = 0;
      ok = ParseUnsigned(v, 10, offset);
      o.faults.store_damage = offset;
    } else if (name == "--drop-after") ok = ParseUnsigned(v, 10, o.faults.drop_after);
    else if (name == "--redial-ms") {
      // The 600000 ms cap keeps the value within int before the cast.
      uint32_t ms = 0;
      ok = ParseUnsigned(v, 10, ms) && ms <= 600000;
      o.redial_ms = static_cast<int>(ms);
    } else if (name == "--baud") ok = ParseUnsigned(v, 10, o.baud) && o.baud <= 10'000'000;
    else {
      error = "unknown option " + name;
      return std::nullopt;
    }
    if (!ok) {
      error = "bad value for " + name + ": '" + v + "'";
      return std::nullopt;
    }
  }
  // The copy is made after the loop, so --seed sets the fault seed wherever it appears.
  o.faults.seed = o.seed;
  // Without help, version or a vendor answer, at least one of --serial and --usb must be given.
  if (!o.help && !o.version && !o.vendor_answer_for && o.serial_path.empty() && o.usb_socket.empty()) {
    error = "give --serial PATH and/or --usb SOCKET";
    return std::nullopt;
  }
  return o;
}

}  // namespace omrsim
