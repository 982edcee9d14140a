#include "commands/bounded_file.h"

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

  // One byte more than the limit tells an over-long file from one that fits.
  result.bytes.resize(limit + 1);
  const size_t n = std::fread(result.bytes.data(), 1, result.bytes.size(), file.get());
  if (std::ferror(file.get())) {
    result.bytes.clear();
    return result;
  }
  result.overLimit = n > limit;
  result.bytes.resize(n > limit ? limit : n);
  result.status = BoundedFile::Status::Read;
  return result;
}

}  // namespace markdev
