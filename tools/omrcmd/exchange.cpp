#include "exchange.h"

#include <algorithm>
#include <string_view>

#include "markdev.h"

namespace omrcmd {
namespace {

constexpr size_t kMinReplyBuffer = 1024;
constexpr size_t kAllWindow = 8192;
constexpr size_t kChunkTextSize = 64;  // "WC ", mark, length byte, 58 data bytes, "/"
constexpr size_t kChunkHeaderSize = 5;
constexpr size_t kMaxChunkData = 58;

}  // namespace

bool isReadBack(const std::string& text) {
  return !text.empty() && (text[0] == 'r' || (text[0] >= '0' && text[0] <= '9'));
}

size_t missingChunkBytes(const std::string& text) {
  // "WC S..." is a command of its own, not a chunk.
  if (!text.starts_with("WC") || text.starts_with("WC S") || text.size() < kChunkHeaderSize) return 0;
  const size_t length = static_cast<unsigned char>(text[4]);
  if (length == 0 || length > kMaxChunkData) return 0;
  const size_t given = text.size() - kChunkHeaderSize;
  return given < length ? length - given : 0;
}

Reply exchange(const std::string& text) {
  // The text must reach OmrS with its own terminator even if it holds NUL bytes.
  // A binary chunk ("WC") is read by position up to its length byte: hand
  // over at least a whole chunk's worth of bytes, zero-padded.
  std::vector<char> command(text.begin(), text.end());
  command.resize(std::max<size_t>(command.size() + 1, kChunkTextSize), '\0');
  const std::string upToNul(command.data());
  size_t window = 0;
  if (isReadBack(upToNul)) window = upToNul.find("ALL") != std::string::npos ? kAllWindow : upToNul.size();
  const size_t size = std::max(kMinReplyBuffer, window + 1);

  OmrS(command.data());
  // OmrG writes either a status text and its NUL or the window over the
  // buffer's start. Two buffers filled differently tell which: a window
  // longer than a status leaves no byte of the fill in place.
  std::vector<char> reply(size, '\0');
  std::vector<char> probe(size, '\xFF');
  OmrG(reply.data());
  OmrG(probe.data());

  Reply out;
  out.status = reply.data();
  out.gotWindow = window > 3 ? std::equal(reply.begin(), reply.begin() + static_cast<long>(window), probe.begin())
                             : window > 0 && out.status != "08" && out.status != "06";
  if (out.gotWindow) out.window.assign(reply.begin(), reply.begin() + static_cast<long>(window));
  return out;
}

}  // namespace omrcmd
