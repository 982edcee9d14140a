// Timing of paced firmware writes: every command's time as the host saw it,
// and what a few writes add up to (percentiles, a histogram of chunk times).
// Shared by the Linux bench and the one that runs under Wine.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "markdev_session.h"

namespace e2e {

// Passes every call on to an inner runner and keeps how long each
// firmware chunk ("WC 1", "WC 2") took, in milliseconds.
class ChunkTimingRunner : public CommandRunner {
 public:
  explicit ChunkTimingRunner(CommandRunner& inner) : inner_(inner) {}
  std::optional<std::string> command(std::string_view text) override;
  std::optional<Bytes> readBack(std::string_view text, size_t window) override {
    return inner_.readBack(text, window);
  }
  const std::vector<double>& chunkMs() const { return chunkMs_; }

 private:
  CommandRunner& inner_;
  std::vector<double> chunkMs_;
};

// The value below which a fraction q (0..1) of values lie, by the nearest
// rank; 0 for no values.
double percentile(std::vector<double> values, double q);

// Counts of chunk times in fixed milliseconds ranges: "lo_hi" (hi empty for
// the last, open range) and how many fell there.
struct HistogramBin {
  std::string range;
  size_t count = 0;
};
std::vector<HistogramBin> chunkHistogram(const std::vector<double>& chunkMs);

// The line time of one full 58-byte chunk and its answer at 115200 baud.
double chunkLineMs();

// Prints prefix_ratio_p50/_max over the writes' ratios, then the chunks'
// p50, p99, max and histogram, as "name: value" lines.
void printWriteFigures(const std::string& prefix, const std::vector<double>& ratios,
                       const std::vector<double>& chunkMs);

}  // namespace e2e
