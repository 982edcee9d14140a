// Soak of the device library through its C interface: many probes and card
// reads against whatever reader the environment points it at, with the
// process's resident memory and open descriptors measured after a warm-up
// and at the end.
//   markdev_soak PROBES CARD_READS FORMAT_FILE
// Prints name: value lines; exits 1 when a command failed (named on standard error).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "markdev.h"
#include "process_usage.h"

namespace {

// A failed command is named on standard error.
bool expect(const char* command, bool good, const std::string& reply) {
  if (!good) std::fprintf(stderr, "%s -> %s\n", command, reply.c_str());
  return good;
}

bool probe() {
  const std::string reply = gyqe("R m/");
  return expect("R m/", reply == "U", reply);
}

// A card read succeeds, or reports a reader status (no card left: 16).
bool cardRead() {
  const std::string reply = gyqe("R/");
  return expect("R/", reply == "OK" || (reply.size() == 2 && reply != "08"), reply);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: markdev_soak PROBES CARD_READS FORMAT_FILE\n");
    return 2;
  }
  const long probes = std::atol(argv[1]);
  const long reads = std::atol(argv[2]);
  const std::string format = std::string("S ") + argv[3] + "/";

  // Warm-up: the connection, the per-thread reply, the allocator's pools.
  long failures = 0;
  for (int i = 0; i < 200; ++i) failures += !probe();
  if (std::strcmp(gyqe(format.c_str()), "0K") != 0) ++failures;
  for (int i = 0; i < 20; ++i) failures += !cardRead();
  const long rssBefore = soak::residentKb();
  const int fdBefore = soak::openDescriptors();

  for (long i = 0; i < probes; ++i) failures += !probe();
  for (long i = 0; i < reads; ++i) failures += !cardRead();

  const long rssAfter = soak::residentKb();
  const int fdAfter = soak::openDescriptors();
  std::printf("soak_probes: %ld\nsoak_card_reads: %ld\nsoak_failures: %ld\n", probes, reads, failures);
  std::printf("soak_rss_before_kb: %ld\nsoak_rss_after_kb: %ld\n", rssBefore, rssAfter);
  std::printf("soak_fd_before: %d\nsoak_fd_after: %d\n", fdBefore, fdAfter);
  return failures == 0 ? 0 : 1;
}
