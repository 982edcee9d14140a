// markdev_lines: a host that runs each line of its standard input through
// markdev (OmrS, then OmrG) and prints the reply as one line, so that a test
// can act between two commands. The reply is cut at its first zero byte;
// bytes outside printable ASCII are shown as \xNN.
//   markdev_lines LIBMARKDEV
//   markdev_lines LIBMARKDEV --time N TEXT   runs TEXT N times (after 20 more
//                                           to warm up) and prints the mean
//                                           microseconds per call, or "failed"
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
  const bool timing = argc == 5 && std::strcmp(argv[2], "--time") == 0;
  if (argc != 2 && !timing) {
    std::fprintf(stderr, "usage: markdev_lines LIBMARKDEV [--time N TEXT]\n");
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW);
  if (!library) {
    std::fprintf(stderr, "markdev_lines: %s\n", dlerror());
    return 1;
  }
  using OmrS = void (*)(const char*);
  using OmrG = void (*)(char*);
  const auto omrS = reinterpret_cast<OmrS>(dlsym(library, "OmrS"));
  const auto omrG = reinterpret_cast<OmrG>(dlsym(library, "OmrG"));
  if (!omrS || !omrG) return 1;
  // Large enough for any reply window markdev hands back.
  std::vector<char> reply(70000);
  if (timing) {
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < 20; ++i) omrS(argv[4]);
    const auto start = std::chrono::steady_clock::now();
    bool ok = count > 0;
    for (int i = 0; i < count && ok; ++i) {
      omrS(argv[4]);
      omrG(reply.data());
      ok = std::strcmp(reply.data(), "OK") == 0 || std::strcmp(reply.data(), "U") == 0;
    }
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    if (ok) std::printf("%.1f\n", spent.count() / count);
    else std::printf("failed\n");
    return ok ? 0 : 1;
  }
  for (std::string line; std::getline(std::cin, line);) {
    omrS(line.c_str());
    std::fill(reply.begin(), reply.end(), 0);
    omrG(reply.data());
    std::string shown;
    for (const char* p = reply.data(); *p; ++p) {
      const unsigned char c = static_cast<unsigned char>(*p);
      if (c >= 0x20 && c < 0x7F && c != '\\') {
        shown += static_cast<char>(c);
      } else {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02X", c);
        shown += escape;
      }
    }
    std::printf("%s\n", shown.c_str());
    std::fflush(stdout);
  }
  return 0;
}
