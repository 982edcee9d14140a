// The serial transport over a real pseudo-terminal with a scripted reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

#include "api/library.h"
#include "api/system_connector.h"
#include "pty_peer.h"
#include "scripted_transport.h"
#include "transport/serial/serial_port.h"

namespace markdev::test {
namespace {

// A 'U' payload goes out through sendPayload over a real pseudo-terminal; the peer answers every
// frame with one data frame holding AA, which must land in rxData.
TEST(Serial, FramesGoOutBehindThePreambleAndAnswersAreFed) {
  PtyPeer peer;
  peer.responder = [](const Bytes&) { return dataFrame({0xAA}); };
  peer.start();
  SerialPort port;
  ASSERT_TRUE(port.open(peer.path()));
  auto link = std::make_unique<Link>();
  link->transport = &port;
  const Bytes u{'U'};
  ASSERT_TRUE(sendPayload(*link, u, 'C', false));
  EXPECT_EQ(link->rxData[0], 0xAA);
  // Continue and retransmit requests carry the preamble too.
  peer.setResponder([](const Bytes& f) { return f[5] == 0x46 ? frame(2, 2, 'D', {2}) : Bytes{}; });
  // The peer pushes frame 1 of 2 unasked. After it is read, the continue request is the frame
  // whose first payload byte (f[5], after 1B, count, index, kind and length) is 46, so the
  // responder sends frame 2 of 2 holding 2.
  peer.write(frame(2, 1, 'D', {1}));
  // Resetting before each wait makes frameComplete and payload describe only the frame of that
  // wait.
  link->rx.reset();
  port.waitFrame(link->rx, false);
  ASSERT_TRUE(link->rx.frameComplete);
  port.sendFrame(kContinueRequest);
  link->rx.reset();
  port.waitFrame(link->rx, false);
  EXPECT_TRUE(link->rx.frameComplete);
  EXPECT_EQ(link->rx.payload()[0], 2);
  peer.stop();
  // Exactly two frames reached the peer, each behind three zero bytes: the probe with payload 55
  // and the continue request with payload 46.
  EXPECT_EQ(peer.rawReceived(), (Bytes{0, 0, 0, 0x1B, 0x01, 0x01, 0x43, 0x01, 0x55, 0x0C,
                                       0, 0, 0, 0x1B, 0x01, 0x01, 0x43, 0x01, 0x46, 0x1F}));
}

// No responder runs, so nothing arrives: both kinds of wait must end on their own with no frame,
// and a quiet line must not count as lost.
TEST(Serial, SilentLineEndsTheWaitWithoutAFrame) {
  PtyPeer peer;
  SerialPort port;
  ASSERT_TRUE(port.open(peer.path()));
  Receiver rx;
  port.waitFrame(rx, true);
  EXPECT_FALSE(rx.frameComplete);
  port.waitFrame(rx, false);
  EXPECT_FALSE(rx.frameComplete);
  EXPECT_FALSE(port.lineLost());
}

// An unheld path probes as free. Once this process holds it, probePort and a second open both
// fail, and after a hang-up the next wait sets lineLost.
TEST(Serial, HeldPortsAreNotFreeAndVanishedLinesAreNoticed) {
  PtyPeer peer;
  EXPECT_TRUE(probePort(peer.path()));
  EXPECT_FALSE(probePort(peer.path() + "-missing"));
  SerialPort port;
  ASSERT_TRUE(port.open(peer.path()));
  EXPECT_FALSE(probePort(peer.path()));
  SerialPort second;
  EXPECT_FALSE(second.open(peer.path()));
  peer.hangUp();
  Receiver rx;
  port.waitFrame(rx, false);
  EXPECT_TRUE(port.lineLost());
  // A regular file is no serial port.
  EXPECT_FALSE(port.open("/proc/self/status"));
}

// Port 1 names a path that does not exist, so the connector must move on to port 2, where the peer
// answers the 55 probe with data AA and anything else with 'O'.
TEST(Serial, ConnectorFindsTheReaderOnPortTwo) {
  PtyPeer peer;
  peer.responder = [](const Bytes& f) { return f[5] == 0x55 ? dataFrame({0xAA}) : answer('O'); };
  peer.start();
  ::setenv("MARKDEV_COM1", "/nonexistent/port1", 1);
  ::setenv("MARKDEV_COM2", peer.path().c_str(), 1);
  SystemConnector connector;
  auto lib = std::make_unique<Library>();
  lib->connector = &connector;
  // The first "Z/" leaves "U" in the buffer and the repeat leaves "OK".
  omrS(*lib, "Z/");
  char buffer[64];
  omrG(*lib, buffer);
  EXPECT_STREQ(buffer, "U");
  omrS(*lib, "Z/");
  omrG(*lib, buffer);
  EXPECT_STREQ(buffer, "OK");
  ::unsetenv("MARKDEV_COM1");
  ::unsetenv("MARKDEV_COM2");
}

// The reader's line vanishes between two commands (an adapter pulled out)
// and the reader comes back at the same path: the next command finds it at
// once, instead of failing on the dead line first.
TEST(Serial, ReaderBackAtTheSamePathAnswersTheFirstCommand) {
  const auto answerProbe = [](const Bytes& f) { return f[5] == 0x55 ? dataFrame({0xAA}) : answer('O'); };
  PtyPeer first;
  first.responder = answerProbe;
  first.start();
  // The name carries the process id so concurrent runs do not share it; port 1 is the symlink,
  // which can later be pointed at a new pty.
  const std::string link = ::testing::TempDir() + "markdev-com1-" + std::to_string(::getpid());
  ::unlink(link.c_str());
  ASSERT_EQ(::symlink(first.path().c_str(), link.c_str()), 0);
  ::setenv("MARKDEV_COM1", link.c_str(), 1);
  ::setenv("MARKDEV_COM2", "/nonexistent/port2", 1);
  SystemConnector connector;
  auto lib = std::make_unique<Library>();
  lib->connector = &connector;
  char buffer[64];
  omrS(*lib, "R m/");
  omrG(*lib, buffer);
  EXPECT_STREQ(buffer, "U");

  // The first peer hangs up, the symlink moves to a fresh pty, and the next command must get "U"
  // straight away.
  first.hangUp();
  PtyPeer second;
  second.responder = answerProbe;
  second.start();
  ::unlink(link.c_str());
  ASSERT_EQ(::symlink(second.path().c_str(), link.c_str()), 0);
  omrS(*lib, "R m/");
  omrG(*lib, buffer);
  EXPECT_STREQ(buffer, "U");
  ::unlink(link.c_str());
  ::unsetenv("MARKDEV_COM1");
  ::unsetenv("MARKDEV_COM2");
}

}  // namespace
}  // namespace markdev::test

namespace markdev::test {
namespace {

// A stale frame with payload 55 arrives before anyone waits; sendPayload must still return the
// later AA answer.
TEST(Serial, LateBytesFromAnEarlierExchangeAreNotTakenAsTheAnswer) {
  PtyPeer peer;
  SerialPort port;
  ASSERT_TRUE(port.open(peer.path()));
  peer.write(dataFrame({0x55}));  // arrives while nobody waits
  // The 20 ms pause lets the stale frame reach the port's input before the responder starts.
  usleep(20000);
  peer.responder = [](const Bytes&) { return dataFrame({0xAA}); };
  peer.start();
  auto link = std::make_unique<Link>();
  link->transport = &port;
  const Bytes u{'U'};
  ASSERT_TRUE(sendPayload(*link, u, 'C', false));
  EXPECT_EQ(link->rxData[0], 0xAA);
}

}  // namespace
}  // namespace markdev::test
