#include "api/system_connector.h"

#include <cstdlib>

#include "transport/usb/usb.h"

namespace markdev {

std::string serialPortPath(int port) {
  const char* name = port == 1 ? "MARKDEV_COM1" : "MARKDEV_COM2";
  if (const char* value = std::getenv(name); value && *value) return value;
  return port == 1 ? "/dev/ttyS0" : "/dev/ttyS1";
}

Transport* SystemConnector::openUsb() { return markdev::openUsb(); }

Transport* SystemConnector::openSerial(int port) {
  // Whatever port was held belongs to no connection now; holding it would fail its own probe.
  port_.close();
  const std::string path = serialPortPath(port);
  // A port held by anyone, this library included, is not free: it fails here.
  if (!probePort(path)) return nullptr;
  if (!port_.open(path)) return nullptr;
  return &port_;
}

void SystemConnector::releaseSerial() { port_.close(); }

}  // namespace markdev
