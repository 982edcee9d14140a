/*
 * ChunkTimingRunner wraps another runner and records the wall time of each firmware chunk command.
 * percentile and chunkHistogram reduce those times and the per-write ratios, and printWriteFigures
 * prints them as prefixed "name: value" lines next to chunkLineMs, the line time of one full
 * chunk.
 */
#include "write_timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "serial_line_time.h"

namespace e2e {
namespace {

// Range edges in ms: a chunk on the wire takes 6.4 ms; a stall shows up
// from 10 ms on.
constexpr double kEdgesMs[] = {6, 7, 8, 10, 20, 50};

}  // namespace

std::optional<std::string> ChunkTimingRunner::command(std::string_view text) {
  // Only commands beginning "WC 1" or "WC 2" are timed. The reply passes through unchanged, and
  // the time is recorded even when the reply is nullopt.
  const bool chunk = text.starts_with("WC 1") || text.starts_with("WC 2");
  const auto start = std::chrono::steady_clock::now();
  auto reply = inner_.command(text);
  if (chunk)
    chunkMs_.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  return reply;
}

double percentile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Nearest rank, worked for 5 values: q=0.5 gives ceil(2.5)=3, so index 2, the median. q=1.0
  // gives index 4, the maximum. q=0 gives rank 0, clamped to index 0.
  const double rank = std::ceil(q * static_cast<double>(values.size()));
  const size_t index = rank < 1 ? 0 : static_cast<size_t>(rank) - 1;
  return values[std::min(index, values.size() - 1)];
}

std::vector<HistogramBin> chunkHistogram(const std::vector<double>& chunkMs) {
  std::vector<HistogramBin> bins;
  const size_t edges = std::size(kEdgesMs);
  // Six edges make seven bins: 0_6, 6_7, 7_8, 8_10, 10_20, 20_50 and the open 50_. Each bin
  // includes its lower edge and excludes its upper one, so every non-negative time lands in
  // exactly one bin.
  for (size_t i = 0; i <= edges; ++i) {
    const double lo = i == 0 ? 0 : kEdgesMs[i - 1];
    const double hi = i == edges ? INFINITY : kEdgesMs[i];
    HistogramBin bin;
    bin.range = std::to_string(static_cast<int>(lo)) + "_" + (i == edges ? "" : std::to_string(static_cast<int>(hi)));
    bin.count = static_cast<size_t>(
        std::count_if(chunkMs.begin(), chunkMs.end(), [lo, hi](double ms) { return ms >= lo && ms < hi; }));
    bins.push_back(bin);
  }
  return bins;
}

double chunkLineMs() {
  constexpr double kPreamble = 3, kOverhead = 6, kAnswer = 7;
  // For a 58-byte chunk this is 74 bytes of 10 bits at 115200 baud, about 6.42 ms.
  return (kPreamble + kOverhead + kChunkSize + kAnswer) * kSerialBitsPerByte / kSerialBaud * 1000;
}

void printWriteFigures(const std::string& prefix, const std::vector<double>& ratios,
                       const std::vector<double>& chunkMs) {
  const auto print = [&prefix](const std::string& name, double value) {
    std::printf("%s_%s: %.3f\n", prefix.c_str(), name.c_str(), value);
  };
  print("ratio_p50", percentile(ratios, 0.5));
  print("ratio_max", percentile(ratios, 1.0));
  std::printf("%s_runs: %zu\n", prefix.c_str(), ratios.size());
  print("chunk_line_ms", chunkLineMs());
  print("chunk_ms_p50", percentile(chunkMs, 0.5));
  print("chunk_ms_p99", percentile(chunkMs, 0.99));
  print("chunk_ms_max", percentile(chunkMs, 1.0));
  for (const HistogramBin& bin : chunkHistogram(chunkMs))
    std::printf("%s_chunk_ms_hist_%s: %zu\n", prefix.c_str(), bin.range.c_str(), bin.count);
  std::fflush(stdout);
}

}  // namespace e2e
