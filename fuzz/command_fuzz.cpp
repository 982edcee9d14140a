// Command texts of any length, NUL bytes inside or not, through the three
// entry points against a reader whose answers the input chooses.
//
// Input: byte 0 the lines (bit 0 USB, bit 1 serial port 1; bits 2-3 replies
// that never end: 1 stuck, 2 cycling), byte 1 the length S of the reader's
// script, S script bytes (see fuzz_reader.cpp), then the command texts, one
// per line; only the first 16 are run.
//
// Every text and every reply buffer is a heap block of exactly the size the
// interface promises, so a read or write past it is caught by the sanitizer.
// Every call must end within the library's call limit plus one wait.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "api/library.h"
#include "fresh_library.h"
#include "fuzz_reader.h"

namespace {

using namespace markdev;

// More texts per input add little the fuzzer cannot reach by mutating the
// first ones, and each costs time.
constexpr int kMaxTexts = 16;

constexpr int64_t kLongestCallUs =
    std::chrono::duration_cast<std::chrono::microseconds>(kCallLimit).count() + 9'000'000;

// The caller's text: its bytes and a NUL; a firmware chunk text carries the
// 5 + length bytes its interface asks for, however short its line was.
// "S name/" and "U name/" read files: a relative name is looked for among
// the small files beside the targets.
std::unique_ptr<char[]> callerText(std::string_view line) {
  std::string named;
  if ((line.starts_with("S ") || line.starts_with("U ")) && !line.substr(2).starts_with('/')) {
    named = std::string(line.substr(0, 2)) + FUZZ_FIXTURES "/" + std::string(line.substr(2));
    line = named;
  }
  size_t size = line.size() + 1;
  const size_t header = strnlen(line.data(), line.size());
  if (line.starts_with("WC") && header >= 5) size = std::max<size_t>(size, 5 + static_cast<uint8_t>(line[4]));
  auto text = std::make_unique<char[]>(size);  // zero-filled
  std::copy(line.begin(), line.end(), text.get());
  return text;
}

// The window a read-back text asks for: as many bytes as the text is long, 8192 for "ALL".
size_t windowLength(const char* text) {
  const std::string_view t(text);
  return t.find("ALL") != std::string_view::npos ? 8192 : t.size();
}

volatile size_t replyLengthSink = 0;

void checkDuration(int64_t startUs) {
  if (fuzz::FakeClock::nowUs - startUs > kLongestCallUs) __builtin_trap();
}

void runText(Library& lib, fuzz::FuzzReader& reader, std::string_view line) {
  const auto text = callerText(line);
  reader.startCall();
  int64_t start = fuzz::FakeClock::nowUs;
  omrS(lib, text.get());
  checkDuration(start);

  const size_t size = lib.readBackMode ? windowLength(text.get()) : 1024;
  const auto reply = std::make_unique<char[]>(size);
  omrG(lib, reply.get());
  if (!lib.readBackMode && !std::memchr(reply.get(), 0, size)) __builtin_trap();  // an unterminated status text

  reader.startCall();
  start = fuzz::FakeClock::nowUs;
  const char* r = gyqeCall(lib, text.get());
  checkDuration(start);
  if (!r) __builtin_trap();
  replyLengthSink = std::strlen(r);  // the returned text is readable up to its NUL
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool usb = data[0] & 1;
  const bool serial = data[0] & 2;
  static constexpr fuzz::Endless kEndless[] = {fuzz::Endless::No, fuzz::Endless::Stuck, fuzz::Endless::Cycle,
                                               fuzz::Endless::No};
  const fuzz::Endless endless = kEndless[(data[0] >> 2) & 3];
  const size_t scriptLength = std::min<size_t>(data[1], size - 2);
  fuzz::Script script(std::span(data + 2, scriptLength));
  fuzz::FakeClock::nowUs = 0;
  fuzz::FuzzReader reader(script, usb, endless);
  fuzz::FuzzConnector connector(reader, usb, serial);

  const fuzz::FreshLibrary lib;
  lib->connector = &connector;
  lib->link.clock = &fuzz::FakeClock::now;
  lib->weekdayNow = [] { return 4; };

  const std::string_view texts(reinterpret_cast<const char*>(data + 2 + scriptLength), size - 2 - scriptLength);
  size_t from = 0;
  for (int n = 0; n < kMaxTexts; ++n) {
    const size_t end = texts.find('\n', from);
    runText(*lib, reader, texts.substr(from, end == std::string_view::npos ? end : end - from));
    if (end == std::string_view::npos) break;
    from = end + 1;
  }
  return 0;
}
