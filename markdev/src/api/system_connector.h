// Finds a reader on this machine: USB through the CH375 interface library,
// then serial ports 1 and 2 named by MARKDEV_COM1 and MARKDEV_COM2.
#pragma once

#include <string>

#include "api/library.h"
#include "transport/serial/serial_port.h"

namespace markdev {

// Device path of serial port n: MARKDEV_COMn, else /dev/ttyS0 or /dev/ttyS1.
std::string serialPortPath(int port);

class SystemConnector final : public Connector {
 public:
  Transport* openUsb() override;
  Transport* openSerial(int port) override;
  void releaseSerial() override;

 private:
  SerialPort port_;  // the one serial line the library holds open
};

}  // namespace markdev
