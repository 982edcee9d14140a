// omrcmd --backup FILE, --write FILE [--verify]: the firmware transfers of the
// workbench's firmware page, for field service and scripts.
#pragma once

#include <string>

namespace omrcmd {

struct FirmwareRequest {
  enum class Kind { Backup, Write } kind = Kind::Backup;
  std::string file;
  bool verify = false;  // after a write: back the image up and compare
};

// Runs the transfer; messages go to standard error, the result line to
// standard output. Returns the exit status: 0 done, 1 refused or failed.
int runFirmware(const FirmwareRequest& request);

}  // namespace omrcmd
