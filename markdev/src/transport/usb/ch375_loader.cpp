/*
 * Loads the CH375 interface library as a module and resolves its four calls by name. The library
 * is kept only when all four resolve. The path comes from MARKDEV_CH375_LIBRARY, or else the
 * default file name in the folder of our binary.
 */
#include "transport/usb/ch375_loader.h"

#include <cstdlib>

#include "platform/module.h"

namespace markdev {
namespace {

constexpr const char* kPathVariable = "MARKDEV_CH375_LIBRARY";
#if defined(_WIN32)
constexpr const char* kDefaultFileName = "CH375DLL.DLL";
#else
constexpr const char* kDefaultFileName = "libch375usb.so";
#endif

template <typename Fn>
Fn resolve(void* module, const char* name) {
  return reinterpret_cast<Fn>(moduleSymbol(module, name));
}

}  // namespace

// Unloading first means a second load never keeps the previous module or its functions.
bool Ch375Library::load(const std::string& path) {
  unload();
  handle_ = openModule(path);
  if (!handle_) return false;
  functions_.openDevice = resolve<Ch375OpenDeviceFn>(handle_, "CH375OpenDevice");
  functions_.setTimeout = resolve<Ch375SetTimeoutFn>(handle_, "CH375SetTimeout");
  functions_.writeData = resolve<Ch375WriteDataFn>(handle_, "CH375WriteData");
  functions_.readData = resolve<Ch375ReadDataFn>(handle_, "CH375ReadData");
  // If any call is missing, everything is dropped, so functions() never holds a partial set.
  if (!functions_.complete()) {
    unload();
    return false;
  }
  return true;
}

void Ch375Library::unload() {
  functions_ = {};
  if (handle_) closeModule(handle_);
  handle_ = nullptr;
}

std::string ch375LibraryPath() {
  const char* configured = std::getenv(kPathVariable);
  if (configured && *configured) return configured;
  return folderOfOurBinary() + kDefaultFileName;
}

}  // namespace markdev
