// Firmware write and backup through markdev's command texts, the way the
// workbench's firmware page drives them.
#pragma once

#include <string>

#include "markdev_session.h"

namespace e2e {

inline constexpr size_t kChunkSize = 58;
inline constexpr size_t kMaxBackupBytes = 262144;

// "PRO/", "WC S/", then the image in chunks of 58 bytes marked '1' and a final
// chunk marked '2' that carries the remaining bytes followed by '/'. The
// status of the last command sent: "OK" when the reader took the whole image.
std::string writeFirmware(CommandRunner& session, const Bytes& image);

struct BackupResult {
  bool ok = false;
  Bytes image;
  std::string failure;  // the status that ended a failed backup
};

// "RC 1/", then "RC 2/" after every "GO", each block fetched with a read-back.
BackupResult backupFirmware(CommandRunner& session);

}  // namespace e2e
