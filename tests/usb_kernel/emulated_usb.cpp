/*
 * Emulates the Linux usbdevfs interface of USB reader devices inside a umockdev test bed, so host
 * programs started under its preload library see device nodes that behave like real ones. Each
 * device's node is a FIFO whose ioctls reach handleIoctl: OUT transfers are forwarded at once to
 * the reader's socket, IN transfers wait in their Client until the bridge thread receives a frame
 * and serve hands it over, and finished transfers sit in completed until reaped. Every Device,
 * Client and Urb is guarded by mutex_, taken by both the ioctl handler and the bridge; wake prods
 * the bridge through an eventfd. Faults are armed per submission count and fire once.
 */
#include "emulated_usb.h"

#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <set>

#ifndef USB_KERNEL_PRELOAD
#define USB_KERNEL_PRELOAD "libumockdev-preload.so.0"
#endif

namespace usbk {
namespace {

constexpr const char* kSetpriv = "/usr/bin/setpriv";
constexpr uint8_t kBulkOut = 0x02;
constexpr uint8_t kBulkIn = 0x82;
// OUT data is forwarded in packets of at most this many bytes.
constexpr int kMaxPacket = 64;
// Submissions with a larger buffer_length, or a negative one, fail with EINVAL.
constexpr int kMaxUrbLength = 16384;
// Frames from the reader that no transfer has taken yet; beyond this the
// oldest are dropped, as a device's buffer would overflow.
constexpr size_t kMaxQueuedPackets = 4096;
// An unplug fault removes the device this long after its transfer started:
// the host is then waiting in the middle of the transfer.
constexpr auto kUnplugDelay = std::chrono::milliseconds(20);
constexpr uint32_t kCapabilities = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                                   USBDEVFS_CAP_BULK_SCATTER_GATHER | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;

// Maps length bytes at offset in the host's memory; the caller owns the returned reference and
// must unref it. Any error is dropped and shows only as nullptr.
UMockdevIoctlData* resolve(UMockdevIoctlData* data, size_t offset, size_t length) {
  GError* error = nullptr;
  UMockdevIoctlData* child = umockdev_ioctl_data_resolve(data, offset, length, &error);
  if (error) g_error_free(error);
  return child;
}

// Completes the ioctl with result -1 and error as its errno.
void fail(UMockdevIoctlClient* client, int error) { umockdev_ioctl_client_complete(client, -1, error); }
void succeed(UMockdevIoctlClient* client) { umockdev_ioctl_client_complete(client, 0, 0); }

// Reads the unsigned int an ioctl argument points to; nullopt when it cannot.
std::optional<unsigned> readUnsigned(UMockdevIoctlClient* client) {
  UMockdevIoctlData* d = resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(unsigned));
  if (!d) return std::nullopt;
  unsigned value;
  std::memcpy(&value, d->data, sizeof value);
  g_object_unref(d);
  return value;
}

}  // namespace

std::optional<Fault> faultByName(const std::string& name) {
  // Only the six injectable faults have names; Fault::None has none, so an unknown or empty name
  // gives nullopt.
  static const std::map<std::string, Fault> names{
      {"stall", Fault::Stall},   {"hang", Fault::Hang},         {"short", Fault::ShortPacket},
      {"zlp", Fault::ZeroLengthPacket}, {"oversize", Fault::Oversize}, {"unplug", Fault::Unplug}};
  const auto it = names.find(name);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

// Urb values are copied between the deques; the copies share the two references, and release is
// called once, on the copy that leaves for good (reaped, dropped or refused).
struct EmulatedUsb::Urb {
  UMockdevIoctlData* data = nullptr;    // the host's struct usbdevfs_urb
  UMockdevIoctlData* buffer = nullptr;  // its data buffer (none for an empty transfer)
  uint8_t endpoint = 0;
  Fault fault = Fault::None;
  Clock::time_point submitted;

  // The header lives in the resolved host data, so writes to it such as status and actual_length
  // reach the host's own URB.
  usbdevfs_urb* urb() const { return reinterpret_cast<usbdevfs_urb*>(data->data); }
  int length() const { return buffer ? buffer->data_len : 0; }
  void release() {
    if (buffer) g_object_unref(buffer);
    if (data) g_object_unref(data);
    buffer = data = nullptr;
  }
};

// One open of a device node by a host.
struct EmulatedUsb::Client {
  UMockdevIoctlClient* client = nullptr;
  int device = -1;
  bool gone = false;       // its device was unplugged
  bool claimed = false;    // holds interface 0
  std::deque<Urb> waiting;    // IN transfers waiting for the device
  std::deque<Urb> completed;  // ready to be reaped
};

struct EmulatedUsb::Device {
  int number = 0;
  UsbIds ids;
  UsbPlace place;
  std::string readerSocket;
  int reader = -1;          // connection to omrsim
  bool plugged = false;
  bool accessDenied = false;
  int ready = -1;           // the node: a pipe that is full while nothing can be reaped
  bool readyFull = false;
  std::deque<Bytes> fromReader;
  std::set<uint8_t> halted;
  // Keyed by absolute submission count (see faultIn); the int is the replug delay passed with an
  // unplug fault.
  std::map<int, std::pair<Fault, int>> inFaults, outFaults;  // nth -> fault, replug time
  std::optional<Clock::time_point> unplugAt, replugAt;
  // Delay for the next timed replug; -1 leaves the device unplugged after a fault.
  int replugAfterMs = -1;
  DeviceStats stats;
};

EmulatedUsb::EmulatedUsb() = default;

// stopping_ is set under the lock and the bridge woken so its poll returns; the bridge is joined
// before any device or client is torn down, as it touches them under the same lock.
EmulatedUsb::~EmulatedUsb() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake();
  if (bridge_.joinable()) bridge_.join();
  std::lock_guard lock(mutex_);
  if (handler_ && signal_) g_signal_handler_disconnect(handler_, signal_);
  for (auto& d : devices_) {
    if (d->plugged) detach(*d);
    if (d->reader >= 0) close(d->reader);
    if (d->ready >= 0) close(d->ready);
  }
  for (auto& c : clients_) {
    for (Urb& u : c->waiting) u.release();
    for (Urb& u : c->completed) u.release();
    g_object_unref(c->client);
  }
  if (handler_) g_object_unref(handler_);
  if (testbed_) g_object_unref(testbed_);
  if (wakeFd_ >= 0) close(wakeFd_);
}

// The first start re-executes the same program with the preload library in front of any existing
// LD_PRELOAD, and only the second start returns from here, so anything done before this call
// happens twice. execv returns only on failure, which exits with status 1.
void EmulatedUsb::runUnderPreload(char* argv[]) {
  // A variable of our own marks the second start: the preload library may
  // not say that it is loaded before a test bed exists.
  if (std::getenv("USB_KERNEL_PRELOADED")) return;
  setenv("USB_KERNEL_PRELOADED", "1", 1);
  const char* old = std::getenv("LD_PRELOAD");
  const std::string preload = std::string(USB_KERNEL_PRELOAD) + (old && *old ? std::string(":") + old : "");
  setenv("LD_PRELOAD", preload.c_str(), 1);
  execv("/proc/self/exe", argv);
  std::fprintf(stderr, "cannot start again under %s: %s\n", USB_KERNEL_PRELOAD, std::strerror(errno));
  std::exit(1);
}

// The handle-ioctl signal is connected before any device exists, and the bridge thread starts
// last, once wakeFd_ is valid.
bool EmulatedUsb::start(std::string& error) {
  testbed_ = umockdev_testbed_new();
  if (!testbed_) {
    error = "umockdev cannot create a test bed";
    return false;
  }
  handler_ = umockdev_ioctl_base_new();
  signal_ = g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(&EmulatedUsb::onIoctl), this);
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) {
    error = std::string("eventfd: ") + std::strerror(errno);
    return false;
  }
  bridge_ = std::thread([this] { bridge(); });
  return true;
}

std::string EmulatedUsb::root() const {
  gchar* dir = umockdev_testbed_get_root_dir(testbed_);
  std::string path = dir ? dir : "";
  g_free(dir);
  return path;
}

// The variables a host process needs to see the test bed: its root, and LD_PRELOAD set to the
// preload library alone.
std::map<std::string, std::string> EmulatedUsb::clientEnvironment() const {
  return {{"UMOCKDEV_DIR", root()}, {"LD_PRELOAD", USB_KERNEL_PRELOAD}};
}

namespace {

// setpriv arguments that remove the two DAC-override capabilities from the inheritable and
// bounding sets, ending in -- so the program and its arguments follow.
const std::vector<std::string> kDropOverride{kSetpriv, "--inh-caps=-dac_override,-dac_read_search",
                                             "--bounding-set=-dac_override,-dac_read_search", "--"};

// True when setpriv can give up those capabilities here (a container may
// not allow it).
bool canDropOverride() {
  // Probed once per process and cached: a child runs setpriv with those arguments on /bin/true,
  // with stderr to /dev/null, and only exit status 0 counts; 127 means the exec itself failed.
  static const bool can = [] {
    if (access(kSetpriv, X_OK) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      std::vector<char*> argv;
      for (const std::string& a : kDropOverride) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(const_cast<char*>("/bin/true"));
      argv.push_back(nullptr);
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 2);
      execv(kSetpriv, argv.data());
      _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }();
  return can;
}

}  // namespace

// A non-root host is held by file modes already; root is only when setpriv can remove its override
// capabilities.
bool EmulatedUsb::hostsObeyFilePermissions() { return geteuid() != 0 || canDropOverride(); }

std::vector<std::string> EmulatedUsb::clientCommand(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> command;
  // Root hosts are run through setpriv so that a node set to mode 0 by denyAccess refuses them
  // too.
  if (geteuid() == 0 && canDropOverride()) command = kDropOverride;
  command.push_back(program);
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

void EmulatedUsb::wake() {
  const uint64_t one = 1;
  if (wakeFd_ >= 0 && write(wakeFd_, &one, sizeof one) < 0) {
    // a full counter already wakes the bridge
  }
}

// Devices are numbered in plug order and sit on bus 1 at port number + 1; the third device plugged
// gets number 2, port 3 and the next free address.
int EmulatedUsb::plug(UsbIds ids, const std::string& readerSocket) {
  std::lock_guard lock(mutex_);
  auto device = std::make_unique<Device>();
  device->number = static_cast<int>(devices_.size());
  device->ids = ids;
  device->place = {1, static_cast<uint8_t>(devices_.size() + 1), nextAddress_++};
  device->readerSocket = readerSocket;
  attach(*device);
  devices_.push_back(std::move(device));
  wake();
  return devices_.back()->number;
}

// Adds the device's sysfs entries and node, answers its ioctls, connects it
// to its reader and announces it.
void EmulatedUsb::attach(Device& device) {
  // On a bad record nothing else is set up and plugged stays false.
  const std::string record = deviceRecord(device.ids, device.place);
  GError* error = nullptr;
  umockdev_testbed_add_from_string(testbed_, record.c_str(), &error);
  if (error) {
    g_printerr("usb_kernel: %s\n", error->message);
    g_error_free(error);
    return;
  }
  // The node is a pipe that only the test bed writes into: a host's poll
  // sees it writable exactly when there is a transfer to reap.
  const std::string node = root() + deviceNode(device.place);
  std::filesystem::create_directories(std::filesystem::path(node).parent_path());
  // A node left from an earlier attach is removed first, since mkfifo fails on an existing path.
  unlink(node.c_str());
  mkfifo(node.c_str(), 0664);
  // Opening read-write does not block on a FIFO and gives the test bed both ends; updateReady
  // fills the pipe until a write fails, so its size bounds each fill.
  device.ready = open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (device.ready >= 0) fcntl(device.ready, F_SETPIPE_SZ, 4096);
  device.readyFull = false;
  // With readyFull reset, updateReady fills the pipe unless some client of this number already has
  // completions to reap.
  updateReady(device);
  // Access stays denied across replugs, as every attach repeats the chmod.
  if (device.accessDenied) chmod(node.c_str(), 0);
  umockdev_testbed_attach_ioctl(testbed_, deviceNode(device.place).c_str(), handler_, &error);
  if (error) {
    g_printerr("usb_kernel: %s\n", error->message);
    g_error_free(error);
  }
  device.plugged = true;
  // Each attach opens a fresh reader connection and forgets frames queued before it.
  connectReader(device);
  // The add event goes out last, once the node, its ioctl handler and the reader are in place.
  umockdev_testbed_uevent(testbed_, sysfsPath(device.place).c_str(), "add");
}

void EmulatedUsb::detach(Device& device) {
  // Removal is announced first, then the handler, sysfs entries and node go.
  umockdev_testbed_uevent(testbed_, sysfsPath(device.place).c_str(), "remove");
  GError* error = nullptr;
  umockdev_testbed_detach_ioctl(testbed_, deviceNode(device.place).c_str(), &error);
  if (error) g_error_free(error);
  umockdev_testbed_remove_device(testbed_, sysfsPath(device.place).c_str());
  unlink((root() + deviceNode(device.place)).c_str());
  device.plugged = false;
}

void EmulatedUsb::connectReader(Device& device) {
  if (device.reader >= 0) close(device.reader);
  device.reader = -1;
  device.fromReader.clear();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // An empty path, or one that does not fit sun_path with its terminator, leaves reader at -1: the
  // device is there but no frame ever arrives and OUT data is dropped.
  if (device.readerSocket.empty() || device.readerSocket.size() >= sizeof address.sun_path) return;
  std::memcpy(address.sun_path, device.readerSocket.c_str(), device.readerSocket.size() + 1);
  // SEQPACKET keeps message boundaries, so each recv in the bridge takes exactly one reader frame.
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return;
  }
  device.reader = fd;
}

void EmulatedUsb::unplug(int device) {
  std::lock_guard lock(mutex_);
  unplugLocked(device);
}

void EmulatedUsb::unplugLocked(int number) {
  if (number < 0 || number >= static_cast<int>(devices_.size()) || !devices_[number]->plugged) return;
  Device& device = *devices_[number];
  for (auto& c : clients_) {
    // Clients already gone belong to an earlier plug of this number and are left alone.
    if (c->device != number || c->gone) continue;
    c->gone = true;
    while (!c->waiting.empty()) {
      Urb u = c->waiting.front();
      c->waiting.pop_front();
      finish(*c, u, -ENODEV, 0);
    }
  }
  // The hosts' descriptors stay readable for good: what remains is reaped
  // and then every call says ENODEV.
  if (device.ready >= 0) {
    // The FIFO is emptied and this end closed; the next attach creates a new one under the same
    // path.
    updateReady(device);
    char drain[4096];
    while (read(device.ready, drain, sizeof drain) > 0) {
    }
    close(device.ready);
    device.ready = -1;
  }
  detach(device);
  if (device.reader >= 0) close(device.reader);
  device.reader = -1;
  device.fromReader.clear();
  device.halted.clear();
  device.unplugAt.reset();
  // A replug delay left by an unplug fault becomes a deadline for the bridge: 500 ms gives a
  // replug half a second after this call. Without one the device stays out until replug is called.
  if (device.replugAfterMs >= 0) device.replugAt = Clock::now() + std::chrono::milliseconds(device.replugAfterMs);
  device.replugAfterMs = -1;
  wake();
}

void EmulatedUsb::replug(int device) {
  std::lock_guard lock(mutex_);
  replugLocked(device);
}

void EmulatedUsb::replugLocked(int number) {
  // Only an unplugged device can be replugged; plugged or unknown numbers are ignored.
  if (number < 0 || number >= static_cast<int>(devices_.size()) || devices_[number]->plugged) return;
  Device& device = *devices_[number];
  device.replugAt.reset();
  device.place.address = nextAddress_++;  // a device plugged in again gets a new address
  attach(device);
  wake();
}

void EmulatedUsb::denyAccess(int number) {
  std::lock_guard lock(mutex_);
  if (number < 0 || number >= static_cast<int>(devices_.size())) return;
  Device& device = *devices_[number];
  device.accessDenied = true;
  if (device.plugged) chmod((root() + deviceNode(device.place)).c_str(), 0);
}

void EmulatedUsb::faultIn(int device, int nth, Fault fault, int replugAfterMs) {
  std::lock_guard lock(mutex_);
  if (device < 0 || device >= static_cast<int>(devices_.size())) return;
  Device& d = *devices_[device];
  // nth counts from the submissions already made: with 3 IN transfers submitted, nth 2 arms the
  // fifth. A second fault on the same slot replaces the first.
  d.inFaults[d.stats.inSubmitted + nth] = {fault, replugAfterMs};
}

void EmulatedUsb::faultOut(int device, int nth, Fault fault, int replugAfterMs) {
  std::lock_guard lock(mutex_);
  if (device < 0 || device >= static_cast<int>(devices_.size())) return;
  Device& d = *devices_[device];
  d.outFaults[d.stats.outSubmitted + nth] = {fault, replugAfterMs};
}

DeviceStats EmulatedUsb::stats(int device) const {
  std::lock_guard lock(mutex_);
  if (device < 0 || device >= static_cast<int>(devices_.size())) return {};
  return devices_[device]->stats;
}

bool EmulatedUsb::plugged(int device) const {
  std::lock_guard lock(mutex_);
  return device >= 0 && device < static_cast<int>(devices_.size()) && devices_[device]->plugged;
}

int EmulatedUsb::onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
  // Every ioctl on an attached node is reported handled, failures included.
  return static_cast<EmulatedUsb*>(self)->handleIoctl(client) ? TRUE : FALSE;
}

EmulatedUsb::Client* EmulatedUsb::clientOf(UMockdevIoctlClient* c) {
  // A host is known by its umockdev client; its first ioctl registers it against the plugged
  // device whose node it opened, counting one open and keeping a reference. No match gives nullptr
  // and the ioctl fails with ENODEV.
  for (auto& client : clients_)
    if (client->client == c) return client.get();
  const std::string node = umockdev_ioctl_client_get_devnode(c);
  for (auto& d : devices_) {
    if (!d->plugged || deviceNode(d->place) != node) continue;
    auto client = std::make_unique<Client>();
    client->client = static_cast<UMockdevIoctlClient*>(g_object_ref(c));
    client->device = d->number;
    d->stats.opens++;
    clients_.push_back(std::move(client));
    return clients_.back().get();
  }
  return nullptr;
}

bool EmulatedUsb::handleIoctl(UMockdevIoctlClient* c) {
  std::lock_guard lock(mutex_);
  Client* client = clientOf(c);
  const unsigned long request = umockdev_ioctl_client_get_request(c);
  if (!client) {
    fail(c, ENODEV);
    return true;
  }
  Device& device = *devices_[client->device];
  // Reaping is checked before gone, so a host can still collect what completed before the unplug,
  // and only then gets ENODEV.
  if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
    reap(*client, device, c);
    return true;
  }
  if (client->gone) {
    fail(c, ENODEV);
    return true;
  }
  switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
      UMockdevIoctlData* d = resolve(umockdev_ioctl_client_get_arg(c), 0, sizeof(uint32_t));
      if (!d) return fail(c, EFAULT), true;
      std::memcpy(d->data, &kCapabilities, sizeof kCapabilities);
      succeed(c);
      g_object_unref(d);
      return true;
    }
    case USBDEVFS_DISCONNECT_CLAIM:
    case USBDEVFS_CLAIMINTERFACE: {
      const std::optional<unsigned> interface = readUnsigned(c);  // the first field of both
      if (!interface) return fail(c, EFAULT), true;
      if (*interface != 0) return fail(c, ENOENT), true;
      // Only interface 0 exists. A claim fails with EBUSY while another client of the same plug
      // holds it and is still connected; a host that closed without releasing does not block
      // others.
      for (auto& other : clients_)
        if (other.get() != client && other->device == client->device && !other->gone && other->claimed &&
            umockdev_ioctl_client_get_connected(other->client))
          return fail(c, EBUSY), true;
      client->claimed = true;
      succeed(c);
      return true;
    }
    case USBDEVFS_RELEASEINTERFACE:
      client->claimed = false;
      succeed(c);
      return true;
    case USBDEVFS_CLEAR_HALT: {
      const std::optional<unsigned> endpoint = readUnsigned(c);
      if (!endpoint) return fail(c, EFAULT), true;
      // Clearing a halt accepts the two bulk endpoints and one more address; each call is counted
      // even when nothing was halted.
      if (*endpoint != kBulkIn && *endpoint != kBulkOut && *endpoint != 0x81) return fail(c, ENOENT), true;
      device.halted.erase(static_cast<uint8_t>(*endpoint));
      device.stats.clearHalts++;
      succeed(c);
      return true;
    }
    case USBDEVFS_SUBMITURB:
      submit(*client, device, c);
      return true;
    case USBDEVFS_DISCARDURB:
      discard(*client, device, c);
      return true;
    case USBDEVFS_GETDRIVER:
    case USBDEVFS_IOCTL:  // no kernel driver to detach or attach
      fail(c, ENODATA);
      return true;
    default:
      fail(c, ENOTTY);
      return true;
  }
}

void EmulatedUsb::submit(Client& client, Device& device, UMockdevIoctlClient* c) {
  Urb u;
  // The argument is the host's usbdevfs_urb; its buffer field is a pointer that resolve follows,
  // so u.buffer maps the host's data for length bytes.
  u.data = resolve(umockdev_ioctl_client_get_arg(c), 0, sizeof(usbdevfs_urb));
  if (!u.data) return fail(c, EFAULT);
  const usbdevfs_urb* header = u.urb();
  const int length = header->buffer_length;
  u.endpoint = header->endpoint;
  if (header->type != USBDEVFS_URB_TYPE_BULK || (u.endpoint != kBulkIn && u.endpoint != kBulkOut) || length < 0 ||
      length > kMaxUrbLength) {
    u.release();
    return fail(c, EINVAL);
  }
  if (length > 0) {
    u.buffer = resolve(u.data, offsetof(usbdevfs_urb, buffer), static_cast<size_t>(length));
    if (!u.buffer) {
      u.release();
      return fail(c, EFAULT);
    }
  }
  u.submitted = Clock::now();
  const bool in = u.endpoint == kBulkIn;
  // Submissions are counted from 1 per direction, including ones that then fail with EPIPE; armed
  // faults are matched against this count and removed when matched, so each fires once.
  const int nth = in ? ++device.stats.inSubmitted : ++device.stats.outSubmitted;
  auto& faults = in ? device.inFaults : device.outFaults;
  if (const auto it = faults.find(nth); it != faults.end()) {
    u.fault = it->second.first;
    if (u.fault == Fault::Unplug) {
      // An unplug fault takes effect in the bridge kUnplugDelay later, while this transfer still
      // waits.
      device.unplugAt = u.submitted + kUnplugDelay;
      device.replugAfterMs = it->second.second;
      wake();
    }
    faults.erase(it);
  }
  // The submit ioctl itself succeeds; the outcome reaches the host only through reap.
  succeed(c);
  // A stall halts the endpoint until CLEAR_HALT, so this and every later transfer on it completes
  // with -EPIPE.
  if (u.fault == Fault::Stall) device.halted.insert(u.endpoint);
  if (device.halted.count(u.endpoint)) return finish(client, u, -EPIPE, 0);
  if (!in) {
    // Whatever arrives goes to the reader in packets of at most 64 bytes.
    if (u.fault != Fault::Hang && u.fault != Fault::Unplug) {
      // 150 bytes go as packets of 64, 64 and 22 data bytes, each after a 'W'. With no reader, or
      // after a failed send, the rest is dropped, yet the transfer still reports all length bytes
      // sent.
      for (int sent = 0; sent < length && device.reader >= 0; sent += kMaxPacket) {
        Bytes packet{'W'};
        const int n = std::min(kMaxPacket, length - sent);
        packet.insert(packet.end(), u.buffer->data + sent, u.buffer->data + sent + n);
        if (send(device.reader, packet.data(), packet.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) break;
      }
      return finish(client, u, 0, length);
    }
    client.waiting.push_back(u);  // completes only when cancelled or unplugged
    return;
  }
  // A zero-length-packet fault completes the IN transfer at once with no data, whatever the reader
  // has queued.
  if (u.fault == Fault::ZeroLengthPacket) {
    finish(client, u, 0, 0);
    return;
  }
  client.waiting.push_back(u);
  serve(device);
}

// Hands the reader's frames to waiting IN transfers, oldest first. A host
// that closed the node (or died) takes none: its transfers are dropped.
void EmulatedUsb::serve(Device& device) {
  // Clients are served in the order they first appeared, and each takes frames until the queue
  // runs out.
  for (auto& c : clients_) {
    if (c->device != device.number || c->gone) continue;
    if (!umockdev_ioctl_client_get_connected(c->client)) {
      for (Urb& u : c->waiting) u.release();
      c->waiting.clear();
      continue;
    }
    for (auto it = c->waiting.begin(); it != c->waiting.end() && !device.fromReader.empty();) {
      // OUT transfers and those held for an unplug fault are passed over.
      if (it->endpoint != kBulkIn || it->fault == Fault::Unplug) {
        ++it;
        continue;
      }
      if (it->fault == Fault::Hang) {
        // The device never finishes sending: the frame it was sending is lost.
        device.fromReader.pop_front();
        ++it;
        continue;
      }
      Urb u = *it;
      it = c->waiting.erase(it);
      Bytes frame = std::move(device.fromReader.front());
      device.fromReader.pop_front();
      const int room = u.length();
      // Half the frame, rounded down, goes now and the second half is put back as the next frame;
      // a 10-byte frame gives 5 bytes now and 5 later, fewer now if the buffer is smaller.
      if (u.fault == Fault::ShortPacket && frame.size() > 1) {
        const int half = static_cast<int>(frame.size() / 2);
        std::memcpy(u.buffer->data, frame.data(), static_cast<size_t>(std::min(half, room)));
        device.fromReader.push_front(Bytes(frame.begin() + half, frame.end()));
        finish(*c, u, 0, std::min(half, room));
      } else if (u.fault == Fault::Oversize || static_cast<int>(frame.size()) > room) {
        // Babble: the buffer fills up with the start of what came, the rest is lost.
        frame.resize(static_cast<size_t>(room) + kMaxPacket, 0xEE);
        std::memcpy(u.buffer->data, frame.data(), static_cast<size_t>(room));
        finish(*c, u, -EOVERFLOW, room);
      } else {
        std::memcpy(u.buffer->data, frame.data(), frame.size());
        finish(*c, u, 0, static_cast<int>(frame.size()));
      }
    }
  }
}

// Records status and actual_length in the host's URB header, queues it for reap and updates the
// node so a host polling it wakes.
void EmulatedUsb::finish(Client& client, Urb urb, int status, int actualLength) {
  usbdevfs_urb* header = urb.urb();
  header->status = status;
  header->actual_length = actualLength;
  client.completed.push_back(urb);
  updateReady(*devices_[client.device]);
}

void EmulatedUsb::reap(Client& client, Device& device, UMockdevIoctlClient* c) {
  // Both reap ioctls behave as the non-blocking one: with nothing completed the host gets EAGAIN,
  // or ENODEV once its device is gone.
  if (client.completed.empty()) return fail(c, client.gone ? ENODEV : EAGAIN);
  UMockdevIoctlData* slot = resolve(umockdev_ioctl_client_get_arg(c), 0, sizeof(void*));
  if (!slot) return fail(c, EFAULT);
  Urb u = client.completed.front();
  client.completed.pop_front();
  // The host gets the address of its own URB back, with status, length and
  // data written into its memory.
  umockdev_ioctl_data_set_ptr(slot, 0, u.data);
  succeed(c);
  g_object_unref(slot);
  // The test bed's references are dropped only after the pointer has been handed back.
  u.release();
  updateReady(device);
}

void EmulatedUsb::discard(Client& client, Device& device, UMockdevIoctlClient* c) {
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(c);
  unsigned long address = 0;
  // The argument is the host-side address of the URB, compared with client_addr of each waiting
  // one.
  std::memcpy(&address, arg->data, std::min<size_t>(sizeof address, static_cast<size_t>(arg->data_len)));
  for (auto it = client.waiting.begin(); it != client.waiting.end(); ++it) {
    if (it->data->client_addr != address) continue;
    Urb u = *it;
    client.waiting.erase(it);
    device.stats.discards++;
    device.stats.lastDiscardAfterMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - u.submitted).count();
    succeed(c);
    // A discarded transfer still completes, with -ENOENT, so the host has to reap it.
    finish(client, u, -ENOENT, 0);
    return;
  }
  fail(c, EINVAL);  // already completed: it is waiting to be reaped
}

void EmulatedUsb::updateReady(Device& device) {
  // Readiness is per device, not per client: completions of any client, gone ones included, empty
  // the pipe for every host holding the node. The non-blocking descriptor is drained or filled
  // until a call fails, and readyFull keeps either from being repeated.
  if (device.ready < 0) return;
  bool reapable = false;
  for (auto& c : clients_)
    if (c->device == device.number && !c->completed.empty()) reapable = true;
  if (reapable && device.readyFull) {
    char drain[4096];
    while (read(device.ready, drain, sizeof drain) > 0) {
    }
    device.readyFull = false;
  } else if (!reapable && !device.readyFull) {
    const std::vector<char> fill(4096, 0);
    while (write(device.ready, fill.data(), fill.size()) > 0) {
    }
    device.readyFull = true;
  }
}

// Each round builds the poll list under the lock, polls without it so ioctls can proceed, and
// handles results under the lock again; owners maps each poll slot to its device number.
void EmulatedUsb::bridge() {
  std::vector<pollfd> fds;
  std::vector<int> owners;
  for (;;) {
    int timeoutMs = -1;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      fds.assign(1, pollfd{wakeFd_, POLLIN, 0});
      owners.assign(1, -1);
      const auto now = Clock::now();
      for (auto& d : devices_) {
        if (d->reader >= 0) {
          fds.push_back({d->reader, POLLIN, 0});
          owners.push_back(d->number);
        }
        for (const auto& due : {d->unplugAt, d->replugAt}) {
          if (!due) continue;
          // The timeout is the nearest unplug or replug deadline plus 1 ms, so the deadline has
          // passed on waking: 7.4 ms left gives 7 + 1 = 8 ms, and overdue ones give 0.
          const auto ms = std::max<int64_t>(
              0, std::chrono::duration_cast<std::chrono::milliseconds>(*due - now).count() + 1);
          timeoutMs = timeoutMs < 0 ? static_cast<int>(ms) : std::min(timeoutMs, static_cast<int>(ms));
        }
      }
    }
    poll(fds.data(), fds.size(), timeoutMs);
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    if (fds[0].revents) {
      uint64_t count;
      // The eventfd is non-blocking and a read resets its counter, so this loop ends on the first
      // empty read.
      while (read(wakeFd_, &count, sizeof count) > 0) {
      }
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      Device& d = *devices_[owners[i]];
      // The reader may have been replaced or closed while the lock was free, so a result counts
      // only for the same descriptor.
      if (!fds[i].revents || d.reader != fds[i].fd) continue;
      // Room for the tag, 64 data bytes and one more; a longer message is cut to this size by
      // recv.
      uint8_t packet[1 + kMaxPacket + 1];
      const ssize_t n = recv(d.reader, packet, sizeof packet, MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) {  // omrsim went away: the device stays, but nothing answers
        close(d.reader);
        d.reader = -1;
        continue;
      }
      // Only frames tagged 'R' with at least one data byte go to IN transfers.
      if (packet[0] != 'R' || n < 2) continue;  // presence answers and the like
      if (d.fromReader.size() >= kMaxQueuedPackets) d.fromReader.pop_front();
      d.fromReader.emplace_back(packet + 1, packet + n);
      serve(d);
    }
    const auto now = Clock::now();
    for (auto& d : devices_) {
      // An unplug that arms a replug sets a later deadline, which the next round's poll timeout
      // covers.
      if (d->unplugAt && now >= *d->unplugAt) unplugLocked(d->number);
      if (d->replugAt && now >= *d->replugAt) replugLocked(d->number);
    }
  }
}

}  // namespace usbk
