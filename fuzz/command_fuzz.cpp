// Arbitrary command texts through the entry point, against a reader that
// accepts everything and hands back data.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/library.h"
#include "scripted_transport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace markdev;
  test::ScriptedTransport t;
  test::ScriptedConnector connector(t);
  size_t answers = 0;
  t.onSend = [&](const test::Bytes& f) {
    if (++answers > 400) return;  // then the reader falls silent
    if (f.size() > 5 && f[5] == 0x55)
      t.queue(test::dataFrame({0xAA}));
    else if (answers % 3 == 0)
      t.queue(test::answer('O'));
    else
      t.queue(test::frame(1, 1, 'D', {0x30, 0x16, 0x00, 0x41, 0x42}));
  };
  auto lib = std::make_unique<Library>();
  lib->connector = &connector;
  // Each line is one command text; NUL bytes stay inside (binary chunks).
  std::vector<char> text;
  std::vector<char> reply(70000);
  auto run = [&] {
    // A binary chunk is read by position up to its declared length, so like
    // every caller the harness hands over at least a whole chunk's bytes.
    text.resize(std::max<size_t>(text.size() + 1, 64), '\0');
    omrS(*lib, text.data());
    omrG(*lib, reply.data());
    gyqeCall(*lib, text.data());
    text.clear();
  };
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') run();
    else text.push_back(static_cast<char>(data[i]));
  }
  run();
  return 0;
}
