#include <windows.h>

#include "platform/module.h"

namespace markdev {

void* openModule(const std::string& path) {
  // A full path: its own dependencies are looked for beside it.
  if (HMODULE m = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) return m;
  // Then the system's search by name, without the working folder (a folder
  // anyone may have written to).
  const size_t slash = path.find_last_of("\\/");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return LoadLibraryExA(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

void* moduleSymbol(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void closeModule(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

std::string folderOfOurBinary() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&folderOfOurBinary), &self))
    return {};
  char path[MAX_PATH + 1]{};
  const DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  const std::string file(path, n);
  const size_t slash = file.find_last_of("\\/");
  return slash == std::string::npos ? std::string{} : file.substr(0, slash + 1);
}

}  // namespace markdev
