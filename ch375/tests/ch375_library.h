// Loads one CH375 interface library privately, as markdev does, for tests.
#pragma once

#include <dlfcn.h>

#include <cstdint>

// Holds the handle from one dlopen and the four entry points looked up in it. Each pointer stays
// null when the library failed to load or lacks that symbol, and complete() is true only when all
// four were found.
struct Ch375Calls {
  void* handle = nullptr;
  void* (*open)(uint32_t) = nullptr;
  int32_t (*setTimeout)(uint32_t, uint32_t, uint32_t) = nullptr;
  int32_t (*write)(uint32_t, void*, uint32_t*) = nullptr;
  int32_t (*read)(uint32_t, void*, uint32_t*) = nullptr;

  // RTLD_NOW resolves every symbol at load, so a library with unresolved symbols fails here.
  // RTLD_LOCAL keeps its symbols out of the global namespace.
  explicit Ch375Calls(const char* path) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
    if (!handle) return;
    open = reinterpret_cast<decltype(open)>(dlsym(handle, "CH375OpenDevice"));
    setTimeout = reinterpret_cast<decltype(setTimeout)>(dlsym(handle, "CH375SetTimeout"));
    write = reinterpret_cast<decltype(write)>(dlsym(handle, "CH375WriteData"));
    read = reinterpret_cast<decltype(read)>(dlsym(handle, "CH375ReadData"));
  }
  bool complete() const { return open && setTimeout && write && read; }
};

// The (void*)-1 that CH375OpenDevice returns when there is no such device.
inline void* const kNoDevice = reinterpret_cast<void*>(~uintptr_t{0});
