#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#if !defined(O_CLOEXEC)
#define O_CLOEXEC 0  // Windows: handles are not inherited by default
#endif

#include "trace/trace.h"

namespace markdev {

Trace traceFromEnvironment() {
  Trace trace;
  trace.level = traceLevelFromText(std::getenv("MARKDEV_DEBUG"));
  if (trace.level == 0) return trace;
  trace.out = stderr;
  const char* path = std::getenv("MARKDEV_DEBUG_FILE");
  if (!path || !*path) return trace;
  // Private to the user: a trace shows what the reader holds.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  FILE* file = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
  if (file) {
    trace.out = file;
  } else {
    if (fd >= 0) ::close(fd);
    std::fprintf(stderr, "markdev: cannot write the trace to %s; tracing to standard error\n", path);
  }
  return trace;
}

}  // namespace markdev
