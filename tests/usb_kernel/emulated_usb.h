// USB devices at the kernel's interface, emulated with umockdev: sysfs
// entries, udev events and device nodes whose usbdevfs ioctls (claim, submit,
// reap, discard, clear halt) are answered here. A program run with
// clientEnvironment() meets them through libusb's real Linux code.
//
// A reader's bulk OUT transfers go to omrsim's USB socket and omrsim's
// answers come back as bulk IN completions, one frame per transfer. Faults
// of the kernel interface can be put on single transfers.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "usb_record.h"

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;

namespace usbk {

inline constexpr UsbIds kReaderIds{0x4348, 0x5537};

// What happens to one transfer.
enum class Fault {
  None,
  Stall,             // the endpoint halts: this and later transfers end in EPIPE until the halt is cleared
  Hang,              // the transfer never completes (until the host cancels it)
  ShortPacket,       // IN: the frame comes in two transfers, split in its middle
  ZeroLengthPacket,  // IN: a transfer of no bytes before the frame
  Oversize,          // IN: the device sends more than asked (babble): EOVERFLOW
  Unplug,            // the device is removed while the transfer is in flight (ENODEV)
};

// Reads "stall", "hang", "short", "zlp", "oversize", "unplug".
std::optional<Fault> faultByName(const std::string& name);

struct DeviceStats {
  int inSubmitted = 0;
  int outSubmitted = 0;
  int clearHalts = 0;
  int discards = 0;
  int64_t lastDiscardAfterMs = -1;  // from submitting to cancelling the last cancelled transfer
  int opens = 0;                    // connections of hosts to the device node
};

class EmulatedUsb {
 public:
  EmulatedUsb();
  ~EmulatedUsb();
  EmulatedUsb(const EmulatedUsb&) = delete;
  EmulatedUsb& operator=(const EmulatedUsb&) = delete;

  // The test bed sends udev events with libudev, which must see the
  // emulated sysfs too: a program that holds a test bed calls this first
  // thing in main. It starts the program again under umockdev's preload
  // library when it does not run there yet.
  static void runUnderPreload(char* argv[]);

  // Creates the test bed (sets UMOCKDEV_DIR in this process). False with a
  // message when it cannot.
  bool start(std::string& error);
  std::string root() const;

  // Plugs a device in on the next port of bus 1 (the next address). Its bulk
  // endpoints reach omrsim's USB socket readerSocket; with none, nothing
  // answers. Returns the device's number, from 0 in the order plugged.
  int plug(UsbIds ids, const std::string& readerSocket);
  // Removes the device: transfers in flight end in ENODEV, every later call
  // on an open handle too. replug() brings it back on a new address.
  void unplug(int device);
  void replug(int device);
  // The device node can no longer be opened by an ordinary user.
  void denyAccess(int device);

  // The nth IN (OUT) transfer from now on meets the fault. Unplug with a
  // replug time brings the device back after that many milliseconds.
  void faultIn(int device, int nth, Fault fault, int replugAfterMs = -1);
  void faultOut(int device, int nth, Fault fault, int replugAfterMs = -1);

  DeviceStats stats(int device) const;
  bool plugged(int device) const;

  // The variables a program needs to run against the test bed.
  std::map<std::string, std::string> clientEnvironment() const;
  // program and args, run as an ordinary user would be as far as file
  // permissions go (root gives up overriding them).
  static std::vector<std::string> clientCommand(const std::string& program, const std::vector<std::string>& args);
  // False when hosts run as root and cannot give that up here: a node
  // without permission then still opens.
  static bool hostsObeyFilePermissions();

 private:
  using Clock = std::chrono::steady_clock;
  using Bytes = std::vector<uint8_t>;
  struct Urb;
  struct Client;
  struct Device;

  static int onIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);
  bool handleIoctl(UMockdevIoctlClient* client);
  void submit(Client& client, Device& device, UMockdevIoctlClient* c);
  void reap(Client& client, Device& device, UMockdevIoctlClient* c);
  void discard(Client& client, Device& device, UMockdevIoctlClient* c);
  void finish(Client& client, Urb urb, int status, int actualLength);
  void serve(Device& device);
  void updateReady(Device& device);
  void attach(Device& device);
  void detach(Device& device);
  void unplugLocked(int device);
  void replugLocked(int device);
  void connectReader(Device& device);
  void bridge();
  void wake();
  Client* clientOf(UMockdevIoctlClient* c);

  mutable std::mutex mutex_;
  UMockdevTestbed* testbed_ = nullptr;
  UMockdevIoctlBase* handler_ = nullptr;
  unsigned long signal_ = 0;
  std::vector<std::unique_ptr<Device>> devices_;
  std::vector<std::unique_ptr<Client>> clients_;
  uint8_t nextAddress_ = 2;
  int wakeFd_ = -1;
  bool stopping_ = false;
  std::thread bridge_;
};

}  // namespace usbk
