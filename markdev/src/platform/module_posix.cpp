#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/module.h"

namespace markdev {
namespace {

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

}  // namespace

void* openModule(const std::string& path) {
  // A path that names no regular file cannot be a library, and opening some
  // of them (a named pipe) would block the host for ever.
  struct stat info {};
  if (path.find('/') != std::string::npos && stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return nullptr;
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* moduleSymbol(void* module, const char* name) { return dlsym(module, name); }

void closeModule(void* module) { dlclose(module); }

// dladdr alone would give the name the binary was loaded by, which may be
// relative to a working folder that has changed since.
std::string folderOfOurBinary() {
  const auto self = reinterpret_cast<uintptr_t>(&folderOfOurBinary);
  std::string file = mappedFileAt(self);
  Dl_info info{};
  if (file.empty() && dladdr(reinterpret_cast<void*>(self), &info) != 0 && info.dli_fname) file = info.dli_fname;
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string{} : file.substr(0, slash + 1);
}

}  // namespace markdev
