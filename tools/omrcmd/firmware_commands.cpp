/*
 * Backs up the reader's firmware to a file, or writes an image file to it and optionally reads it
 * back to compare. MarkdevPort adapts markdev's OmrS/OmrG calls to the firmware::ReaderPort
 * interface that BackupImage and WriteImage drive, and draws a percentage line on a terminal's
 * standard error. Each path first checks that "R m/" answers "U", ends the progress line before
 * printing anything else, and reports failures as "omrcmd: ..." with exit status 1. A write checks
 * the image file and, when a trusted key is configured, its signature before anything is sent to
 * the reader.
 */
#include "firmware_commands.h"

#include <unistd.h>

#include <chrono>
#include <optional>
#include <cstdio>
#include <thread>
#include <vector>

#include "hex_dump.h"
#include "markdev.h"
#include "transfer.h"
#include "trusted_key.h"

namespace omrcmd {
namespace {

// Replies from Command are cut to 1023 characters. ReadBack windows use at least this many bytes.
constexpr size_t kReplyBuffer = 1024;

// markdev called directly; a progress line on standard error when it is a
// terminal.
class MarkdevPort : public firmware::ReaderPort {
 public:
  // Whether progress is shown is fixed once, at construction, by whether standard error is a
  // terminal.
  explicit MarkdevPort(const char* what) : what_(what), showProgress_(isatty(STDERR_FILENO) != 0) {}
  // Closes a progress line that is still open, for a port destroyed without an explicit
  // endProgressLine.
  ~MarkdevPort() override { endProgressLine(); }

  std::string Command(std::string_view text) override {
    // The text reaches OmrS with a terminator of its own, NUL bytes inside kept.
    std::vector<char> command(text.begin(), text.end());
    command.push_back('\0');
    OmrS(command.data());
    std::vector<char> reply(kReplyBuffer, '\0');
    OmrG(reply.data());
    // Forcing the last byte to NUL keeps reply.data() inside the buffer even if OmrG filled all
    // 1024 bytes.
    reply.back() = '\0';
    return reply.data();
  }
  firmware::Bytes ReadBack(std::string_view text, size_t length) override {
    const std::string command(text);
    OmrS(command.c_str());
    // Sized max(1024, length): a 104-byte window still gets 1024 bytes, and a 4096-byte window
    // gets 4096. Only the first length bytes are returned.
    std::vector<char> window(std::max(kReplyBuffer, length), '\0');
    OmrG(window.data());
    return firmware::Bytes(window.begin(), window.begin() + static_cast<long>(length));
  }
  void Wait(int milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
  void Progress(int percent) override {
    // Redraws only when the percentage changes. The leading "\r" overwrites the same terminal
    // line.
    if (!showProgress_ || percent == shown_) return;
    shown_ = percent;
    std::fprintf(stderr, "\r%s %3d%%", what_, percent);
    std::fflush(stderr);
  }
  void endProgressLine() {
    // shown_ at 0 or above means a line was drawn. Resetting it to -1 makes a second call, such as
    // the destructor's after an explicit one, print nothing.
    if (shown_ >= 0) std::fputc('\n', stderr);
    shown_ = -1;
  }

 private:
  const char* what_;
  bool showProgress_;
  // -1 means no progress line has been drawn.
  int shown_ = -1;
};

// Returns 1 so callers can return it directly as the exit status.
int fail(const std::string& message) {
  std::fprintf(stderr, "omrcmd: %s\n", message.c_str());
  return 1;
}

bool readerOnline(MarkdevPort& port, std::string& reply) {
  // Only "U" counts as online. Any other reply is handed back for the failure message.
  reply = port.Command("R m/");
  return reply == "U";
}

std::string backupFailure(const firmware::BackupResult& result) {
  switch (result.Result) {
    case firmware::BlockVerdict::LinkLost:
      return "backup failed: link lost (" + printable(result.Reply) + ")";
    case firmware::BlockVerdict::BadBlock:
      return "backup failed: the reader sent a block that does not fit (" + printable(result.Reply) +
             "); no file written";
    // Every other verdict is reported with the reader's printable reply.
    default:
      return "backup failed: the reader answered " + printable(result.Reply);
  }
}

// chunks is the total for the image, so a message reads, for example, "chunk 12 of 40".
std::string writeFailure(const firmware::WriteResult& result, size_t chunks) {
  using Outcome = firmware::WriteResult::Outcome;
  const std::string reply = printable(result.Reply);
  switch (result.Result) {
    case Outcome::ProgrammingRefused:
      return "the reader did not enter programming mode (" + reply + ")";
    case Outcome::OpenRefused:
      return "the reader did not open firmware writing (" + reply + ")";
    case Outcome::LinkLost:
      return "link lost at chunk " + std::to_string(result.ChunksSent) + " of " + std::to_string(chunks) + " (" +
             reply + ")";
    default:
      return "the reader did not accept the image: chunk " + std::to_string(result.ChunksSent) + " of " +
             std::to_string(chunks) + " answered '" + reply + "'";
  }
}

std::string imageFileProblem(firmware::ImageFileStatus status, const std::string& path) {
  switch (status) {
    case firmware::ImageFileStatus::Empty:
      return path + " is empty";
    case firmware::ImageFileStatus::TooLarge:
      return path + " is larger than 262144 bytes";
    // Any status other than Empty and TooLarge is reported as unreadable.
    default:
      return "cannot read " + path;
  }
}

int backup(const std::string& path) {
  MarkdevPort port("backup");
  std::string reply;
  if (!readerOnline(port, reply)) return fail("no reader online (" + printable(reply) + ")");
  const firmware::BackupResult result = firmware::BackupImage(port);
  port.endProgressLine();
  // The file is written only after a Done verdict, so a failed backup leaves no file at path.
  if (result.Result != firmware::BlockVerdict::Done) return fail(backupFailure(result));
  std::string error;
  if (!firmware::WriteFileWhole(path, result.Image, error)) return fail(error);
  std::printf("backup: %zu bytes written to %s\n", result.Image.size(), path.c_str());
  return 0;
}

// The offset of the first byte where the two images differ, or -1.
long firstDifference(const firmware::Bytes& a, const firmware::Bytes& b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i)
    if (a[i] != b[i]) return static_cast<long>(i);
  return a.size() == b.size() ? -1 : static_cast<long>(common);
}

// With a trusted key configured, the image must carry its signature beside
// it; the reason when it may not be written.
std::optional<std::string> signatureProblem(const firmware::Bytes& image, const std::string& path) {
  const firmware::TrustedKey key = firmware::TrustedKeyFromEnvironment();
  switch (key.Status) {
    // No key configured means no signature is required.
    case firmware::TrustedKey::State::None:
      return std::nullopt;
    case firmware::TrustedKey::State::Broken:
      return "update key " + key.Problem;
    case firmware::TrustedKey::State::Trusted:
      break;
  }
  const firmware::SignatureCheck check = firmware::CheckFileBeside(key.Key, image, path);
  if (check.Verdict == firmware::SignatureVerdict::Valid) return std::nullopt;
  return path + ": " + firmware::DescribeSignatureCheck(check);
}

int write(const std::string& path, bool verify) {
  const firmware::ImageFile file = firmware::ReadImageFile(path);
  // The file and signature checks come before the reader is contacted, which is why these messages
  // say "nothing sent".
  if (file.Status != firmware::ImageFileStatus::Ok)
    return fail(imageFileProblem(file.Status, path) + "; nothing sent");
  if (const auto problem = signatureProblem(file.Image, path)) return fail(*problem + "; nothing sent");
  MarkdevPort port("write");
  std::string reply;
  if (!readerOnline(port, reply)) return fail("no reader online (" + printable(reply) + ")");
  const firmware::WriteResult written = firmware::WriteImage(port, file.Image);
  port.endProgressLine();
  if (written.Result != firmware::WriteResult::Outcome::Written)
    return fail(writeFailure(written, firmware::ChunkCount(file.Image.size())));
  std::printf("write: %zu bytes written\n", file.Image.size());
  if (!verify) return 0;

  // A separate port labels its progress "verify" and draws it on a fresh line.
  MarkdevPort check("verify");
  // Reads back only as many bytes as the image holds, not the whole firmware area.
  const firmware::BackupResult result = firmware::BackupImage(check, file.Image.size());
  check.endProgressLine();
  if (result.Result != firmware::BlockVerdict::Done) return fail("verify: " + backupFailure(result));
  // A read-back shorter than the image also yields an offset: the length of the shorter one.
  const long offset = firstDifference(file.Image, result.Image);
  if (offset >= 0)
    return fail("verify: the reader's image differs from " + path + " at offset " + std::to_string(offset) +
                " (read back " + std::to_string(result.Image.size()) + " bytes of " +
                std::to_string(file.Image.size()) + ")");
  std::printf("verify: identical\n");
  return 0;
}

}  // namespace

int runFirmware(const FirmwareRequest& request) {
  // Backup ignores request.verify.
  return request.kind == FirmwareRequest::Kind::Backup ? backup(request.file) : write(request.file, request.verify);
}

}  // namespace omrcmd
