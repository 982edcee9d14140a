/*
 * Acts as the reader's firmware for complete messages. Command looks up each 'C' message in the
 * opcode table, checks its argument count and passes it to the handler. DataMessage takes the 'D'
 * payload that an earlier download command announced, and FirmwareChunk collects a firmware image
 * piece by piece. All of them read and change one ReaderState, which PowerCycle rebuilds while
 * keeping only what the reader stores. ReadSheet picks each sheet's status from the configured
 * error, the format and authentication state, or the next card of the cycled deck.
 */
#include "reader_model.h"

#include <chrono>
#include <cstdio>

namespace omrsim {

namespace {

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string OpcodeText(uint8_t opcode) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", opcode);
  return text;
}

}  // namespace

// rng_ is seeded from the config, so for one seed the calibration values and then the vendor
// challenge repeat from run to run. An empty deck is replaced by the default one, and an empty
// firmware by the single byte 0xFF.
ReaderModel::ReaderModel(ModelConfig config, EventLog& log)
    : config_(std::move(config)), log_(log), rng_(config_.seed) {
  if (!config_.monotonic_ms) config_.monotonic_ms = SteadyMs;
  if (!config_.host_local_seconds) config_.host_local_seconds = HostLocalSeconds;
  if (config_.deck.cards.empty()) config_.deck = DefaultDeck(config_.seed);
  state_.calibration = CalibrationValues(rng_);
  state_.stored_calibration = state_.calibration;
  state_.vendor_challenge = rng_.Next32();
  state_.firmware = config_.firmware;
  if (state_.firmware.empty()) state_.firmware = Bytes{0xFF};
}

int64_t ReaderModel::NowMs() const { return config_.monotonic_ms(); }
int64_t ReaderModel::HostSeconds() const { return config_.host_local_seconds(); }

std::string ReaderModel::ModelText() const {
  if (!config_.model_text.empty()) return config_.model_text;
  // The letter follows the link of the most recent Command call, because Command records the link
  // before it dispatches.
  return std::string("OMR48-SIM-") + (serving_link_ == LinkKind::kUsb ? "U" : "C");
}

void ReaderModel::PowerCycle() {
  ReaderState fresh;
  // The working calibration falls back to the stored one, so calibration that was not stored
  // before the cycle is lost.
  fresh.calibration = fresh.stored_calibration = state_.stored_calibration;
  fresh.motor_forward = state_.motor_forward;
  fresh.motor_reverse = state_.motor_reverse;
  fresh.temperature_limit = state_.temperature_limit;
  fresh.clock = state_.clock;
  fresh.serial_number = state_.serial_number;
  fresh.oem_text = state_.oem_text;
  fresh.card_counter = state_.card_counter;
  fresh.vendor_challenge = state_.vendor_challenge;
  // Fields that are not copied go back to their defaults: authentication, the loaded format,
  // pending downloads, firmware writing and the deck position.
  fresh.firmware = std::move(state_.firmware);
  state_ = std::move(fresh);
  log_.Note("reader switched off and on");
}

Reply ReaderModel::Command(std::span<const uint8_t> message, LinkKind link) {
  serving_link_ = link;
  // The link is recorded even for an empty message, which is answered 'E'.
  if (message.empty()) return Reply::Code(kAnswerUnknown);
  const uint8_t opcode = message[0];
  const auto args = message.subspan(1);
  // A 'C' message in place of the expected 'D' message cancels the download.
  if (state_.expect_format_image || state_.expect_file) {
    log_.Note([&] { return "download abandoned by command " + OpcodeText(opcode); });
    state_.expect_format_image = state_.expect_file = false;
  }
  const OpcodeEntry* entry = FindOpcode(opcode);
  if (!entry) {
    log_.Note([&] { return "unknown opcode " + OpcodeText(opcode) + ", answered 'E'"; });
    return Reply::Code(kAnswerUnknown);
  }
  // An argument count outside the table's bounds is logged as a violation and answered 'E' without
  // reaching the handler.
  if (args.size() < entry->min_args || args.size() > entry->max_args) {
    log_.Violation([&] {
      return std::string("opcode ") + OpcodeText(opcode) + " (" + entry->name + ") with " +
             std::to_string(args.size()) + " argument bytes";
    });
    return Reply::Code(kAnswerUnknown);
  }
  log_.Note([&] { return std::string("command ") + OpcodeText(opcode) + " " + entry->name; });
  return entry->handler(*this, args);
}

Reply ReaderModel::DataMessage(std::span<const uint8_t> message) {
  // A 'D' message fulfils at most one pending download, and the format image is checked first.
  if (state_.expect_format_image) {
    state_.expect_format_image = false;
    state_.format_image.assign(message.begin(), message.end());
    state_.format_loaded = true;
    state_.auth_ok = false;  // the host proves itself again after every format
    log_.Note([&] { return "format image of " + std::to_string(message.size()) + " bytes loaded"; });
    return Reply::Code(kAnswerAccepted);
  }
  if (state_.expect_file) {
    state_.expect_file = false;
    state_.downloaded_file.assign(message.begin(), message.end());
    log_.Note([&] { return "file of " + std::to_string(message.size()) + " bytes downloaded"; });
    return Reply::Code(kAnswerAccepted);
  }
  log_.Violation([&] {
    return "data message of " + std::to_string(message.size()) + " bytes without a download command before it";
  });
  // Data with no announcing command is dropped and answered 'N'.
  return Reply::Code(kAnswerRefused);
}

void ReaderModel::AbandonFirmwareWrite() {
  state_.firmware_write_open = false;
  state_.programming_mode = false;
  state_.firmware_incoming.clear();
}

Reply ReaderModel::FirmwareChunk(bool last, std::span<const uint8_t> data) {
  if (!state_.firmware_write_open) {
    log_.Violation("firmware chunk while firmware writing is not open");
    return Reply::Code(kAnswerRefused);
  }
  // A short chunk before the last one is only logged; its bytes are still taken.
  if (!last && data.size() != kMaxPayload) {
    log_.Violation([&] { return "firmware chunk of " + std::to_string(data.size()) + " bytes before the last one"; });
  }
  // The last chunk carries the host's closing '/' after the image bytes.
  std::size_t take = data.size();
  if (last) {
    // Only one trailing '/' is removed. A last chunk without it is logged and kept whole.
    if (take > 0 && data[take - 1] == '/') --take;
    else log_.Violation("last firmware chunk does not end in '/'");
  }
  // Example: 262100 bytes already collected plus a 58-byte chunk exceed 262144, so the collected
  // bytes are dropped and the old image stays.
  if (state_.firmware_incoming.size() + take > kMaxFirmwareBytes) {
    log_.Violation("firmware image larger than 262144 bytes; writing aborted");
    state_.firmware_write_open = false;
    state_.firmware_incoming.clear();
    return Reply::Code(kAnswerRefused);
  }
  state_.firmware_incoming.insert(state_.firmware_incoming.end(), data.begin(), data.begin() + take);
  if (!last) return Reply::Code(kAnswerMore);

  // Writing closes before the empty check, so a last chunk holding only '/' with nothing collected
  // before it ends the write and keeps the old image.
  state_.firmware_write_open = false;
  state_.programming_mode = false;
  if (state_.firmware_incoming.empty()) {
    log_.Violation("firmware image of 0 bytes refused");
    return Reply::Code(kAnswerRefused);
  }
  state_.firmware = std::move(state_.firmware_incoming);
  // Clearing leaves the moved-from buffer empty for the next write.
  state_.firmware_incoming.clear();
  log_.Note([&] { return "new firmware image of " + std::to_string(state_.firmware.size()) + " bytes"; });
  return Reply::Code(kAnswerAccepted);
}

uint8_t ReaderModel::ReadSheet(bool needs_format) {
  state_.card_text_ready = false;
  uint8_t status = kStatusGood;
  const Card* card = nullptr;
  // A configured status of 0x30 counts as no configured error. The order of precedence is the
  // configured error, then a missing format, then missing authentication, then the deck.
  if (config_.card_error && *config_.card_error != kStatusGood) {
    status = *config_.card_error;
  } else if (needs_format && !state_.format_loaded) {
    status = kStatusNoFormat;
  } else if (needs_format && !state_.auth_ok) {
    status = kStatusNoCard;  // makes the host answer the challenge
  } else {
    // The deck wraps: with three cards, next_card 3 reads card 0 and leaves next_card at 1. A good
    // status marks the card for the text, gray and curve requests; a bad status leaves the
    // previous good card in place.
    const std::size_t index = state_.next_card % config_.deck.cards.size();
    card = &config_.deck.cards[index];
    state_.next_card = index + 1;
    status = card->status;
    if (status == kStatusGood) state_.scanned_card = index;
  }
  // Every status but "no format" and "no card" means a sheet went through.
  if (status != kStatusNoFormat && status != kStatusNoCard) ++state_.card_counter;
  state_.sheet_present = false;
  // Text is ready only for a card actually drawn from the deck that reported 0x30, never for a
  // configured status.
  state_.card_text_ready = status == kStatusGood && card != nullptr;
  return status;
}

}  // namespace omrsim
