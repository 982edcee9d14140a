/*
 * Makes, reads and writes the reader's firmware image as raw bytes, with no header or check added.
 */
#include "firmware_image.h"

#include <cstdio>
#include <fstream>

#include "reader_model.h"
#include "rng.h"

namespace omrsim {

Bytes DefaultFirmwareImage(uint64_t seed) {
  Rng rng(seed ^ 0xF1F1F1F1ULL);
  Bytes image(kDefaultFirmwareBytes);
  // Each byte is the top eight bits of one generator draw, so the same seed gives the same image.
  for (auto& b : image) b = static_cast<uint8_t>(rng.Next() >> 56);
  return image;
}

std::optional<Bytes> LoadFirmwareImage(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return std::nullopt;
  }
  // Reads one byte more than allowed so an oversized file shows as a size above the limit without
  // reading all of it.
  Bytes image(kMaxFirmwareBytes + 1);
  in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size()));
  image.resize(static_cast<std::size_t>(in.gcount()));
  if (image.empty()) {
    error = path + " is empty";
    return std::nullopt;
  }
  if (image.size() > kMaxFirmwareBytes) {
    error = path + " is larger than 262144 bytes";
    return std::nullopt;
  }
  return image;
}

bool SaveFirmwareImage(const std::string& path, const Bytes& image) {
  const std::string partial = path + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // On a failed write or flush, false is returned and the file at path is left as it was.
    if (!out.flush()) return false;
  }
  return std::rename(partial.c_str(), path.c_str()) == 0;
}

}  // namespace omrsim
