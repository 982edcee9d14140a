// Compiling the host's default card format (31 quoted statements, CR LF line
// ends), as every reading run does before its first card. Goal: under 20 us.
#include <benchmark/benchmark.h>

#include "format/card_format.h"
#include "format_default_text.h"

namespace {

void BM_CompileDefaultCardFormat(benchmark::State& state) {
  const std::string text = markdev::test::defaultCardFormatText();
  size_t imageBytes = 0;
  for (auto _ : state) {
    markdev::CardFormatResult r = markdev::compileCardFormat(text);
    benchmark::DoNotOptimize(r.image.data());
    imageBytes = r.image.size();
  }
  state.counters["image_bytes"] = static_cast<double>(imageBytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CompileDefaultCardFormat)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
