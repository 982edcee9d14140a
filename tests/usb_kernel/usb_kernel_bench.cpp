// usb_kernel_exchange_us: one probe exchange ("R m/": the device opened, one
// frame out and its answer in) through the whole chain, libmarkdev ->
// libch375usb -> libusb -> emulated usbdevfs -> omrsim, as the mean over
// many calls inside the host. Beside usb_exchange_us of the simulated
// library, the difference is the cost of libusb and of the emulation.
#include <chrono>
#include <cstdio>
#include <string>

#include "child_process.h"
#include "emulated_usb.h"
#include "virtual_reader.h"

int main(int, char* argv[]) {
  usbk::EmulatedUsb::runUnderPreload(argv);
  constexpr const char* kName = "usb_kernel_exchange_us";
  usbk::EmulatedUsb usb;
  std::string error;
  if (!usb.start(error)) {
    std::printf("%s: skipped (%s)\n", kName, error.c_str());
    return 0;
  }
  e2e::VirtualReader reader({MARKDEV_LIBRARY_PATH, CH375SIM_PATH, OMRSIM_PATH}, {}, /*verbose=*/false);
  if (!reader.ready()) {
    std::printf("%s: failed (omrsim did not start)\n", kName);
    return 1;
  }
  usb.plug(usbk::kReaderIds, reader.usbSocket());
  e2e::TempDir dir;
  auto env = usb.clientEnvironment();
  env["MARKDEV_CH375_LIBRARY"] = CH375USB_PATH;
  env["MARKDEV_COM1"] = dir.file("no-com1");
  env["MARKDEV_COM2"] = dir.file("no-com2");
  const auto command = usbk::EmulatedUsb::clientCommand(MARKDEV_LINES_PATH, {MARKDEV_LIBRARY_PATH, "--time", "1000", "R m/"});
  e2e::ChildProcess host;
  if (!host.start(command[0], std::vector<std::string>(command.begin() + 1, command.end()), env, dir.file("out"),
                  dir.file("err")) ||
      host.wait(std::chrono::seconds(120)) != 0) {
    std::printf("%s: failed (%s)\n", kName, e2e::readFile(dir.file("err")).c_str());
    return 1;
  }
  std::string value = e2e::readFile(dir.file("out"));
  while (!value.empty() && value.back() == '\n') value.pop_back();
  std::printf("%s: %s\n", kName, value.c_str());
  return 0;
}
