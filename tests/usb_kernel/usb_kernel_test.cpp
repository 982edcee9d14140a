// The reader through the whole chain: libmarkdev -> libch375usb -> libusb's
// Linux code -> the kernel's USB interface, emulated -> omrsim. Hosts are
// separate programs (omrcmd, markdev_lines, a markbench test) run against
// the emulated bus; this process holds the bus and its faults.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "emulated_usb.h"
#include "line_host.h"
#include "virtual_reader.h"

namespace {

using e2e::TempDir;
using e2e::VirtualReader;
using usbk::EmulatedUsb;
using usbk::Fault;
using Clock = std::chrono::steady_clock;

// The build paths from which every VirtualReader in these tests is started.
const e2e::BuildPaths kPaths{MARKDEV_LIBRARY_PATH, CH375SIM_PATH, OMRSIM_PATH};
// Its first character is a digit, so omrcmd's isReadBack treats it as a read-back and expects a
// window as long as the text itself.
const std::string kReadBack = "001" + std::string(100, ' ') + "/";  // RxData from position 1, 104 bytes
// Starts with 'r', so it is also a read-back, with a 108-byte window. Its answer carries the model
// name that the tests look for.
const std::string kModelBack = "r A 001" + std::string(100, ' ') + "/";

// Each test gets a fresh temporary directory and a fresh emulated bus. Hosts started by a test
// reach only that bus.
class UsbKernel : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // A fatal failure in SetUp keeps gtest from running the test body.
    ASSERT_TRUE(usb.start(error)) << error;
  }

  // The reader seen by the host: USB only, through libch375usb.
  std::map<std::string, std::string> hostEnvironment() const {
    // Starts from the bus's client environment, then makes markdev load the built libch375usb.
    auto env = usb.clientEnvironment();
    env["MARKDEV_CH375_LIBRARY"] = CH375USB_PATH;
    // These paths in dir are not created by any test here.
    env["MARKDEV_COM1"] = dir.file("no-com1");
    env["MARKDEV_COM2"] = dir.file("no-com2");
    return env;
  }

  // Runs a host program to its end.
  struct Result {
    // Stays -1 when the child could not be started.
    int status = -1;
    std::string out, err;
  };
  // Each call reuses host.out and host.err, so a later run overwrites the files of an earlier one.
  Result run(const std::string& program, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& extraEnv = {},
             std::chrono::seconds timeout = std::chrono::seconds(240)) {
    // command[0] is the program to start, and the rest are its arguments.
    const auto command = EmulatedUsb::clientCommand(program, args);
    e2e::ChildProcess child;
    const std::string out = dir.file("host.out"), err = dir.file("host.err");
    Result r;
    auto env = hostEnvironment();
    // std::map::insert keeps existing keys, so extraEnv cannot replace a variable that
    // hostEnvironment already set.
    env.insert(extraEnv.begin(), extraEnv.end());
    // On a failed start, status stays -1 and out and err stay empty.
    if (!child.start(command[0], std::vector<std::string>(command.begin() + 1, command.end()), env, out, err))
      return r;
    const int status = child.wait(timeout);
    r.status = status;
    r.out = e2e::readFile(out);
    r.err = e2e::readFile(err);
    return r;
  }

  // markdev_lines, driven command by command.
  bool startLines(usbk::LineHost& host) {
    // markdev_lines is given the markdev library path as its only argument. Its standard error
    // goes to lines.err in dir.
    return host.start(EmulatedUsb::clientCommand(MARKDEV_LINES_PATH, {MARKDEV_LIBRARY_PATH}), hostEnvironment(),
                      dir.file("lines.err"));
  }

  TempDir dir;
  EmulatedUsb usb;
};

// Text after the last newline is dropped. "a\n\nb\n" gives {"a", "", "b"}, and "a\nb" gives {"a"}.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    out.push_back(text.substr(start, end - start));
  return out;
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  // The search resumes one byte after each match, so overlapping matches count: "aa" occurs twice
  // in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// What omrcmd prints for the commands of a technician's session; the same
// texts through the simulated USB library give the reference.
std::vector<std::string> sessionTexts(const std::string& formatFile) {
  // Of the 16 texts, the nine that are not read-backs (first character neither 'r' nor a digit)
  // produce the nine short status lines that the first test expects.
  return {"R m/",  "v/",    kModelBack, "R sn/", kReadBack, "R fv/",    kReadBack, "R gcv/",
          kReadBack, "S " + formatFile + "/", "R/", kReadBack, "H 001/", kReadBack, "X 05/", "r ALL/"};
}

TEST_F(UsbKernel, OmrcmdSessionMatchesTheSimulatedLibrary) {
  // Each temporary ofstream closes at the end of its statement, so both files are complete before
  // the readers and omrcmd open them.
  std::ofstream(dir.file("deck.txt")) << "card 30\nstring 20240101 ABCD 0123\ncurve 5 flat 300 200\ncard 07\n";
  std::ofstream(dir.file("format.txt")) << "B/\nL 051 23 40/\n";
  const std::vector<std::string> options{"--deck", dir.file("deck.txt"), "--seed", "7"};
  VirtualReader reader(kPaths, options);
  // A second omrsim with the same deck and seed serves the reference run, so both runs start from
  // the same reader state.
  VirtualReader reference(kPaths, options);
  ASSERT_TRUE(reader.ready() && reference.ready());
  usb.plug(usbk::kReaderIds, reader.usbSocket());

  const Result got = run(OMRCMD_PATH, sessionTexts(dir.file("format.txt")));
  e2e::ChildProcess simulated;
  // The reference run reaches its reader through the simulated USB library instead of the emulated
  // kernel interface.
  auto env = reference.environment(e2e::Route::Usb);
  env["MARKDEV_COM1"] = dir.file("no-com1");
  ASSERT_TRUE(simulated.start(OMRCMD_PATH, sessionTexts(dir.file("format.txt")), env, dir.file("sim.out"),
                              dir.file("sim.err")));
  // "S file/" answers "0K", so omrcmd's status says a text was not "OK".
  ASSERT_EQ(simulated.wait(std::chrono::seconds(120)), 1) << e2e::readFile(dir.file("sim.err"));

  EXPECT_EQ(got.status, 1) << got.err;
  // The outputs must match byte for byte, so any difference introduced by libusb or the emulation
  // fails here.
  EXPECT_EQ(got.out, e2e::readFile(dir.file("sim.out")));
  const auto out = lines(got.out);
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[0], "U");
  // Status lines: identity, calibration, format, card, gray line, curve.
  std::vector<std::string> statuses;
  for (const std::string& l : out)
    if (l.size() <= 2) statuses.push_back(l);
  EXPECT_EQ(statuses, (std::vector<std::string>{"U", "OK", "OK", "OK", "OK", "0K", "OK", "OK", "OK"}));
  EXPECT_NE(got.out.find("|OMR48-SIM-U"), std::string::npos);
  EXPECT_NE(got.out.find("|20240101 ABCD 01|"), std::string::npos) << "the card's string";
  // The reader must have seen no protocol violation during the whole session.
  EXPECT_TRUE(reader.violations().empty()) << testing::PrintToString(reader.violations());
}

TEST_F(UsbKernel, FirmwareOf256KiBWrittenAndBackedUpIdentical) {
  VirtualReader reader(kPaths, {}, false);
  ASSERT_TRUE(reader.ready());
  usb.plug(usbk::kReaderIds, reader.usbSocket());
  // 262144 bytes is the largest image omrcmd accepts: a larger file is refused as too large.
  std::vector<char> image(262144);
  uint32_t x = 12345;
  // A linear congruential sequence. Each byte takes bits 16 to 23 of the new state, so
  // neighbouring blocks differ and a misplaced block shows in the comparison.
  for (char& b : image) b = static_cast<char>((x = x * 1103515245 + 12345) >> 16);
  // Binary mode keeps every byte unchanged.
  std::ofstream(dir.file("image.bin"), std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));

  // With --verify, omrcmd exits 0 only after reading the image back and finding it identical.
  const Result write = run(OMRCMD_PATH, {"--write", dir.file("image.bin"), "--verify"});
  ASSERT_EQ(write.status, 0) << write.out << write.err;
  const Result backup = run(OMRCMD_PATH, {"--backup", dir.file("backup.bin")});
  ASSERT_EQ(backup.status, 0) << backup.out << backup.err;
  // A separate omrcmd process reads the whole image back, so the match does not depend on state
  // left by the writing process.
  EXPECT_EQ(e2e::readFile(dir.file("backup.bin")), std::string(image.begin(), image.end()));
}


// One fault on one transfer of a command's exchange, and what the host gets
// for that command and the one after it.
struct TransferFault {
  const char* name;
  bool in;      // on the bulk IN (answer) or OUT (command) transfer
  Fault fault;
  int times;    // on this many transfers in a row
  const char* reply;       // for "v/"
  // The number of clear-halt requests the bus counts after the faulted command.
  int clearHalts;
  // A halt that stays keeps the reader's answer in the device: the next
  // read gets it. What follows such a failure is not checked here.
  bool followUp = true;
};

// Makes gtest print a case by its name instead of by its raw bytes.
void PrintTo(const TransferFault& f, std::ostream* os) { *os << f.name; }

class TransferFaults : public UsbKernel, public testing::WithParamInterface<TransferFault> {};

// Sending "R m/" first opens the device before any fault is armed, so the faults fall on the
// transfers of "v/".
TEST_P(TransferFaults, CommandGetsItsReplyAndTheNextGoesOn) {
  const TransferFault& f = GetParam();
  VirtualReader reader(kPaths, {});
  ASSERT_TRUE(reader.ready());
  const int device = usb.plug(usbk::kReaderIds, reader.usbSocket());
  usbk::LineHost host;
  ASSERT_TRUE(startLines(host));
  ASSERT_EQ(host.ask("R m/"), "U");
  for (int i = 1; i <= f.times; ++i) {
    // Faults are armed on transfers 1 to f.times, in the chosen direction only.
    if (f.in) usb.faultIn(device, i, f.fault);
    else usb.faultOut(device, i, f.fault);
  }
  EXPECT_EQ(host.ask("v/"), f.reply);
  // One stall gives one clear-halt, and a stall on two transfers gives two. The packet-size faults
  // give none.
  EXPECT_EQ(usb.stats(device).clearHalts, f.clearHalts);
  if (!f.followUp) return;
  // The commands after the fault must get normal answers, showing that no leftover data or halt
  // shifted the exchange.
  EXPECT_EQ(host.ask("v/"), "OK");
  EXPECT_EQ(host.ask(kModelBack), "OMR48-SIM-U");
  EXPECT_EQ(host.ask("R m/"), "U");
  EXPECT_TRUE(reader.violations().empty()) << testing::PrintToString(reader.violations());
}

// A short or zero-length packet is tolerated and still gives "OK". A stall on two transfers and a
// packet larger than asked give "08".
INSTANTIATE_TEST_SUITE_P(
    UsbKernel, TransferFaults,
    testing::Values(TransferFault{"StallOnTheAnswer", true, Fault::Stall, 1, "OK", 1},
                    TransferFault{"StallOnTheCommand", false, Fault::Stall, 1, "OK", 1},
                    TransferFault{"StallThatStays", true, Fault::Stall, 2, "08", 2, false},
                    TransferFault{"ShortPacketMidFrame", true, Fault::ShortPacket, 1, "OK", 0},
                    TransferFault{"ZeroLengthPacket", true, Fault::ZeroLengthPacket, 1, "OK", 0},
                    TransferFault{"PacketLargerThanAsked", true, Fault::Oversize, 1, "08", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UsbKernel, TransferThatNeverCompletesEndsAtTheLibrarysTimeOut) {
  VirtualReader reader(kPaths, {});
  ASSERT_TRUE(reader.ready());
  const int device = usb.plug(usbk::kReaderIds, reader.usbSocket());
  usbk::LineHost host;
  ASSERT_TRUE(startLines(host));
  ASSERT_EQ(host.ask("R m/"), "U");
  // The IN transfer of "v/" is never completed by the device, so only the library's own time-out
  // can end it.
  usb.faultIn(device, 1, Fault::Hang);
  EXPECT_EQ(host.ask("v/"), "08");
  // markdev sets 9000 ms; libusb cancels the transfer when it runs out.
  const usbk::DeviceStats stats = usb.stats(device);
  // Exactly one transfer was cancelled.
  EXPECT_EQ(stats.discards, 1);
  EXPECT_GE(stats.lastDiscardAfterMs, 9000);
  // The upper bound fails a cancel that comes far later than markdev's 9000 ms.
  EXPECT_LT(stats.lastDiscardAfterMs, 30000);
  // After the cancel, the next command gets its own answer.
  EXPECT_EQ(host.ask("v/"), "OK");
}

TEST_F(UsbKernel, UnpluggedMidTransferThenFoundAgain) {
  VirtualReader reader(kPaths, {});
  ASSERT_TRUE(reader.ready());
  const int device = usb.plug(usbk::kReaderIds, reader.usbSocket());
  usbk::LineHost host;
  ASSERT_TRUE(startLines(host));
  ASSERT_EQ(host.ask("R m/"), "U");
  // The device leaves the bus during the answer of "v/".
  usb.faultIn(device, 1, Fault::Unplug);
  EXPECT_EQ(host.ask("v/"), "08");
  // The fault removed the device from the bus.
  EXPECT_FALSE(usb.plugged(device));
  EXPECT_EQ(host.ask("R m/"), "08");  // nothing attached
  usb.replug(device);
  // After replug, the same host finds the reader again without being restarted.
  EXPECT_EQ(host.ask("R m/"), "U");
  EXPECT_EQ(host.ask("v/"), "OK");
  EXPECT_EQ(host.ask(kModelBack), "OMR48-SIM-U");
  EXPECT_EQ(usb.stats(device).opens, 2);  // opened again after it came back, once
}

TEST_F(UsbKernel, HostKilledInTheMiddleOfATransferLeavesTheReaderToTheNext) {
  VirtualReader reader(kPaths, {});
  ASSERT_TRUE(reader.ready());
  const int device = usb.plug(usbk::kReaderIds, reader.usbSocket());
  {
    usbk::LineHost host;
    ASSERT_TRUE(startLines(host));
    ASSERT_EQ(host.ask("R m/"), "U");
    usb.faultIn(device, 1, Fault::Hang);
    // The 500 ms limit is far below the library's 9000 ms time-out, so the host is still waiting
    // when the block ends and destroys it.
    EXPECT_EQ(host.ask("v/", std::chrono::milliseconds(500)), std::nullopt);  // killed while it waits
  }
  // A fresh host process must be able to open the reader and get normal answers, even though the
  // previous host died with a transfer pending.
  usbk::LineHost next;
  ASSERT_TRUE(startLines(next));
  EXPECT_EQ(next.ask("R m/"), "U");
  EXPECT_EQ(next.ask("v/"), "OK");
}

TEST_F(UsbKernel, NoPermissionIsExplainedOnce) {
  // Without file permissions being obeyed, the denied device would still open and the test would
  // prove nothing.
  if (!EmulatedUsb::hostsObeyFilePermissions())
    GTEST_SKIP() << "running as root without the means (setpriv) to give up overriding file permissions";
  VirtualReader reader(kPaths, {});
  ASSERT_TRUE(reader.ready());
  usb.denyAccess(usb.plug(usbk::kReaderIds, reader.usbSocket()));
  const Result r = run(OMRCMD_PATH, {"R m/", "v/", "R m/"});
  // Each of the three commands fails with "08".
  EXPECT_EQ(r.out, "08\n08\n08\n");
  // The explanation must appear once, not once per command. Bus 001 and device 002 match
  // UsbPlace's default bus and address.
  EXPECT_EQ(count(r.err, "no permission to open the reader on USB bus 001 device 002"), 1) << r.err;
  EXPECT_EQ(count(r.err, "60-omr-reader.rules"), 1) << r.err;
}

TEST_F(UsbKernel, AnotherVendorsDeviceIsPassedOver) {
  VirtualReader reader(kPaths, {});
  ASSERT_TRUE(reader.ready());
  // A device with other ids is plugged first, with no socket behind it.
  const int other = usb.plug({0x046d, 0xc077}, "");
  usb.plug(usbk::kReaderIds, reader.usbSocket());
  const Result r = run(OMRCMD_PATH, {"R m/", "v/", kModelBack});
  EXPECT_EQ(lines(r.out).at(0), "U");
  EXPECT_NE(r.out.find("|OMR48-SIM-U"), std::string::npos) << r.out;
  // The device with other ids is never opened, so the reader is chosen by its ids before any
  // device is opened.
  EXPECT_EQ(usb.stats(other).opens, 0);
}

TEST_F(UsbKernel, OfTwoReadersTheFirstIsDeviceZero) {
  VirtualReader first(kPaths, {"--model", "OMR48-FIRST-U"});
  VirtualReader second(kPaths, {"--model", "OMR48-SECOND-U"});
  ASSERT_TRUE(first.ready() && second.ready());
  const int a = usb.plug(usbk::kReaderIds, first.usbSocket());
  // Both devices carry the reader's ids. Only the order of plugging tells them apart.
  const int b = usb.plug(usbk::kReaderIds, second.usbSocket());
  usbk::LineHost host;
  ASSERT_TRUE(startLines(host));
  // Two rounds check that the choice stays on the first reader across exchanges.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(host.ask("v/"), "OK");
    EXPECT_EQ(host.ask(kModelBack), "OMR48-FIRST-U");
  }
  // Each device is opened at most once: the first is not reopened between commands, and the second
  // is never opened.
  EXPECT_EQ(usb.stats(a).opens, 1);
  EXPECT_EQ(usb.stats(b).opens, 0);
}

#ifdef MARKBENCH_USB_TEST_PATH
TEST_F(UsbKernel, MarkbenchStartsUpShowingTheReadersIdentity) {
  VirtualReader reader(kPaths, {});
  ASSERT_TRUE(reader.ready());
  const int device = usb.plug(usbk::kReaderIds, reader.usbSocket());
  // The Qt test runs offscreen, with its config, runtime and cache directories placed inside dir.
  const Result r = run(MARKBENCH_USB_TEST_PATH, {"startupShowsTheReadersIdentity"},
                       {{"QT_QPA_PLATFORM", "offscreen"},
                        {"XDG_CONFIG_HOME", dir.file("config")},
                        {"XDG_RUNTIME_DIR", dir.file("runtime")},
                        {"XDG_CACHE_HOME", dir.file("cache")}});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("PASS   : MarkbenchUsbTest::startupShowsTheReadersIdentity()"), std::string::npos) << r.out;
  // The probe and the four identity answers came through the emulated interface.
  EXPECT_GE(usb.stats(device).inSubmitted, 5);
  // The reader must have seen no protocol violation while markbench started up.
  EXPECT_TRUE(reader.violations().empty()) << testing::PrintToString(reader.violations());
}
#endif

}  // namespace

int main(int argc, char* argv[]) {
  // runUnderPreload gets argv before InitGoogleTest removes the gtest flags from it.
  EmulatedUsb::runUnderPreload(argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
