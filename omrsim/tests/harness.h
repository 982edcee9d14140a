// A reader model and one conversation, driven frame by frame as a host would.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversation.h"
#include "deck.h"
#include "receiver.h"

namespace omrsim::testing {

inline Bytes F(std::initializer_list<uint8_t> bytes) { return Bytes(bytes); }

// Decodes the reader's wire frames; a frame that fails its check comes back
// with check_ok false.
inline std::vector<ReceivedFrame> Decode(const std::vector<Bytes>& wires) {
  std::vector<ReceivedFrame> frames;
  for (const Bytes& wire : wires) {
    ReceiverState state;
    for (uint8_t b : wire) {
      const RxStep step = FeedReceiver(state, b);
      if (step.event == RxEvent::kFrameGood || step.event == RxEvent::kFrameDamaged)
        frames.push_back({CompletedFrame(state), step.event == RxEvent::kFrameGood, wire.size()});
    }
  }
  return frames;
}

inline ModelConfig TestConfig() {
  ModelConfig config;
  config.seed = 7;
  config.deck = DefaultDeck(7);
  config.firmware = Bytes(150);
  for (std::size_t i = 0; i < config.firmware.size(); ++i) config.firmware[i] = static_cast<uint8_t>(i * 3);
  config.monotonic_ms = [] { return int64_t{5000}; };
  config.host_local_seconds = [] { return int64_t{1'700'000'000}; };
  return config;
}

class Harness {
 public:
  explicit Harness(ModelConfig config = TestConfig(), FaultOptions faults = {},
                   LinkKind link = LinkKind::kSerial)
      : faults_(faults), model_(std::move(config), log_), conversation_(model_, faults_, log_, link) {}

  // Sends one frame; returns the reader's frames.
  std::vector<ReceivedFrame> Send(const Frame& frame, bool damaged = false) {
    return Decode(conversation_.OnFrame(ReceivedFrame{frame, !damaged, 0}));
  }
  std::vector<ReceivedFrame> Command(Bytes message) { return Send(Frame{1, 1, kKindCommand, std::move(message)}); }
  std::vector<ReceivedFrame> Continue() { return Command({kControlContinue}); }
  std::vector<ReceivedFrame> Retransmit() { return Command({kControlRetransmit}); }

  // Sends a command and collects all its data frames through ContinueRequests.
  Bytes Fetch(Bytes message) {
    Bytes data;
    auto frames = Command(std::move(message));
    while (frames.size() == 1 && frames[0].frame.kind == kKindData) {
      const Frame& f = frames[0].frame;
      data.insert(data.end(), f.payload.begin(), f.payload.end());
      if (f.index == f.count) break;
      frames = Continue();
    }
    return data;
  }

  // The single answer code the reader gave, or 0 when it gave something else.
  static uint8_t CodeOf(const std::vector<ReceivedFrame>& frames) {
    if (frames.size() != 1 || frames[0].frame.kind != kKindCommand || !frames[0].check_ok) return 0;
    return frames[0].frame.payload.at(0);
  }

  EventLog log_;
  Faults faults_;
  ReaderModel model_;
  Conversation conversation_;
};

}  // namespace omrsim::testing
