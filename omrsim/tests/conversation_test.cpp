/*
 * Drives the reader model frame by frame through the Harness and checks its answers. The tests
 * cover probes, long replies split into 58-byte payloads with continue and retransmit requests,
 * multi-frame commands and sequence errors. They also cover the format download and challenge that
 * come before a card read, and firmware writing and backup on the USB link, some of it with fault
 * options. Most tests also check how many host mistakes were counted as violations.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "auth.h"
#include "firmware_image.h"
#include "harness.h"

namespace omrsim {
namespace {

using testing::Harness;

// The probe 0x55 gets one data frame, count 1, index 1, with the single payload byte 0xAA and a
// valid check.
TEST(Conversation, AnswersTheProbeWithOneDataByte) {
  Harness h;
  const auto frames = h.Command({0x55});
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(frames[0].check_ok);
  EXPECT_EQ(frames[0].frame, (Frame{1, 1, 'D', {0xAA}}));
}

TEST(Conversation, SendsLongDataFrameByFrameOnContinue) {
  Harness h;
  auto first = h.Command({0x7D});  // 96 calibration bytes: 58 + 38
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].frame.count, 2);
  EXPECT_EQ(first[0].frame.index, 1);
  EXPECT_EQ(first[0].frame.payload.size(), 58u);

  // A RetransmitRequest brings the same frame again.
  auto again = h.Retransmit();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].frame, first[0].frame);

  auto second = h.Continue();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].frame.index, 2);
  EXPECT_EQ(second[0].frame.payload.size(), 38u);
  EXPECT_EQ(h.log_.violations(), 0u);

  // Nothing follows the last frame: a further ContinueRequest is the host's fault.
  EXPECT_EQ(Harness::CodeOf(h.Continue()), 'N');
  EXPECT_EQ(h.log_.violations(), 1u);
}

TEST(Conversation, CurveOfEightThousandSamplesFitsOneReply) {
  ModelConfig config = testing::TestConfig();
  // One card with 3 lines and a channel-5 ramp of 8192 samples rising from 10 to 250. 141 full
  // frames hold 8178 bytes, and the 142nd holds the remaining 14.
  auto deck = ParseDeck("card\nlines 3\ncurve 5 ramp 8192 10 250\n", 1);
  config.deck = std::get<Deck>(deck);
  Harness h(config);
  // Setting the state directly skips the format download and the challenge. 0x30 is the status
  // that the full sequence below also reaches.
  h.model_.mutable_state().format_loaded = true;
  h.model_.mutable_state().auth_ok = true;
  ASSERT_EQ(h.Fetch({0x70}), Bytes{0x30});
  const auto first = h.Command({0x78, 5});
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].frame.count, 142);  // ceil(8192 / 58)
  const Bytes curve = h.Fetch({0x78, 5});
  ASSERT_EQ(curve.size(), 8192u);
  EXPECT_EQ(curve.front(), 10);
  EXPECT_EQ(curve.back(), 250);
}

TEST(Conversation, DamagedFrameIsAnsweredTAndChangesNothing) {
  Harness h;
  // The damaged frame is answered 'T' and does nothing: the probe afterwards still works, and no
  // violation is counted.
  EXPECT_EQ(Harness::CodeOf(h.Send(Frame{1, 1, 'C', {0x7D}}, /*damaged=*/true)), 'T');
  auto frames = h.Command({0x55});
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].frame.payload, Bytes{0xAA});
  EXPECT_EQ(h.log_.violations(), 0u);
}

TEST(Conversation, MultiFrameCommandIsAcknowledgedFrameByFrame) {
  Harness h;
  h.model_.mutable_state().vendor_unlocked = true;
  Bytes message{0xBB};
  const std::string oem(100, 'x');
  message.insert(message.end(), oem.begin(), oem.end());  // 101 bytes: 58 + 43
  // Both frames of the 101-byte command are answered 'O', and oem_text is set once the message is
  // complete.
  EXPECT_EQ(Harness::CodeOf(h.Send(Frame{2, 1, 'C', Bytes(message.begin(), message.begin() + 58)})), 'O');
  EXPECT_EQ(Harness::CodeOf(h.Send(Frame{2, 2, 'C', Bytes(message.begin() + 58, message.end())})), 'O');
  EXPECT_EQ(h.model_.state().oem_text, oem);
  EXPECT_EQ(h.log_.violations(), 0u);
}

TEST(Conversation, RefusesMessagesOutOfSequence) {
  struct Case {
    const char* what;
    std::vector<Frame> frames;
    uint8_t last_code;
  };
  // The last case is still answered 'O', yet it counts as a violation, the same as the refused
  // cases.
  const Case cases[] = {
      {"starts at index 2", {Frame{2, 2, 'C', {0x55}}}, 'N'},
      {"skips an index", {Frame{3, 1, 'D', Bytes(58, 1)}, Frame{3, 3, 'D', {1}}}, 'N'},
      {"changes its count", {Frame{3, 1, 'D', Bytes(58, 1)}, Frame{2, 2, 'D', {1}}}, 'N'},
      {"changes its kind", {Frame{2, 1, 'D', Bytes(58, 1)}, Frame{2, 2, 'C', {1}}}, 'N'},
      {"status frame from the host", {Frame{1, 1, 'S', {0x55}}}, 'N'},
      {"short frame before the last", {Frame{2, 1, 'C', {0xBB, 1}}}, 'O'},
  };
  for (const Case& c : cases) {
    // A fresh Harness for each case keeps the violation counts separate.
    Harness h;
    std::vector<ReceivedFrame> answer;
    for (const Frame& f : c.frames) answer = h.Send(f);
    EXPECT_EQ(Harness::CodeOf(answer), c.last_code) << c.what;
    EXPECT_EQ(h.log_.violations(), 1u) << c.what;
    // The link is usable again right after.
    const auto probe = h.Command({0x55});
    ASSERT_EQ(probe.size(), 1u) << c.what;
    EXPECT_EQ(probe[0].frame.payload, Bytes{0xAA}) << c.what;
  }
}

TEST(Conversation, FormatDownloadThenChallengeThenCardRead) {
  Harness h;
  // The status goes from 0x01 with no format, to 0x16 once a format is loaded but the challenge is
  // not yet answered, to 0x30 after a correct answer.
  EXPECT_EQ(h.Fetch({0x70}), Bytes{0x01});  // no format yet
  EXPECT_EQ(Harness::CodeOf(h.Command({0x53})), 'O');
  Bytes image(70, 0xFE);  // two frames: 58 + 12
  EXPECT_EQ(Harness::CodeOf(h.Send(Frame{2, 1, 'D', Bytes(image.begin(), image.begin() + 58)})), 'O');
  EXPECT_EQ(Harness::CodeOf(h.Send(Frame{2, 2, 'D', Bytes(image.begin() + 58, image.end())})), 'O');
  EXPECT_EQ(h.model_.state().format_image, image);

  // Until the host has answered the challenge the reader reads no card.
  EXPECT_EQ(h.Fetch({0x70}), Bytes{0x16});
  Bytes challenge = h.Fetch({0xEF});
  ASSERT_EQ(challenge.size(), 4u);
  // The challenge arrives as four bytes, most significant first; the answer is sent back in the
  // same order.
  uint32_t c = uint32_t(challenge[0]) << 24 | uint32_t(challenge[1]) << 16 | uint32_t(challenge[2]) << 8 | challenge[3];
  // XOR with 1 flips the lowest bit, so this answer is certain to differ from the right one.
  const uint32_t wrong = ComputeAnswer(c) ^ 1;
  EXPECT_EQ(Harness::CodeOf(h.Command({0xEE, uint8_t(wrong >> 24), uint8_t(wrong >> 16), uint8_t(wrong >> 8), uint8_t(wrong)})), 'N');
  EXPECT_EQ(h.Fetch({0x70}), Bytes{0x16});

  // A new challenge is fetched after the failed answer, so the test does not rely on the old one
  // still being valid.
  challenge = h.Fetch({0xEF});
  c = uint32_t(challenge[0]) << 24 | uint32_t(challenge[1]) << 16 | uint32_t(challenge[2]) << 8 | challenge[3];
  const uint32_t right = ComputeAnswer(c);
  EXPECT_EQ(Harness::CodeOf(h.Command({0xEE, uint8_t(right >> 24), uint8_t(right >> 16), uint8_t(right >> 8), uint8_t(right)})), 'O');
  EXPECT_EQ(h.Fetch({0x70}), Bytes{0x30});
  const Bytes text = h.Fetch({0x71});
  const std::string& expected = h.model_.config().deck.cards[0].text;
  // The card text comes back with a single trailing 0 byte.
  ASSERT_EQ(text.size(), expected.size() + 1);
  EXPECT_EQ(std::string(text.begin(), text.end() - 1), expected);
  EXPECT_EQ(text.back(), 0);
  EXPECT_EQ(h.log_.violations(), 0u);
}

TEST(Conversation, RetransmitRequestInsideAMessageRepeatsTheAnswerAndKeepsTheMessage) {
  Harness h;
  EXPECT_EQ(Harness::CodeOf(h.Command({0x53})), 'O');
  Bytes image(70, 0xFE);  // two frames: 58 + 12
  EXPECT_EQ(Harness::CodeOf(h.Send(Frame{2, 1, 'D', Bytes(image.begin(), image.begin() + 58)})), 'O');
  // The host got the 'O' damaged and asks for it again, then sends frame 2.
  EXPECT_EQ(Harness::CodeOf(h.Retransmit()), 'O');
  EXPECT_EQ(Harness::CodeOf(h.Send(Frame{2, 2, 'D', Bytes(image.begin() + 58, image.end())})), 'O');
  EXPECT_EQ(h.model_.state().format_image, image);
  EXPECT_EQ(h.log_.violations(), 0u);
}

TEST(Conversation, DataMessageWithoutDownloadCommandIsRefused) {
  Harness h;
  EXPECT_EQ(Harness::CodeOf(h.Send(Frame{1, 1, 'D', {1, 2, 3}})), 'N');
  EXPECT_EQ(h.log_.violations(), 1u);
}

// Writes `image` the way the hosts do: 58-byte chunks marked more-to-come, and
// a last chunk holding the rest followed by '/'.
void WriteFirmware(Harness& h, const Bytes& image) {
  // 0xA0 enters programming mode, and 0xA4 then opens the write; 0xA4 without programming mode is
  // refused, as a later test shows.
  ASSERT_EQ(Harness::CodeOf(h.Command({0xA0})), 'O');
  ASSERT_EQ(Harness::CodeOf(h.Command({0xA4})), 'O');
  std::size_t at = 0;
  // Each full 58-byte chunk goes out as index 1 of count 2 and is answered 'F'. For a 116-byte
  // image that means two chunks, followed by a last frame holding only '/'. For a 57-byte image no
  // full chunk is sent, and the last frame holds 57 bytes plus '/'.
  for (; image.size() - at >= 58; at += 58)
    ASSERT_EQ(Harness::CodeOf(h.Send(Frame{2, 1, 'D', Bytes(image.begin() + at, image.begin() + at + 58)})), 'F');
  Bytes last(image.begin() + at, image.end());
  last.push_back('/');
  ASSERT_EQ(Harness::CodeOf(h.Send(Frame{2, 2, 'D', last})), 'O');
}

Bytes BackUp(Harness& h) {
  Bytes image;
  // Backup frames all have count 2. Index 1 means more is to come and index 2 ends the image. The
  // guard stops the loop if index 2 never arrives.
  auto frames = h.Command({kControlStart});
  for (int guard = 0; guard < 10000 && frames.size() == 1; ++guard) {
    const Frame& f = frames[0].frame;
    EXPECT_EQ(f.kind, 'D');
    EXPECT_EQ(f.count, 2);
    image.insert(image.end(), f.payload.begin(), f.payload.end());
    if (f.index == 2) break;
    frames = h.Continue();
  }
  return image;
}

TEST(Conversation, FirmwareWrittenInChunksComesBackFromBackup) {
  // The sizes cover one byte, a last frame that is exactly full with '/', an image of whole
  // chunks, and many chunks.
  for (std::size_t size : {1u, 57u, 116u, 1000u}) {
    Harness h(testing::TestConfig(), {}, LinkKind::kUsb);
    Bytes image(size);
    // Every byte differs from its neighbours, so a chunk placed or copied at the wrong offset
    // shows up.
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 7 + 1);
    WriteFirmware(h, image);
    EXPECT_EQ(h.model_.Firmware(), image) << size;
    EXPECT_EQ(BackUp(h), image) << size;
    EXPECT_EQ(h.log_.violations(), 0u) << size;
  }
}

TEST(Conversation, BackupBlockIsResentOnRequest) {
  Harness h(testing::TestConfig(), {}, LinkKind::kUsb);
  const auto first = h.Command({kControlStart});
  ASSERT_EQ(first.size(), 1u);
  const auto again = h.Retransmit();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].frame, first[0].frame);
  // BackUp sends the start request again, which restarts from block 1 and returns the whole
  // firmware.
  EXPECT_EQ(BackUp(h), h.model_.Firmware());  // StartRequest begins again at block 1
}

TEST(Conversation, FirmwareOrderIsEnforced) {
  Harness h(testing::TestConfig(), {}, LinkKind::kUsb);
  EXPECT_EQ(Harness::CodeOf(h.Command({0xA4})), 'N');  // not in programming mode
  EXPECT_EQ(h.log_.violations(), 1u);
  // Without writing open, a count-2 data frame is just a message frame: no chunk.
  const Bytes before = h.model_.Firmware();
  // Without 0xA0 and 0xA4 this frame is handled as an ordinary message frame, so the firmware
  // stays the same.
  h.Send(Frame{2, 2, 'D', {1, '/'}});
  EXPECT_EQ(h.model_.Firmware(), before);
}

TEST(Conversation, ChunkAnswerFaultAbandonsTheWrite) {
  // The second chunk of three answered 'O', the final one 'F': either way the
  // old image stays and writing is closed.
  for (const auto& [nth, code] : {std::pair{2u, uint8_t{'O'}}, std::pair{3u, uint8_t{'F'}}}) {
    FaultOptions faults;
    faults.chunk_answer_nth = nth;
    faults.chunk_answer_code = code;
    Harness h(testing::TestConfig(), faults, LinkKind::kUsb);
    const Bytes before = h.model_.Firmware();
    ASSERT_EQ(Harness::CodeOf(h.Command({0xA0})), 'O');
    ASSERT_EQ(Harness::CodeOf(h.Command({0xA4})), 'O');
    uint8_t answer = 0;
    for (uint8_t index : {1, 1, 2}) {
      answer = Harness::CodeOf(h.Send(Frame{2, index, 'D', index == 1 ? Bytes(58, 9) : Bytes{9, '/'}}));
      // The loop stops as soon as the write closes, so answer holds the faulted code.
      if (!h.model_.FirmwareWriteOpen()) break;
    }
    EXPECT_EQ(answer, code);
    EXPECT_FALSE(h.model_.FirmwareWriteOpen());
    EXPECT_EQ(h.model_.Firmware(), before);
  }
}

TEST(Conversation, StoreDamageFaultChangesOneByteOfTheStoredImage) {
  FaultOptions faults;
  // With store_damage 60, byte 60 of the stored image is inverted, and the backup returns that
  // damaged byte.
  faults.store_damage = 60;
  Harness h(testing::TestConfig(), faults, LinkKind::kUsb);
  Bytes image(116, 0x11);
  WriteFirmware(h, image);
  image[60] ^= 0xFF;
  EXPECT_EQ(BackUp(h), image);
}

TEST(Conversation, StoredImageIsWrittenToTheImageOutFile) {
  ModelConfig config = testing::TestConfig();
  config.image_out = ::testing::TempDir() + "omrsim-image-out.bin";
  std::remove(config.image_out.c_str());
  FaultOptions faults;
  faults.store_damage = 3;  // the file holds what was stored, not what was sent
  Harness h(config, faults, LinkKind::kUsb);
  Bytes image(70, 0x22);
  WriteFirmware(h, image);
  image[3] ^= 0xFF;
  std::string error;
  EXPECT_EQ(LoadFirmwareImage(config.image_out, error), image) << error;
  std::remove(config.image_out.c_str());
}

TEST(Conversation, SerialLineHasNoBackup) {
  Harness h;  // serial
  // A start request on the serial link gets no frame at all and counts as one violation.
  EXPECT_TRUE(h.Command({kControlStart}).empty());
  EXPECT_EQ(h.log_.violations(), 1u);
}

}  // namespace
}  // namespace omrsim
