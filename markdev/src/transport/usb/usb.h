// USB through the CH375 interface library, loaded at start-up.
#pragma once

#include "transport/transport.h"

namespace markdev {

// Loads the interface library named by MARKDEV_CH375_LIBRARY (default:
// libch375usb.so in the folder of libmarkdev.so). False when it cannot be
// loaded or lacks one of its four functions: USB is then absent.
bool loadUsbLibrary();
void unloadUsbLibrary();

// Opens CH375 device 0 and sets its time-outs. The USB transport, or nullptr
// when there is no device or no interface library.
Transport* openUsb();

}  // namespace markdev
