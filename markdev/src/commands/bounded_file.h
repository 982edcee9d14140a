// Reads a file named in a command text, never more than a set number of bytes.
#pragma once

#include <cstddef>
#include <string>

namespace markdev {

struct BoundedFile {
  enum class Status { Missing, Unreadable, Read };
  Status status = Status::Missing;
  std::string bytes;      // at most limit bytes
  bool overLimit = false; // the file holds more than limit bytes
};

// Only regular files are read: a directory, a device or a pipe counts as
// unreadable (a pipe could block, a device never end).
BoundedFile readBoundedFile(const std::string& path, size_t limit);

}  // namespace markdev
