// Where the build put the pieces under test.
#pragma once

#include "virtual_reader.h"

namespace e2e {

inline BuildPaths buildPaths() { return {MARKDEV_LIBRARY_PATH, CH375SIM_PATH, OMRSIM_PATH}; }

}  // namespace e2e
