// markdev_lines: a host that runs each line of its standard input through
// markdev (OmrS, then OmrG) and prints the reply as one line, so that a test
// can act between two commands. The reply is cut at its first zero byte;
// bytes outside printable ASCII are shown as \xNN.
//   markdev_lines LIBMARKDEV
#include <dlfcn.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: markdev_lines LIBMARKDEV\n");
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
