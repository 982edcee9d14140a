// A library state built anew for every input, in the same memory each time:
// a fresh heap block of its size would cost more in page faults than a whole
// input's commands.
#pragma once

#include <memory>

#include "api/library.h"

namespace fuzz {

class FreshLibrary {
 public:
  FreshLibrary() : lib_(std::construct_at(reinterpret_cast<markdev::Library*>(storage_))) {}
  ~FreshLibrary() { std::destroy_at(lib_); }
  FreshLibrary(const FreshLibrary&) = delete;
  FreshLibrary& operator=(const FreshLibrary&) = delete;
  markdev::Library& operator*() const { return *lib_; }
  markdev::Library* operator->() const { return lib_; }

 private:
  alignas(markdev::Library) static inline unsigned char storage_[sizeof(markdev::Library)];
  markdev::Library* lib_;
};

}  // namespace fuzz
