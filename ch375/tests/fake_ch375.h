// A scriptable CH375 interface library for tests of markdev's USB transport.
// The test loads the same .so and reaches this state through fake_ch375_state().
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

struct FakeCh375Read {
  int32_t result = 1;            // what CH375ReadData returns
  std::vector<uint8_t> bytes;    // written into the caller's buffer (at most 64)
  uint32_t reportedLength = 0;   // what *length is set to
};

struct FakeCh375 {
  bool present = true;
  int opens = 0;
  int timeoutCalls = 0;
  uint32_t timeoutIndex = 0, writeMs = 0, readMs = 0;
  std::vector<uint32_t> writeIndexes;
  std::vector<std::vector<uint8_t>> writes;
  std::deque<FakeCh375Read> reads;  // one per CH375ReadData call; empty queue: failure
  int readCalls = 0;
  uint32_t readIndex = 0;
  uint32_t readRequest = 0;         // *length on entry of the last read
  bool readBufferZeroed = false;    // the first 64 bytes were zero on entry

  void reset() { *this = FakeCh375{}; }
};

extern "C" FakeCh375* fake_ch375_state();
