// Runs a fuzz entry point without libFuzzer. With no arguments: one input,
// read from standard input (to replay a crash file in a gcc build). With
// arguments: every file in the folders or files named, then seeded random
// inputs.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void runStream(std::istream& in) {
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

void runFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  runStream(in);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) {
    runStream(std::cin);
    return 0;
  }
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
