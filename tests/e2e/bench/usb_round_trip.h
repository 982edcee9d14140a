// The virtual reader's own time for one USB exchange, measured on its socket
// without markdev: the baseline that markdev's figures are compared with.
#pragma once

#include <optional>
#include <string>

#include "markdev_session.h"

namespace e2e {

// Average microseconds from sending frame as one 'W' transfer to receiving
// the reader's 'R' answer, over count exchanges. nullopt when the reader
// cannot be reached or does not answer.
std::optional<double> rawUsbRoundTripMicros(const std::string& socketPath, const Bytes& frame, int count);

}  // namespace e2e
