// The four calls of the CH375 interface library, as it exports them with C
// linkage (on Windows with the system's calling convention, __stdcall).
// Index is the device number; markdev always uses device 0.
#pragma once

#include <cstdint>

namespace markdev {

#if defined(_WIN32)
#define MARKDEV_CH375_CALL __stdcall
#else
#define MARKDEV_CH375_CALL
#endif

using Ch375OpenDeviceFn = void*(MARKDEV_CH375_CALL*)(uint32_t index);
using Ch375SetTimeoutFn = int32_t(MARKDEV_CH375_CALL*)(uint32_t index, uint32_t writeMs, uint32_t readMs);
using Ch375WriteDataFn = int32_t(MARKDEV_CH375_CALL*)(uint32_t index, void* buffer, uint32_t* length);
using Ch375ReadDataFn = int32_t(MARKDEV_CH375_CALL*)(uint32_t index, void* buffer, uint32_t* length);

// The value CH375OpenDevice returns when there is no device: all bits set.
inline void* const kCh375NoDevice = reinterpret_cast<void*>(~uintptr_t{0});

struct Ch375Functions {
  Ch375OpenDeviceFn openDevice = nullptr;
  Ch375SetTimeoutFn setTimeout = nullptr;
  Ch375WriteDataFn writeData = nullptr;
  Ch375ReadDataFn readData = nullptr;

  bool complete() const { return openDevice && setTimeout && writeData && readData; }
};

}  // namespace markdev
