// The reader's firmware as the host sees it: its state and the answer to every
// complete message. Link rules (frames, continue, retransmit) live in
// conversation.h; this file knows messages and nothing of frames.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "deck.h"
#include "event_log.h"
#include "frame.h"
#include "reader_clock.h"
#include "rng.h"

namespace omrsim {

// Answer codes the reader puts in a 'C' frame.
inline constexpr uint8_t kAnswerAccepted = 'O';
inline constexpr uint8_t kAnswerMore = 'F';
inline constexpr uint8_t kAnswerDamaged = 'T';
inline constexpr uint8_t kAnswerRefused = 'N';     // locked, wrong answer, out of sequence
inline constexpr uint8_t kAnswerUnknown = 'E';     // unknown opcode or malformed arguments

inline constexpr uint8_t kStatusGood = 0x30;
inline constexpr uint8_t kStatusNoFormat = 0x01;
inline constexpr uint8_t kStatusNoCard = 0x16;

inline constexpr std::size_t kMaxFirmwareBytes = 262144;
inline constexpr std::size_t kMaxOemText = 512;

// The line a message came in on.
enum class LinkKind { kSerial, kUsb };

struct Reply {
  enum class Kind { kCode, kData };
  Kind kind = Kind::kCode;
  uint8_t code = kAnswerAccepted;
  Bytes data;

  static Reply Code(uint8_t c) { return Reply{Kind::kCode, c, {}}; }
  static Reply Data(Bytes d) { return Reply{Kind::kData, 0, std::move(d)}; }
  bool operator==(const Reply&) const = default;
};

struct ModelConfig {
  uint64_t seed = 1;
  uint32_t auth_key = 0x4F4D5231;
  // Empty: "OMR48-SIM-" and the letter of the line asked, "C" serial or "U"
  // USB, so that a host reads the interface it is really using.
  std::string model_text;
  std::string firmware_version = "FW 2.31 omrsim";
  Bytes firmware;                    // initial image, 1..262144 bytes
  std::string image_out;             // non-empty: every image stored is also written there
  Deck deck;                         // at least one card
  std::optional<uint8_t> card_error; // every card read reports this status
  // Time sources, replaceable by tests.
  std::function<int64_t()> monotonic_ms;
  std::function<int64_t()> host_local_seconds;
};

struct ReaderState {
  std::array<uint8_t, 96> calibration{};         // (low, high) per channel 01..46, D, S
  std::array<uint8_t, 96> stored_calibration{};
  uint8_t motor_forward = 65;
  uint8_t motor_reverse = 20;
  uint8_t temperature_limit = 125;
  ReaderClock clock;
  uint32_t serial_number = 12345678;
  std::string oem_text = "omrsim virtual reader";
  uint32_t card_counter = 0;

  uint32_t vendor_challenge = 0;
  bool vendor_unlocked = false;
  std::optional<uint32_t> auth_challenge;        // issued by EF, answered by EE
  bool auth_ok = false;

  bool format_loaded = false;
  Bytes format_image;
  bool expect_format_image = false;              // after 53: the 'D' image comes next
  bool expect_file = false;                      // after A5: the 'D' file comes next
  Bytes downloaded_file;

  Bytes firmware;
  bool programming_mode = false;
  bool firmware_write_open = false;
  Bytes firmware_incoming;

  bool loop_mode = false;
  bool motor_running = false;
  bool sheet_present = false;
  bool sensors_on = true;
  uint8_t signal_line = 0;

  std::size_t next_card = 0;
  std::optional<std::size_t> scanned_card;       // gray lines and curves of the last card read
  bool card_text_ready = false;                  // the last card read reported 0x30
};

class ReaderModel {
 public:
  ReaderModel(ModelConfig config, EventLog& log);

  // A complete 'C' message: opcode and arguments, received on link.
  Reply Command(std::span<const uint8_t> message, LinkKind link = LinkKind::kSerial);
  // A complete 'D' message (format image after 53, file after A5).
  Reply DataMessage(std::span<const uint8_t> message);
  // One firmware chunk ('D' frame, count 2) while firmware writing is open.
  Reply FirmwareChunk(bool last, std::span<const uint8_t> data);

  // Writing ends without taking the image: the old one stays.
  void AbandonFirmwareWrite();
  bool FirmwareWriteOpen() const { return state_.firmware_write_open; }
  const Bytes& Firmware() const { return state_.firmware; }
  const ReaderState& state() const { return state_; }
  ReaderState& mutable_state() { return state_; }
  const ModelConfig& config() const { return config_; }
  EventLog& log() { return log_; }
  Rng& rng() { return rng_; }
  std::string ModelText() const;
  // The reader is switched off and on: what it keeps in its memory stays
  // (stored calibration, settings, serial number, OEM text, counter,
  // firmware, clock); everything else starts afresh.
  void PowerCycle();
  int64_t NowMs() const;
  int64_t HostSeconds() const;

  // Feed one sheet: the status the reader reports and, when it is good, the
  // card kept for the text, gray and curve requests.
  uint8_t ReadSheet(bool needs_format);

 private:
  ModelConfig config_;
  EventLog& log_;
  Rng rng_;
  ReaderState state_;
  LinkKind serving_link_ = LinkKind::kSerial;
};

// Opcode table (opcode_handlers.cpp).
using OpcodeHandler = Reply (*)(ReaderModel&, std::span<const uint8_t> args);
struct OpcodeEntry {
  uint8_t opcode;
  const char* name;
  uint8_t min_args;
  uint16_t max_args;
  OpcodeHandler handler;
};
const OpcodeEntry* FindOpcode(uint8_t opcode);

// Sensor synthesis (sensors.cpp).
Bytes SensorSample(const ReaderState& state, bool secondary, int64_t now_ms, Rng& rng);
Bytes TemperatureBytes(int64_t now_ms, Rng& rng);
std::array<uint8_t, 96> CalibrationValues(Rng& rng);

}  // namespace omrsim
