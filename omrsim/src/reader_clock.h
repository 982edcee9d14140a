// The reader's real-time clock: host local time plus an offset that the
// set-clock command adjusts. Dates travel as BCD bytes YY MM DD hh mm ss
// (YY = year - 2000).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace omrsim {

using BcdDateTime = std::array<uint8_t, 6>;

// Seconds since 1970-01-01 00:00 of a civil date and time (no time zone).
int64_t CivilToSeconds(int year, int month, int day, int hour, int minute, int second);

BcdDateTime SecondsToBcd(int64_t civil_seconds);

// The civil seconds a BCD date-time names, or nothing when a byte is not BCD
// or a field is out of range (month 1-12, day valid for the month, 23:59:59).
std::optional<int64_t> BcdToSeconds(const BcdDateTime& bcd);

class ReaderClock {
 public:
  // host_now: the host's local civil time in seconds, as CivilToSeconds counts.
  void Set(int64_t reader_seconds, int64_t host_now) { offset_ = reader_seconds - host_now; }
  int64_t Now(int64_t host_now) const { return host_now + offset_; }
  void Reset() { offset_ = 0; }

 private:
  int64_t offset_ = 0;
};

// The host's local civil time now.
int64_t HostLocalSeconds();

}  // namespace omrsim
