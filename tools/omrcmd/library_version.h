// Which markdev this program runs with.
#pragma once

#include <string>

namespace omrcmd {

// The version in the file name of the loaded library (libmarkdev.so.X.Y.Z),
// followed by its path; "unknown" when the file name carries none.
std::string loadedLibraryVersion();

}  // namespace omrcmd
