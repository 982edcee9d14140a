// Runs a fuzz entry point without libFuzzer: over every file in the folders
// or files named on the command line, then over seeded random inputs.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void runFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  size_t files = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg(argv[i]);
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg)) {
        runFile(entry.path());
        ++files;
      }
    } else {
      runFile(arg);
      ++files;
    }
  }
  // Random inputs, biased towards the bytes the formats care about.
  std::mt19937 rng(20261212);
  const uint8_t interesting[] = {0x1B, 0x00, 0x01, 0x02, 'C', 'D', 'S', 58, 59, 0xFF, '/', ' ', '0', '9', 'R', 'W', '\n', '"'};
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> input(rng() % 300);
    for (auto& b : input) b = rng() % 2 ? interesting[rng() % sizeof interesting] : static_cast<uint8_t>(rng());
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::printf("ran %zu corpus files and 3000 random inputs\n", files);
  return 0;
}
