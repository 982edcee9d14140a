// Firmware images for transfer tests: seeded bytes, zeros and '/' included.
#pragma once

#include <cstdint>
#include <fstream>
#include <random>
#include <string>

#include "markdev_session.h"

namespace e2e {

// Each byte is the low 8 bits of one mt19937 draw, so a seed always gives the same image; above 2
// bytes, the first is forced to 0 and the second to '/'.
inline Bytes testImage(size_t size, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes image(size);
  for (uint8_t& b : image) b = static_cast<uint8_t>(gen());
  if (size > 2) {
    image[0] = 0;
    image[1] = '/';
  }
  return image;
}

inline void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace e2e
