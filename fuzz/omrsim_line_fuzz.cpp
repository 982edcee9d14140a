// Arbitrary bytes from a host through the virtual reader's serial receiver
// and its conversation: the reader model never leaves its buffers.
#include <cstdint>

#include "conversation.h"
#include "faults.h"
#include "line_receiver.h"
#include "reader_model.h"

namespace {

// The reader's setup is the same for every input: made once.
const omrsim::ModelConfig& baseConfig() {
  static const omrsim::ModelConfig config = [] {
    omrsim::ModelConfig c;
    c.firmware = omrsim::Bytes(1000, 0x5A);
    c.deck = omrsim::DefaultDeck(1);
    c.monotonic_ms = [] { return int64_t{0}; };
    c.host_local_seconds = [] { return int64_t{1700000000}; };
    return c;
  }();
  return config;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace omrsim;
  EventLog log = EventLog::Counting();
  ReaderModel model(baseConfig(), log);
  Faults faults;
  Conversation conversation(model, faults, log, LinkKind::kSerial);
  SerialLineReceiver receiver(log);
  for (size_t i = 0; i < size; ++i)
    if (auto frame = receiver.Feed(data[i])) conversation.OnFrame(*frame);
  return 0;
}
