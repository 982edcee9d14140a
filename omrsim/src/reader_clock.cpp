/*
 * Converts between civil dates, counted as seconds from 1970-01-01 with no time zone, and the
 * reader's six BCD bytes. DaysFromCivil and CivilFromDays do the calendar arithmetic on
 * March-based years grouped in 400-year eras. CivilToSeconds and SecondsToBcd build on them, and
 * BcdToSeconds checks each byte and field before converting back. HostLocalSeconds reads the
 * host's wall clock into the same count, which ReaderClock then offsets.
 */
#include "reader_clock.h"

#include <ctime>

namespace omrsim {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years start in March so the leap day comes last, which puts January and February in the
  // previous year; for example, 1970-01-01 is handled as month 10 of 1969.
  y -= m <= 2;
  // An era is 400 years, or 146097 days; for negative years, subtracting 399 makes the division
  // round down instead of toward zero.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // This is the day within the March-based year, built on 153 days per five months: March 1 gives
  // 0 and January 1 gives 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The constant shifts the count so that 1970-01-01 is day 0. Tracing it: era 4, yoe 369, doe
  // 135080, so 4*146097+135080-719468 = 0. Likewise 2000-03-01 gives 11017.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// This is the inverse of DaysFromCivil. It moves the count to the March-based origin, splits it
// into era and day of era, and then recovers the year of the era, the day of the year and the
// month; z = 0 yields 1970, 1, 1.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // In the March-based count, months 1 and 2 belong to the next calendar year, hence the added
  // one.
  year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Only the last two decimal digits are kept: 45 becomes 0x45 and 123 becomes 0x23.
uint8_t ToBcd(int value) { return static_cast<uint8_t>(((value / 10) % 10) << 4 | (value % 10)); }

std::optional<int> FromBcd(uint8_t b) {
  // A nibble above 9, as in 0x1A, is not a decimal digit.
  if ((b >> 4) > 9 || (b & 0x0F) > 9) return std::nullopt;
  return (b >> 4) * 10 + (b & 0x0F);
}

}  // namespace

int64_t CivilToSeconds(int year, int month, int day, int hour, int minute, int second) {
  return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
         hour * 3600 + minute * 60 + second;
}

BcdDateTime SecondsToBcd(int64_t s) {
  // Division truncates toward zero, so a negative remainder is moved into 0..86399 and one day is
  // taken off: -1 becomes 1969-12-31 23:59:59.
  int64_t days = s / 86400;
  int64_t rest = s % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  int year = 0, month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  const int hour = static_cast<int>(rest / 3600);
  const int minute = static_cast<int>(rest / 60 % 60);
  const int second = static_cast<int>(rest % 60);
  // The reader keeps two year digits; years outside 2000-2099 wrap.
  const int yy = ((year - 2000) % 100 + 100) % 100;
  return {ToBcd(yy), ToBcd(month), ToBcd(day), ToBcd(hour), ToBcd(minute), ToBcd(second)};
}

std::optional<int64_t> BcdToSeconds(const BcdDateTime& bcd) {
  int v[6];
  for (int i = 0; i < 6; ++i) {
    const auto field = FromBcd(bcd[i]);
    if (!field) return std::nullopt;
    v[i] = *field;
  }
  const int year = 2000 + v[0];
  // Year digits 00-99 mean 2000-2099. The day is checked against that year's leap rule, so 29
  // February passes only in a leap year, and a seconds value above 59 is refused.
  if (v[1] < 1 || v[1] > 12) return std::nullopt;
  if (v[2] < 1 || v[2] > DaysInMonth(year, v[1])) return std::nullopt;
  if (v[3] > 23 || v[4] > 59 || v[5] > 59) return std::nullopt;
  return CivilToSeconds(year, v[1], v[2], v[3], v[4], v[5]);
}

int64_t HostLocalSeconds() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The local broken-down time is counted as if it were UTC, so the result follows the host's time
  // zone and any daylight-saving shift.
  localtime_r(&now, &local);
  return CivilToSeconds(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec);
}

}  // namespace omrsim
