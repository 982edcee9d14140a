#include "commands/bounded_file.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace markdev {

BoundedFile readBoundedFile(const std::string& path, size_t limit) {
  BoundedFile result;
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (path.empty() || !std::filesystem::exists(status)) return result;

  result.status = BoundedFile::Status::Unreadable;
  if (!std::filesystem::is_regular_file(status)) return result;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return result;

  // Read in pieces up to one byte past the limit, which tells an over-long
  // file from one that fits: a small file costs a small buffer, not the limit.
  char piece[4096];
  size_t n = 0;
  while (result.bytes.size() <= limit &&
         (n = std::fread(piece, 1, std::min(sizeof piece, limit + 1 - result.bytes.size()), file.get())) > 0)
    result.bytes.append(piece, n);
  if (std::ferror(file.get())) {
    result.bytes.clear();
    return result;
  }
  result.overLimit = result.bytes.size() > limit;
  if (result.overLimit) result.bytes.resize(limit);
  result.status = BoundedFile::Status::Read;
  return result;
}

}  // namespace markdev
