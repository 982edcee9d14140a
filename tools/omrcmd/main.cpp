// omrcmd: sends command texts to the reader through markdev and prints what
// comes back, one text after the other.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "firmware_commands.h"
#include "hex_dump.h"
#include "markdev.h"
#include "text_escapes.h"

namespace {

constexpr size_t kMinReplyBuffer = 1024;
constexpr size_t kAllWindow = 8192;
constexpr size_t kChunkTextSize = 64;  // "WC ", mark, length byte, 58 data bytes, "/"

void usage(FILE* out) {
  std::fputs(
      "usage: omrcmd [-e] TEXT...\n"
      "       omrcmd --backup FILE\n"
      "       omrcmd --write FILE [--verify]\n"
      "Sends each TEXT to the reader through markdev (OmrS, then OmrG) and prints\n"
      "the reply: the status text on one line, or for a read-back text (one that\n"
      "starts with 'r' or a digit) a hex dump of the returned window.\n"
      "\n"
      "  -e        expand escapes in the texts that follow: \\xNN (a byte), \\\\ (a backslash);\n"
      "            needed for binary firmware chunks (\"WC 1\\x3a...\")\n"
      "  -h, --help  this text\n"
      "\n"
      "Firmware (USB readers):\n"
      "  --backup FILE  save the reader's firmware image to FILE (written whole or not at all)\n"
      "  --write FILE   write the image in FILE (1 to 262144 bytes) into the reader\n"
      "  --verify       after --write, back the image up again and compare it byte for byte\n"
      "  A progress line is shown on a terminal. Exit status 0 done, 1 refused or failed\n"
      "  (a difference found by --verify names its first offset), 2 bad command line.\n"
      "\n"
      "Status texts: OK success, 08 no reader or no answer, 00 read failed,\n"
      "U reader online, 0K file accepted, 01 file missing, 06 text rejected,\n"
      "GO/NO firmware transfer, two hex digits: the reader's status byte.\n"
      "\n"
      "Where the reader is looked for: USB through the CH375 interface library\n"
      "(MARKDEV_CH375_LIBRARY), then serial ports MARKDEV_COM1 and MARKDEV_COM2\n"
      "(default /dev/ttyS0, /dev/ttyS1).\n"
      "\n"
      "examples:\n"
      "  omrcmd 'R m/' 'v/' 'r A 001                                                                                                    /'\n"
      "  omrcmd 'R gcv/' '001                                                                                                    /'\n",
      out);
}

bool isReadBack(std::string_view text) {
  return !text.empty() && (text[0] == 'r' || (text[0] >= '0' && text[0] <= '9'));
}

// "--backup FILE" or "--write FILE [--verify]"; nothing when the words are
// not a firmware request, and a message when they are a wrong one.
std::optional<omrcmd::FirmwareRequest> firmwareRequest(const std::vector<std::string_view>& args,
                                                       std::string& error) {
  if (args.empty() || (args[0] != "--backup" && args[0] != "--write")) return std::nullopt;
  omrcmd::FirmwareRequest request;
  request.kind = args[0] == "--backup" ? omrcmd::FirmwareRequest::Kind::Backup : omrcmd::FirmwareRequest::Kind::Write;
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    usage(stderr);
    return 2;
  }
  std::string requestError;
  const auto request = firmwareRequest(std::vector<std::string_view>(argv + 1, argv + argc), requestError);
  if (!requestError.empty()) {
    std::fprintf(stderr, "omrcmd: %s\n", requestError.c_str());
    return 2;
  }
  if (request) return omrcmd::runFirmware(*request);
  bool escapes = false;
  std::vector<std::string> texts;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "-h" || arg == "--help") {
      usage(stdout);
      return 0;
    }
    if (arg == "-e") {
      escapes = true;
      continue;
    }
    if (!escapes) {
      texts.emplace_back(arg);
      continue;
    }
    std::string expanded;
    if (!omrcmd::expandEscapes(arg, expanded)) {
      std::fprintf(stderr, "omrcmd: bad escape in '%s'\n", argv[i]);
      return 2;
    }
    texts.push_back(std::move(expanded));
  }

  for (const std::string& text : texts) {
    // The text must reach OmrS with its own terminator even if it holds NUL bytes.
    // A binary chunk ("WC") is read by position up to its length byte: hand
    // over at least a whole chunk's worth of bytes, zero-padded.
    std::vector<char> command(text.begin(), text.end());
    command.resize(std::max<size_t>(command.size() + 1, kChunkTextSize), '\0');
    const std::string_view upToNul(command.data());
    size_t window = 0;
    if (isReadBack(upToNul)) window = upToNul.find("ALL") != std::string_view::npos ? kAllWindow : upToNul.size();
    const size_t size = std::max(kMinReplyBuffer, window + 1);

    OmrS(command.data());
    // OmrG writes either a status text and its NUL or the window over the
    // buffer's start. Two buffers filled differently tell which: a window
    // longer than a status leaves no byte of the fill in place.
    std::vector<char> reply(size, '\0');
    std::vector<char> probe(size, '\xFF');
    OmrG(reply.data());
    OmrG(probe.data());

    const std::string_view status(reply.data());
    const bool gotWindow = window > 3 ? std::equal(reply.begin(), reply.begin() + static_cast<long>(window), probe.begin())
                                      : window > 0 && status != "08" && status != "06";
    if (gotWindow) {
      omrcmd::printHexDump(stdout, reinterpret_cast<const unsigned char*>(reply.data()), window);
    } else {
      std::printf("%s\n", omrcmd::printable(status).c_str());
    }
  }
  return 0;
}
