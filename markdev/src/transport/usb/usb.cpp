// Placeholder until the CH375 loader lands: USB is absent.
#include "transport/usb/usb.h"

namespace markdev {

bool loadUsbLibrary() { return false; }
void unloadUsbLibrary() {}
Transport* openUsb() { return nullptr; }

}  // namespace markdev
