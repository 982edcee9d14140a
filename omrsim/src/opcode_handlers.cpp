// One handler per opcode, found through a table. Each handler sees the
// arguments after the opcode, already checked against the table's bounds.
#include <algorithm>

#include "auth.h"
#include "reader_model.h"

namespace omrsim {

namespace {

using Args = std::span<const uint8_t>;

// Ok and Refused carry only an answer code and no data bytes.
Reply Ok() { return Reply::Code(kAnswerAccepted); }
Reply Refused() { return Reply::Code(kAnswerRefused); }

// Most significant byte first: 0x01020304 becomes 01 02 03 04. FromBe32 reads four bytes back the
// same way and is used only by opcodes whose table entry requires exactly four argument bytes.
Bytes Be32(uint32_t v) {
  return Bytes{static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
               static_cast<uint8_t>(v)};
}
uint32_t FromBe32(Args a) {
  return static_cast<uint32_t>(a[0]) << 24 | static_cast<uint32_t>(a[1]) << 16 |
         static_cast<uint32_t>(a[2]) << 8 | a[3];
}
// Texts go out NUL-terminated.
Bytes Text(const std::string& s) {
  // A five-character text goes out as six bytes, the last one zero.
  Bytes b(s.begin(), s.end());
  b.push_back(0);
  return b;
}

// Returns the deck card whose index the last read left in the state, or null when no index is set.
const Card* Scanned(ReaderModel& m) {
  const auto& s = m.state();
  if (!s.scanned_card) return nullptr;
  return &m.config().deck.cards[*s.scanned_card];
}

Reply OnlineProbe(ReaderModel&, Args) { return Reply::Data({0xAA}); }

// CardText below answers only while card_text_ready is set and a card is scanned; GrayRead clears
// that flag after its own read.
Reply CardRead(ReaderModel& m, Args) { return Reply::Data({m.ReadSheet(true)}); }

// A text request without that state is logged as a protocol violation and refused instead of
// answered with empty text.
Reply CardText(ReaderModel& m, Args) {
  const Card* card = Scanned(m);
  if (!m.state().card_text_ready || !card) {
    m.log().Violation("card text (71) asked for without a good card read (70) before it");
    return Refused();
  }
  return Reply::Data(Text(card->text));
}

Reply SensorsMain(ReaderModel& m, Args) { return Reply::Data(SensorSample(m.state(), false, m.NowMs(), m.rng())); }
Reply SensorsSecondary(ReaderModel& m, Args) { return Reply::Data(SensorSample(m.state(), true, m.NowMs(), m.rng())); }

// The motor is started before the sheet is read, and the flag is cleared after ReadSheet, so a
// card text request that follows a gray read is refused.
Reply GrayRead(ReaderModel& m, Args) {
  m.mutable_state().motor_running = true;
  const uint8_t status = m.ReadSheet(false);
  m.mutable_state().card_text_ready = false;  // the text belongs to card reads (70) only
  return Reply::Data({status});
}

Reply GrayLineCount(ReaderModel& m, Args) {
  const Card* card = Scanned(m);
  // The card's line count is cast to a single byte; it is zero when no card has been scanned.
  return Reply::Data({static_cast<uint8_t>(card ? card->lines : 0)});
}

Reply GrayLevels(ReaderModel& m, Args a) {
  const Card* card = Scanned(m);
  // The single argument is a 1-based line number: 0, or anything above the card's line count, is
  // refused.
  if (!card || a[0] < 1 || a[0] > card->lines) return Refused();
  const GrayLine levels = CardGrayLine(*card, a[0]);
  return Reply::Data(Bytes(levels.begin(), levels.end()));
}

Reply ChannelCurve(ReaderModel& m, Args a) {
  // The channel is checked before the card, so an out-of-range channel gets the unknown code even
  // when nothing has been read.
  if (a[0] < 1 || a[0] > kAllChannels) return Reply::Code(kAnswerUnknown);
  const Card* card = Scanned(m);
  if (!card) return Reply::Data({0});  // nothing read yet: the host reports "00"
  return Reply::Data(CardCurve(*card, a[0]));
}

Reply MotorStop(ReaderModel& m, Args) {
  m.mutable_state().motor_running = false;
  return Ok();
}
// Motor forward, motor reverse and paper feed all share this handler and have the same effect.
// StepFeed sets the sheet-present flag that this handler clears.
Reply MotorRun(ReaderModel& m, Args) {
  auto& s = m.mutable_state();
  s.motor_running = true;
  s.sheet_present = false;  // running the feed throws the sheet out
  return Ok();
}
Reply StepFeed(ReaderModel& m, Args) {
  m.mutable_state().sheet_present = true;
  return Ok();
}
Reply SensorsOn(ReaderModel& m, Args) {
  m.mutable_state().sensors_on = true;
  return Ok();
}
Reply SensorsOff(ReaderModel& m, Args) {
  m.mutable_state().sensors_on = false;
  return Ok();
}
Reply Accept(ReaderModel&, Args) { return Ok(); }

Reply SignalTest(ReaderModel& m, Args a) {
  // The table allows zero or one argument byte. No byte, or a value outside 1..9, gets the unknown
  // code.
  if (a.empty() || a[0] < 1 || a[0] > 9) return Reply::Code(kAnswerUnknown);
  m.mutable_state().signal_line = a[0];
  return Ok();
}

// These two handlers only set a flag in the state; the opcode itself carries no data.
Reply FormatDownload(ReaderModel& m, Args) {
  m.mutable_state().expect_format_image = true;
  return Ok();
}
Reply FileDownload(ReaderModel& m, Args) {
  m.mutable_state().expect_file = true;
  return Ok();
}

Reply ReadCalibration(ReaderModel& m, Args) {
  const auto& c = m.state().calibration;
  return Reply::Data(Bytes(c.begin(), c.end()));
}
// Calibrate replaces the working values with generated ones and StoreCalibration copies them to
// the stored set. ReadCalibration above returns the working set, not the stored one.
Reply Calibrate(ReaderModel& m, Args) {
  m.mutable_state().calibration = CalibrationValues(m.rng());
  return Ok();
}
Reply StoreCalibration(ReaderModel& m, Args) {
  auto& s = m.mutable_state();
  s.stored_calibration = s.calibration;
  return Ok();
}
Reply CalibrateDoubleSheet(ReaderModel& m, Args) {
  auto& s = m.mutable_state();
  // Only entries 92 and 93 change; they are drawn from the model's rng over 0x18..0x30 and
  // 0xB0..0xD8.
  s.calibration[92] = static_cast<uint8_t>(m.rng().Between(0x18, 0x30));
  s.calibration[93] = static_cast<uint8_t>(m.rng().Between(0xB0, 0xD8));
  return Ok();
}

Reply Temperature(ReaderModel& m, Args) { return Reply::Data(TemperatureBytes(m.NowMs(), m.rng())); }
Reply TemperatureLimit(ReaderModel& m, Args a) {
  // Only the first of the two required argument bytes is kept.
  m.mutable_state().temperature_limit = a[0];
  return Ok();
}
Reply WriteMotor(ReaderModel& m, Args a) {
  auto& s = m.mutable_state();
  // Forward comes first and reverse second; ReadMotor returns the two bytes in the same order.
  s.motor_forward = a[0];
  s.motor_reverse = a[1];
  return Ok();
}
Reply ReadMotor(ReaderModel& m, Args) { return Reply::Data({m.state().motor_forward, m.state().motor_reverse}); }

Reply VendorChallenge(ReaderModel& m, Args) { return Reply::Data(Be32(m.state().vendor_challenge)); }
Reply VendorUnlock(ReaderModel& m, Args a) {
  auto& s = m.mutable_state();
  // Each attempt overwrites vendor_unlocked, so a wrong answer locks the vendor opcodes again.
  // VendorAnswer is the same function main prints for --vendor-answer.
  s.vendor_unlocked = FromBe32(a) == VendorAnswer(s.vendor_challenge);
  return s.vendor_unlocked ? Ok() : Refused();
}

Reply CardCounter(ReaderModel& m, Args) { return Reply::Data(Be32(m.state().card_counter)); }
Reply ReadSerial(ReaderModel& m, Args) { return Reply::Data(Be32(m.state().serial_number)); }
Reply WriteSerial(ReaderModel& m, Args a) {
  // Writing the serial number or the OEM text requires an earlier successful vendor answer.
  if (!m.state().vendor_unlocked) return Refused();
  m.mutable_state().serial_number = FromBe32(a);
  return Ok();
}
Reply FirmwareVersion(ReaderModel& m, Args) { return Reply::Data(Text(m.config().firmware_version)); }
Reply ModelText(ReaderModel& m, Args) { return Reply::Data(Text(m.ModelText())); }
Reply ReadOem(ReaderModel& m, Args) { return Reply::Data(Text(m.state().oem_text)); }
Reply WriteOem(ReaderModel& m, Args a) {
  if (!m.state().vendor_unlocked) return Refused();
  // The table lets any length through, so the length is checked here. An empty argument is
  // accepted and clears the text.
  if (a.size() > kMaxOemText) return Refused();
  m.mutable_state().oem_text.assign(a.begin(), a.end());
  return Ok();
}

Reply LoopOn(ReaderModel& m, Args) {
  m.mutable_state().loop_mode = true;
  return Ok();
}
Reply LoopOff(ReaderModel& m, Args) {
  m.mutable_state().loop_mode = false;
  return Ok();
}

Reply ProgrammingMode(ReaderModel& m, Args) {
  m.mutable_state().programming_mode = true;
  return Ok();
}
Reply OpenFirmwareWrite(ReaderModel& m, Args) {
  auto& s = m.mutable_state();
  // Firmware writing can be opened only after programming mode was entered. Each opening clears
  // any chunks already collected.
  if (!s.programming_mode) {
    m.log().Violation("firmware writing (A4) opened outside programming mode (A0)");
    return Refused();
  }
  s.firmware_write_open = true;
  s.firmware_incoming.clear();
  return Ok();
}

Reply SetClock(ReaderModel& m, Args a) {
  BcdDateTime bcd{};
  // The first six argument bytes are BCD date and time. The seventh is a weekday in 1..7, which is
  // checked but not stored.
  std::copy_n(a.begin(), 6, bcd.begin());
  const auto seconds = BcdToSeconds(bcd);
  const uint8_t weekday = a[6];
  if (!seconds || weekday < 1 || weekday > 7) return Refused();
  // The clock keeps the set time paired with the host's seconds, and ReadClock derives the current
  // time from the host seconds elapsed since then.
  m.mutable_state().clock.Set(*seconds, m.HostSeconds());
  return Ok();
}
Reply ReadClock(ReaderModel& m, Args) {
  const BcdDateTime bcd = SecondsToBcd(m.state().clock.Now(m.HostSeconds()));
  return Reply::Data(Bytes(bcd.begin(), bcd.end()));
}

Reply AuthChallenge(ReaderModel& m, Args) {
  // A new challenge replaces any one still outstanding.
  const uint32_t challenge = m.rng().Next32();
  m.mutable_state().auth_challenge = challenge;
  return Reply::Data(Be32(challenge));
}
Reply AuthAnswer(ReaderModel& m, Args a) {
  auto& s = m.mutable_state();
  if (!s.auth_challenge) {
    m.log().Violation("challenge answer (EE) without a challenge (EF) before it");
    return Refused();
  }
  s.auth_ok = FromBe32(a) == ComputeAnswer(*s.auth_challenge, m.config().auth_key);
  // The challenge is consumed whether the answer was right or wrong, so each challenge can be
  // answered once. A second answer without a new challenge is logged as a violation.
  s.auth_challenge.reset();
  if (!s.auth_ok) m.log().Note("wrong challenge answer");
  return s.auth_ok ? Ok() : Refused();
}

// The upper argument bound for opcodes that take text of any length.
constexpr uint16_t kAny = kMaxMessageBytes;

// Each entry gives the opcode, its name, the least and most argument bytes, and the handler;
// several opcodes share a handler. The lookup is linear and returns the first match.
constexpr OpcodeEntry kOpcodes[] = {
    {0x55, "online probe", 0, 0, OnlineProbe},
    {0x70, "card read", 0, 0, CardRead},
    {0x71, "card text", 0, 0, CardText},
    {0x8F, "main sensor sample", 0, 0, SensorsMain},
    {0x8E, "secondary sensor sample", 0, 0, SensorsSecondary},
    {0x68, "gray read", 0, 0, GrayRead},
    {0x60, "gray line count", 0, 0, GrayLineCount},
    {0x48, "gray levels of a line", 1, 1, GrayLevels},
    {0x78, "channel curve", 1, 1, ChannelCurve},
    {0x85, "motor stop", 0, 0, MotorStop},
    {0x82, "motor forward", 0, 0, MotorRun},
    {0x83, "motor reverse", 0, 0, MotorRun},
    {0x80, "paper feed", 0, 0, MotorRun},
    {0x86, "step feed", 0, 0, StepFeed},
    {0x8D, "sensors on", 0, 0, SensorsOn},
    {0x8C, "sensors off", 0, 0, SensorsOff},
    {0x75, "display test", 0, 0, Accept},
    {0xFE, "signal test", 0, 1, SignalTest},
    {0x53, "format download", 0, 0, FormatDownload},
    {0xA5, "file download", 0, 0, FileDownload},
    {0x7D, "read calibration", 0, 0, ReadCalibration},
    {0x7F, "calibrate", 0, 0, Calibrate},
    {0x7E, "store calibration", 0, 0, StoreCalibration},
    {0x7A, "double-sheet calibration", 0, 0, CalibrateDoubleSheet},
    {0x9E, "temperature", 0, 0, Temperature},
    {0x9F, "temperature limit", 2, 2, TemperatureLimit},
    {0x77, "write motor parameters", 2, 2, WriteMotor},
    {0x76, "read motor parameters", 0, 0, ReadMotor},
    {0x90, "vendor challenge", 0, 0, VendorChallenge},
    {0x91, "vendor answer", 4, 4, VendorUnlock},
    {0x95, "card counter", 0, 0, CardCounter},
    {0x92, "read serial number", 0, 0, ReadSerial},
    {0x93, "write serial number", 4, 4, WriteSerial},
    {0xA2, "firmware version", 0, 0, FirmwareVersion},
    {0xB0, "model text", 0, 0, ModelText},
    {0xBA, "read OEM text", 0, 0, ReadOem},
    {0xBB, "write OEM text", 0, kAny, WriteOem},
    {0x88, "loop mode on", 0, 0, LoopOn},
    {0x89, "loop mode off", 0, 0, LoopOff},
    {0x42, "B", 0, 0, Accept},
    {0xA0, "programming mode", 0, 0, ProgrammingMode},
    {0xA4, "open firmware writing", 0, 0, OpenFirmwareWrite},
    {0x9B, "set clock", 7, 7, SetClock},
    {0x9C, "read clock", 0, 0, ReadClock},
    {0xEF, "challenge", 0, 0, AuthChallenge},
    {0xEE, "challenge answer", 4, 4, AuthAnswer},
};

}  // namespace

const OpcodeEntry* FindOpcode(uint8_t opcode) {
  // Returns a pointer into the static table, valid for the whole run, or null for an opcode the
  // table does not list.
  for (const auto& entry : kOpcodes) {
    if (entry.opcode == opcode) return &entry;
  }
  return nullptr;
}

}  // namespace omrsim
