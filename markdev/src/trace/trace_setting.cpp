#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#if !defined(O_CLOEXEC)
#define O_CLOEXEC 0  // Windows: handles are not inherited by default
#endif

#include "trace/trace.h"

namespace markdev {
namespace {

// Private to the user: a trace shows what the reader holds.
int openTraceFile(const char* path) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
#if defined(O_NONBLOCK)
  // A named pipe that nobody reads would block a plain open for ever: opened
  // without waiting it fails instead. Writes then wait as on standard error.
  const int fd = ::open(path, kFlags | O_NONBLOCK, 0600);
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
#else
  return ::open(path, kFlags, 0600);
#endif
}

}  // namespace

Trace traceFromEnvironment() {
  Trace trace;
  trace.level = traceLevelFromText(std::getenv("MARKDEV_DEBUG"));
  if (trace.level == 0) return trace;
  trace.out = stderr;
  const char* path = std::getenv("MARKDEV_DEBUG_FILE");
  if (!path || !*path) return trace;
  const int fd = openTraceFile(path);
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
