// CH375 interface connected to the virtual reader over the Unix socket named
// by OMRSIM_USB. Device 0 is the only device.
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "ch375.h"
#include "sim_connection.h"

namespace {

constexpr const char* kSocketVariable = "OMRSIM_USB";
// A shorter wait limit than the host asks for, for fault campaigns that
// would otherwise spend most of their time waiting for a silent reader.
constexpr const char* kTimeoutCapVariable = "OMRSIM_USB_TIMEOUT_MS";

// The configured cap in milliseconds, 0 when none (unset or not a number
// from 1 to 600000).
uint32_t timeoutCap() {
  const char* text = std::getenv(kTimeoutCapVariable);
  if (!text || !*text) return 0;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  return *end == '\0' && value >= 1 && value <= 600000 ? static_cast<uint32_t>(value) : 0;
}

uint32_t capped(uint32_t ms, uint32_t cap) { return cap != 0 && (ms == 0 || ms > cap) ? cap : ms; }

std::mutex& lock() {
  static std::mutex m;
  return m;
}

ch375::SimConnection& connection() {
  static ch375::SimConnection c;
  return c;
}

void* const kNoDevice = reinterpret_cast<void*>(~uintptr_t{0});

}  // namespace

extern "C" {

void* CH375OpenDevice(uint32_t index) {
  std::lock_guard guard(lock());
  const char* path = std::getenv(kSocketVariable);
  if (index != 0 || !path) return kNoDevice;
  return connection().open(path) ? static_cast<void*>(&connection()) : kNoDevice;
}

int32_t CH375SetTimeout(uint32_t index, uint32_t writeMs, uint32_t readMs) {
  std::lock_guard guard(lock());
  if (index != 0) return 0;
  const uint32_t cap = timeoutCap();
  connection().setTimeouts(capped(writeMs, cap), capped(readMs, cap));
  return 1;
}

int32_t CH375WriteData(uint32_t index, void* buffer, uint32_t* length) {
  std::lock_guard guard(lock());
  if (!length) return 0;
  if (index != 0 || !buffer) {
    *length = 0;
    return 0;
  }
  return connection().write(static_cast<const uint8_t*>(buffer), length) ? 1 : 0;
}

int32_t CH375ReadData(uint32_t index, void* buffer, uint32_t* length) {
  std::lock_guard guard(lock());
  if (!length) return 0;
  if (index != 0 || !buffer) {
    *length = 0;
    return 0;
  }
  return connection().read(static_cast<uint8_t*>(buffer), length) ? 1 : 0;
}

}  // extern "C"
