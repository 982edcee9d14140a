/*
 * Drives a firmware write and a firmware backup over a CommandRunner as sequences of command
 * texts. The write sends two setup commands, then chunks framed by chunkText until the last chunk
 * or a status other than GO. The backup alternates a status command with a fixed-size read-back of
 * each block until OK.
 */
#include "firmware_transfer.h"

namespace e2e {
namespace {

constexpr size_t kBlockWindow = 104;  // "001", 100 spaces, "/"

std::string chunkText(bool last, const uint8_t* data, size_t n) {
  std::string text = last ? "WC 2" : "WC 1";
  // The count byte is the chunk length, plus one on the last chunk to cover its '/'; a final chunk
  // of 20 bytes is counted 21.
  text += static_cast<char>(last ? n + 1 : n);
  text.append(reinterpret_cast<const char*>(data), n);
  text += '/';
  return text;
}

}  // namespace

std::string writeFirmware(CommandRunner& session, const Bytes& image) {
  for (const char* step : {"PRO/", "WC S/"}) {
    const auto status = session.command(step);
    if (!status) return "no reply";
    if (status->substr(0, 2) != "OK") return *status;
  }
  size_t pos = 0;
  for (;;) {
    // When the image size is a multiple of kChunkSize the write ends with an empty final chunk:
    // 116 bytes go as 58, 58 and then a '2' chunk of zero bytes.
    const bool last = image.size() - pos < kChunkSize;
    const size_t n = last ? image.size() - pos : kChunkSize;
    const auto status = session.command(chunkText(last, image.data() + pos, n));
    if (!status) return "no reply";
    pos += n;
    if (last || status->substr(0, 2) != "GO") return *status;
  }
}

BackupResult backupFirmware(CommandRunner& session) {
  BackupResult result;
  auto status = session.command("RC 1/");
  const std::string window = readBackText(kBlockWindow);
  for (;;) {
    if (!status) {
      result.failure = "no reply";
      return result;
    }
    const std::string code = status->substr(0, 2);
    if ((code != "GO" && code != "OK") || status->size() < 3) {
      result.failure = *status;
      return result;
    }
    const size_t n = static_cast<uint8_t>((*status)[2]);
    const auto block = session.readBack(window, kBlockWindow);
    if (!block || n > block->size() || result.image.size() + n > kMaxBackupBytes) {
      result.failure = block ? "block too long" : "no reply";
      return result;
    }
    result.image.insert(result.image.end(), block->begin(), block->begin() + static_cast<long>(n));
    if (code == "OK") {
      result.ok = true;
      return result;
    }
    status = session.command("RC 2/");
  }
}

}  // namespace e2e
