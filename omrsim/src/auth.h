// The two challenge-and-answer functions the reader checks.
#pragma once

#include <cstdint>

namespace omrsim {

inline constexpr uint32_t kDefaultAuthKey = 0x4F4D5231;

// Answer the host library must give to the card-read challenge (opcodes EF/EE).
uint32_t ComputeAnswer(uint32_t challenge, uint32_t key = kDefaultAuthKey);

// Answer the vendor must give to unlock the vendor settings (opcodes 90/91).
// The reader's own keyed mix; see docs/omrsim.md.
uint32_t VendorAnswer(uint32_t challenge);

}  // namespace omrsim
