// omrsim: a virtual optical mark reader on a pseudo-terminal and/or the
// simulated USB interface's socket.
#include <cstdio>
#include <string>
#include <vector>

#include "auth.h"
#include "options.h"
#include "simulator.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = omrsim::ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "omrsim: %s\n%s", error.c_str(), omrsim::UsageText());
    return 2;
  }
  if (options->help) {
    std::fputs(omrsim::UsageText(), stdout);
    return 0;
  }
  if (options->version) {
    // omrsim speaks the link of the markdev built and shipped with it.
    std::printf("omrsim %s\nmarkdev %s\n", OMR_VERSION, OMR_VERSION);
    return 0;
  }
  if (options->vendor_answer_for) {
    std::printf("%08X\n", omrsim::VendorAnswer(*options->vendor_answer_for));
    return 0;
  }
  omrsim::Simulator simulator(*options);
  if (!simulator.Start(error)) {
    std::fprintf(stderr, "omrsim: %s\n", error.c_str());
    return 1;
  }
  return simulator.Run();
}
