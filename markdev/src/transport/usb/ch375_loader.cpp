#include "transport/usb/ch375_loader.h"

#include <dlfcn.h>

#include <cstdlib>

namespace markdev {
namespace {

constexpr const char* kPathVariable = "MARKDEV_CH375_LIBRARY";
constexpr const char* kDefaultFileName = "libch375usb.so";

template <typename Fn>
Fn resolve(void* handle, const char* name) {
  return reinterpret_cast<Fn>(dlsym(handle, name));
}

// Folder of the loaded binary that contains this function (libmarkdev.so in
// a host, the test program when linked statically), with a trailing '/'.
std::string folderOfOurBinary() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ch375LibraryPath), &info) == 0 || info.dli_fname == nullptr) return {};
  const std::string file = info.dli_fname;
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string{} : file.substr(0, slash + 1);
}

}  // namespace

bool Ch375Library::load(const std::string& path) {
  unload();
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) return false;
  functions_.openDevice = resolve<Ch375OpenDeviceFn>(handle_, "CH375OpenDevice");
  functions_.setTimeout = resolve<Ch375SetTimeoutFn>(handle_, "CH375SetTimeout");
  functions_.writeData = resolve<Ch375WriteDataFn>(handle_, "CH375WriteData");
  functions_.readData = resolve<Ch375ReadDataFn>(handle_, "CH375ReadData");
  if (!functions_.complete()) {
    unload();
    return false;
  }
  return true;
}

void Ch375Library::unload() {
  functions_ = {};
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

std::string ch375LibraryPath() {
  const char* configured = std::getenv(kPathVariable);
  if (configured && *configured) return configured;
  return folderOfOurBinary() + kDefaultFileName;
}

}  // namespace markdev
