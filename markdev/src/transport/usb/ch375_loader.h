// Loads a CH375 interface library and resolves its four calls.
#pragma once

#include <string>

#include "transport/usb/ch375_functions.h"

namespace markdev {

class Ch375Library {
 public:
  Ch375Library() = default;
  Ch375Library(const Ch375Library&) = delete;
  Ch375Library& operator=(const Ch375Library&) = delete;
  ~Ch375Library() { unload(); }

  // Loads the library at path. False, with nothing kept loaded, when it cannot
  // be loaded or lacks one of the four calls. On Windows a file that is not
  // at path is then looked for by its name in the system's DLL folders.
  bool load(const std::string& path);
  void unload();

  bool loaded() const { return handle_ != nullptr; }
  // All four entry points when loaded, none otherwise.
  const Ch375Functions& functions() const { return functions_; }

 private:
  void* handle_ = nullptr;
  Ch375Functions functions_;
};

// The library to load: MARKDEV_CH375_LIBRARY when set and not empty, else
// libch375usb.so (on Windows CH375DLL.DLL) in the folder of the binary that
// holds markdev's code.
std::string ch375LibraryPath();

}  // namespace markdev
