#include "library_version.h"

#include "markdev.h"

#if defined(_WIN32)

namespace omrcmd {
std::string loadedLibraryVersion() { return "unknown"; }
}  // namespace omrcmd

#else

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

namespace omrcmd {

std::string loadedLibraryVersion() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OmrS), &info) == 0 || !info.dli_fname) return "unknown";
  // The loaded name may be a link (libmarkdev.so.0): the file it ends at names the full version.
  char resolved[PATH_MAX];
  const std::string path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
  const size_t at = path.rfind(".so.");
  const std::string version = at == std::string::npos ? "unknown" : path.substr(at + 4);
  return version + " (" + path + ")";
}

}  // namespace omrcmd

#endif
