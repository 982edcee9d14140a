/*
 * Implements the four CH375 entry points over one process-wide FakeCh375 state, which the test
 * reaches through fake_ch375_state(). Open, time-out and write calls only count and record their
 * arguments. Each read takes the next scripted answer from the queue. A test scripts the state
 * before the code under test runs, then checks the recorded fields.
 */
#include "fake_ch375.h"

#include <algorithm>
#include <cstring>

#if defined(_WIN32)
// Like the Windows interface library: exported by bare name, __stdcall.
#define FAKE_API extern "C" __declspec(dllexport)
#define FAKE_CALL __stdcall
#else
#define FAKE_API extern "C" __attribute__((visibility("default")))
#define FAKE_CALL
#endif

// A function-local static, created at the first call and shared by every entry point and the test.
FAKE_API FakeCh375* fake_ch375_state() {
  static FakeCh375 state;
  return &state;
}

FAKE_API void* FAKE_CALL CH375OpenDevice(uint32_t) {
  FakeCh375& s = *fake_ch375_state();
  ++s.opens;
  // When present is false, returns the no-device value (void*)-1. Otherwise it returns a fixed
  // handle other than that.
  return s.present ? reinterpret_cast<void*>(0x1000) : reinterpret_cast<void*>(~uintptr_t{0});
}

FAKE_API int32_t FAKE_CALL CH375SetTimeout(uint32_t index, uint32_t writeMs, uint32_t readMs) {
  FakeCh375& s = *fake_ch375_state();
  ++s.timeoutCalls;
  s.timeoutIndex = index;
  s.writeMs = writeMs;
  s.readMs = readMs;
  return 1;
}

FAKE_API int32_t FAKE_CALL CH375WriteData(uint32_t index, void* buffer, uint32_t* length) {
  FakeCh375& s = *fake_ch375_state();
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  s.writeIndexes.push_back(index);
  // Copies *length bytes from buffer, so the caller's length must match the buffer it passes.
  s.writes.emplace_back(bytes, bytes + *length);
  return 1;
}

#ifndef FAKE_WITHOUT_READ
FAKE_API int32_t FAKE_CALL CH375ReadData(uint32_t index, void* buffer, uint32_t* length) {
  FakeCh375& s = *fake_ch375_state();
  ++s.readCalls;
  s.readIndex = index;
  s.readRequest = *length;
  const auto* b = static_cast<const uint8_t*>(buffer);
  // Inspects 64 bytes whatever *length says, so callers must pass a buffer of at least 64 bytes.
  s.readBufferZeroed = std::all_of(b, b + 64, [](uint8_t x) { return x == 0; });
  if (s.reads.empty()) {
    *length = 0;
    return 0;
  }
  FakeCh375Read r = s.reads.front();
  s.reads.pop_front();
  if (!r.bytes.empty()) std::memcpy(buffer, r.bytes.data(), std::min<size_t>(r.bytes.size(), 64));
  *length = r.reportedLength;
  return r.result;
}
#endif
