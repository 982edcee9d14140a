// omrcmd: sends command texts to the reader through markdev and prints what
// comes back, one text after the other.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange.h"
#include "firmware_commands.h"
#include "hex_dump.h"
#include "identity.h"
#include "library_version.h"
#include "text_escapes.h"

namespace {

// kExitUsage is returned only before anything is sent to the reader. A firmware run also exits 0
// or 1, as runFirmware returns.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // some text did not get "OK" or "U"
constexpr int kExitUsage = 2;

// Help goes to stdout for -h/--help with exit 0, and to stderr when there are no arguments, with
// exit 2.
void usage(FILE* out) {
  std::fputs(
      "usage: omrcmd [--trace] [--identity] [-e] TEXT...\n"
      "       omrcmd [--trace] --backup FILE\n"
      "       omrcmd [--trace] --write FILE [--verify]\n"
      "       omrcmd --version\n"
      "Sends each TEXT to the reader through markdev (OmrS, then OmrG) and prints\n"
      "the reply: the status text on one line, or for a read-back text (one that\n"
      "starts with 'r' or a digit) a hex dump of the returned window.\n"
      "\n"
      "  -e          expand escapes in the texts that follow: \\xNN (a byte), \\\\ (a backslash);\n"
      "              needed for binary firmware chunks (\"WC 1\\x3a...\")\n"
      "  --identity  print the reader's model, serial number, firmware version and OEM text\n"
      "  --trace     log the frames on the wire to standard error (as MARKDEV_DEBUG=2)\n"
      "  --version   the versions of omrcmd and of the markdev library it runs with\n"
      "  -h, --help  this text\n"
      "\n"
      "Firmware (USB readers):\n"
      "  --backup FILE  save the reader's firmware image to FILE (written whole or not at all)\n"
      "  --write FILE   write the image in FILE (1 to 262144 bytes) into the reader\n"
      "  --verify       after --write, back the image up again and compare it byte for byte\n"
      "  With a trusted key (MARKBENCH_UPDATE_PUBKEY, a minisign key line \"RW...\", or\n"
      "  the file /etc/markbench/update-key.pub), --write takes only an image whose\n"
      "  minisign signature FILE.minisig beside it is valid; a key that cannot be read\n"
      "  refuses every image.\n"
      "  A progress line is shown on a terminal. Exit status 0 done, 1 refused or failed\n"
      "  (a difference found by --verify names its first offset), 2 bad command line.\n"
      "\n"
      "Exit status: 0 when every text got \"OK\" or \"U\" (a read-back text: its window)\n"
      "and --identity read every field, 1 otherwise, 2 for a usage error.\n"
      "\n"
      "Status texts: OK success, 08 no reader or no answer, 00 read failed,\n"
      "U reader online, 0K file accepted, 01 file missing, 06 text rejected,\n"
      "GO/NO firmware transfer, two hex digits: the reader's status byte.\n"
      "\n"
      "Where the reader is looked for: USB through the CH375 interface library\n"
      "(MARKDEV_CH375_LIBRARY), then serial ports MARKDEV_COM1 and MARKDEV_COM2\n"
      "(default /dev/ttyS0, /dev/ttyS1). MARKDEV_DEBUG=1..3 traces every run,\n"
      "to MARKDEV_DEBUG_FILE when set.\n"
      "\n"
      "examples:\n"
      "  omrcmd --identity\n"
      "  omrcmd 'R m/' 'v/' 'r A 001                                                                                                    /'\n"
      "  omrcmd 'R gcv/' '001                                                                                                    /'\n",
      out);
}

// "--backup FILE" or "--write FILE [--verify]"; nothing when the words are
// not a firmware request, and a message when they are a wrong one.
std::optional<omrcmd::FirmwareRequest> firmwareRequest(const std::vector<std::string_view>& args,
                                                       std::string& error) {
  // A firmware request is recognised only as the first word after an optional --trace. A --backup
  // or --write later on the line falls through to the text loop and is sent as a text.
  if (args.empty() || (args[0] != "--backup" && args[0] != "--write")) return std::nullopt;
  omrcmd::FirmwareRequest request;
  request.kind = args[0] == "--backup" ? omrcmd::FirmwareRequest::Kind::Backup : omrcmd::FirmwareRequest::Kind::Write;
  // --verify counts only as the third word. "--write f --verify" passes, while "--backup f
  // --verify", "--write f x", "--write" alone and an empty file name all set error and return
  // nothing.
  const bool verify = args.size() == 3 && args[2] == "--verify";
  if (args.size() < 2 || args[1].empty() || (args.size() > 2 && !verify) ||
      (verify && request.kind == omrcmd::FirmwareRequest::Kind::Backup)) {
    error = std::string(args[0]) + " takes a file" + (args[0] == "--write" ? " and optionally --verify" : "");
    return std::nullopt;
  }
  request.file = args[1];
  request.verify = verify;
  return request;
}

// markdev reads its trace setting at its first call.
void traceThisRun() {
#if defined(_WIN32)
  // Both branches replace any MARKDEV_DEBUG already in the environment, so --trace wins over a
  // value set outside.
  _putenv_s("MARKDEV_DEBUG", "2");
#else
  setenv("MARKDEV_DEBUG", "2", 1);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    usage(stderr);
    return kExitUsage;
  }
  // --trace may come first on any command line.
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--trace") {
    // This runs before any markdev call, including runFirmware's, so the library finds the setting
    // when it first reads it.
    traceThisRun();
    args.erase(args.begin());
  }
  std::string requestError;
  const auto request = firmwareRequest(args, requestError);
  // nullopt alone cannot tell a wrong firmware request from a line that is not one, so the error
  // text is checked first. A wrong request exits 2 before the reader is touched.
  if (!requestError.empty()) {
    std::fprintf(stderr, "omrcmd: %s\n", requestError.c_str());
    return kExitUsage;
  }
  // A firmware line holds nothing else, so runFirmware's status is the program's exit status.
  if (request) return omrcmd::runFirmware(*request);
  bool escapes = false;
  bool identity = false;
  std::vector<std::string> texts;
  // The loop walks argv from the start rather than args, so a leading --trace is met again and
  // just set once more.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    // -h and --version return as soon as they are met, so nothing on the line is sent to the
    // reader, whatever precedes them.
    if (arg == "-h" || arg == "--help") {
      usage(stdout);
      return kExitOk;
    }
    if (arg == "--version") {
      std::printf("omrcmd %s\nlibmarkdev %s\n", OMR_VERSION, omrcmd::loadedLibraryVersion().c_str());
      return kExitOk;
    }
    if (arg == "--trace") {
      traceThisRun();
      continue;
    }
    if (arg == "--identity") {
      identity = true;
      continue;
    }
    // -e is a switch, not a prefix: it applies to every text after it and none before. With
    // abc\x41 -e abc\x41, the first text goes out as typed and the second as abcA.
    if (arg == "-e") {
      escapes = true;
      continue;
    }
    if (!escapes) {
      texts.emplace_back(arg);
      continue;
    }
    std::string expanded;
    // A bad escape exits 2 before any text or --identity query is sent.
    if (!omrcmd::expandEscapes(arg, expanded)) {
      std::fprintf(stderr, "omrcmd: bad escape in '%s'\n", argv[i]);
      return kExitUsage;
    }
    texts.push_back(std::move(expanded));
  }

  // The library reads a chunk's data by its length byte: a short text would
  // go out padded with bytes nobody wrote, and be reported as written.
  for (const std::string& text : texts) {
    // Every text is checked before the first exchange, so one short chunk stops the run with
    // nothing sent.
    if (const size_t missing = omrcmd::missingChunkBytes(text); missing > 0) {
      std::fprintf(stderr, "omrcmd: chunk text '%s' lacks %zu of the data bytes its length byte announces\n",
                   omrcmd::printable(text).c_str(), missing);
      return kExitUsage;
    }
  }

  bool allSucceeded = true;
  // --identity runs before the texts wherever it stands on the line. Its failure makes the exit
  // status 1, but the texts are still sent.
  if (identity) allSucceeded = omrcmd::printIdentity(stdout);
  for (const std::string& text : texts) {
    const omrcmd::Reply reply = omrcmd::exchange(text);
    // A reply that returned a window is dumped in hex. Otherwise only its status text is printed,
    // with unprintable bytes shown as \xNN.
    if (reply.gotWindow) {
      omrcmd::printHexDump(stdout, reply.window.data(), reply.window.size());
    } else {
      std::printf("%s\n", omrcmd::printable(reply.status).c_str());
    }
    // Once one reply has failed, succeeded() is no longer asked, but every text is still
    // exchanged.
    allSucceeded = allSucceeded && reply.succeeded();
  }
  return allSucceeded ? kExitOk : kExitFailed;
}
