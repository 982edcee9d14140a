// The receiver and the exchange rules against arbitrary bytes from the reader.
#include <cstdint>
#include <memory>

#include "link/link.h"
#include "scripted_transport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace markdev;
  // Byte by byte: the receiver never leaves its frame buffer.
  Receiver rx;
  for (size_t i = 0; i < size; ++i) feedByte(rx, data[i]);

  // As answers to exchanges: the input is cut into reads at every 0xFF.
  test::ScriptedTransport t;
  test::Bytes chunk;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF) {
      t.queue(chunk);
      chunk.clear();
    } else {
      chunk.push_back(data[i]);
    }
  }
  t.queue(chunk);
  auto link = std::make_unique<Link>();
  link->transport = &t;
  const uint8_t text[] = {'W', 'C', ' ', '1', 3, 1, 2, 3};
  sendPayload(*link, std::span<const uint8_t>(text, 8), 'C', false);
  sendSingleFrame(*link, text);
  fetchReply(*link, 1);
  fetchReply(*link, 0);
  return 0;
}
