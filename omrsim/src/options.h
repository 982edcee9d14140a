// Command-line options of omrsim.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "faults.h"

namespace omrsim {

struct Options {
  std::string serial_path;
  std::string usb_socket;
  std::optional<std::string> model;
  std::optional<std::string> firmware_version;
  std::string deck_file;
  std::string firmware_file;
  std::string image_out;
  uint64_t seed = 1;
  uint32_t auth_key = 0x4F4D5231;
  std::optional<uint32_t> vendor_answer_for;  // --vendor-answer: print and exit
  bool verbose = false;
  bool help = false;
  bool version = false;
  FaultOptions faults;
  std::optional<uint8_t> card_error;
  uint32_t baud = 0;
  int redial_ms = 300;
};

// Parses argv[1..]; on failure returns nothing and sets error.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

const char* UsageText();

}  // namespace omrsim
