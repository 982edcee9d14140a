// One command text through markdev (OmrS, then OmrG) and what came back.
#pragma once

#include <string>
#include <vector>

namespace omrcmd {

struct Reply {
  std::string status;                // the status text (up to its NUL)
  std::vector<unsigned char> window; // the returned bytes of a read-back text
  bool gotWindow = false;            // the read-back text was answered with its window

  // "OK" or "U", or a read-back window: what scripts count as success.
  bool succeeded() const { return gotWindow || status.starts_with("OK") || status == "U"; }
};

bool isReadBack(const std::string& text);

// How many data bytes a firmware chunk text ("WC", a space, the mark, the
// length byte L, then L data bytes) lacks; 0 for any other text, and for a
// chunk whose length byte the library refuses anyway (0 or above 58).
size_t missingChunkBytes(const std::string& text);

// Sends text (which may hold NUL bytes after a "WC" prefix) and collects the reply.
Reply exchange(const std::string& text);

}  // namespace omrcmd
