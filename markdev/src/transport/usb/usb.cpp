// The process-wide USB state: the loaded interface library and the one
// transport handed out while a device opens.
#include "transport/usb/usb.h"

#include "transport/usb/ch375_loader.h"
#include "transport/usb/usb_transport.h"

namespace markdev {
namespace {

Ch375Library& usbLibrary() {
  static Ch375Library library;
  return library;
}

}  // namespace

bool loadUsbLibrary() { return usbLibrary().load(ch375LibraryPath()); }

void unloadUsbLibrary() { usbLibrary().unload(); }

Transport* openUsb() {
  static UsbTransport transport(usbLibrary().functions());
  if (!usbLibrary().loaded() || !openUsbDevice(usbLibrary().functions())) return nullptr;
  return &transport;
}

}  // namespace markdev
