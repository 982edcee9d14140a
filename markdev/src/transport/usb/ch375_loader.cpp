#include "transport/usb/ch375_loader.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace markdev {
namespace {

constexpr const char* kPathVariable = "MARKDEV_CH375_LIBRARY";
constexpr const char* kDefaultFileName = "libch375usb.so";

template <typename Fn>
Fn resolve(void* handle, const char* name) {
  return reinterpret_cast<Fn>(dlsym(handle, name));
}

// The file mapped at address, as the kernel names it (an absolute path), from
// the process's memory map; empty when not found.
std::string mappedFileAt(uintptr_t address) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    // start-end perms offset dev inode [path]
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode, path;
    fields >> range >> perms >> offset >> device >> inode;
    std::getline(fields >> std::ws, path);
    const size_t dash = range.find('-');
    if (dash == std::string::npos || path.empty() || path[0] != '/') continue;
    const uintptr_t start = std::strtoull(range.substr(0, dash).c_str(), nullptr, 16);
    const uintptr_t end = std::strtoull(range.substr(dash + 1).c_str(), nullptr, 16);
    if (address >= start && address < end) return path;
  }
  return {};
}

// Folder of the loaded binary that contains this function (libmarkdev.so in
// a host, the test program when linked statically), with a trailing '/'.
// dladdr alone would give the name the binary was loaded by, which may be
// relative to a working folder that has changed since.
std::string folderOfOurBinary() {
  const auto self = reinterpret_cast<uintptr_t>(&ch375LibraryPath);
  std::string file = mappedFileAt(self);
  Dl_info info{};
  if (file.empty() && dladdr(reinterpret_cast<void*>(self), &info) != 0 && info.dli_fname) file = info.dli_fname;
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
