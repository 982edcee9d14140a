// Handling the calling thread's waiting window messages while the library
// works, so that a GUI host stays responsive during a command. Linux hosts
// have no thread message queue: there it does nothing.
#pragma once

namespace markdev {

#if defined(_WIN32)
// Fetches and dispatches every message waiting for the calling thread, then
// returns. A quit request is put back for the host's own loop.
void pumpWaitingMessages();
#else
inline void pumpWaitingMessages() {}
#endif

}  // namespace markdev
