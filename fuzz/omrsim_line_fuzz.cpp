// Arbitrary bytes from a host through the virtual reader's serial receiver
// and its conversation: the reader model never leaves its buffers.
#include <cstdint>

#include "conversation.h"
#include "faults.h"
#include "line_receiver.h"
#include "reader_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace omrsim;
  EventLog log;
  ModelConfig config;
  config.firmware = Bytes(1000, 0x5A);
  config.deck = DefaultDeck(1);
  config.monotonic_ms = [] { return int64_t{0}; };
  config.host_local_seconds = [] { return int64_t{1700000000}; };
  ReaderModel model(config, log);
  Faults faults;
  Conversation conversation(model, faults, log, LinkKind::kSerial);
  SerialLineReceiver receiver(log);
  for (size_t i = 0; i < size; ++i)
    if (auto frame = receiver.Feed(data[i])) conversation.OnFrame(*frame);
  return 0;
}
