#include <windows.h>

#include <cstdlib>

#include "transport/usb/ch375_loader.h"

namespace markdev {
namespace {

constexpr const char* kPathVariable = "MARKDEV_CH375_LIBRARY";
constexpr const char* kDefaultFileName = "CH375DLL.DLL";

template <typename Fn>
Fn resolve(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Folder of the module that holds this function (markdev.dll in a host, the
// test program when linked statically), with a trailing '\'.
std::string folderOfOurModule() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&folderOfOurModule), &self))
    return {};
  char path[MAX_PATH + 1]{};
  const DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  std::string file(path, n);
  const size_t slash = file.find_last_of("\\/");
  return slash == std::string::npos ? std::string{} : file.substr(0, slash + 1);
}

HMODULE loadModule(const std::string& path) {
  // A full path: its own dependencies are looked for beside it.
  if (HMODULE m = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) return m;
  // Then the system's search by name, without the working folder (a folder
  // anyone may have written to): the program's folder and the system folders.
  const size_t slash = path.find_last_of("\\/");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return LoadLibraryExA(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

}  // namespace

bool Ch375Library::load(const std::string& path) {
  unload();
  HMODULE module = loadModule(path);
  if (!module) return false;
  handle_ = module;
  functions_.openDevice = resolve<Ch375OpenDeviceFn>(module, "CH375OpenDevice");
  functions_.setTimeout = resolve<Ch375SetTimeoutFn>(module, "CH375SetTimeout");
  functions_.writeData = resolve<Ch375WriteDataFn>(module, "CH375WriteData");
  functions_.readData = resolve<Ch375ReadDataFn>(module, "CH375ReadData");
  if (!functions_.complete()) {
    unload();
    return false;
  }
  return true;
}

void Ch375Library::unload() {
  functions_ = {};
  if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
  handle_ = nullptr;
}

std::string ch375LibraryPath() {
  const char* configured = std::getenv(kPathVariable);
  if (configured && *configured) return configured;
  return folderOfOurModule() + kDefaultFileName;
}

}  // namespace markdev
