// The clock readings of the benchmarks. Each reading is exactly one
// clock_gettime call, so a reading never mixes two moments.
#pragma once

#include <cstdint>  // fixed-width readings

namespace clocks {

// Milliseconds since the system started (CLOCK_BOOTTIME), reduced modulo 2^32:
// the 32-bit tick count that wraps after about 49.7 days.
std::uint32_t tick_count_ms();

// The millisecond system clock of the Fibonacci programs: the same source.
std::uint32_t ms_clock_now();

// end - start modulo 2^32, so one wrap between the readings still gives the
// true duration.
constexpr std::uint32_t elapsed_ms(std::uint32_t start, std::uint32_t end) { return end - start; }

// The local time of day in the units of an old real-time clock.
struct TimeOfDay {
  std::uint16_t hours;       // 0..23
  std::uint16_t minutes;     // 0..59
  std::uint16_t seconds;     // 0..59 (60 only in a leap second)
  std::uint16_t hundredths;  // 0..99, truncated from the nanoseconds
};
TimeOfDay time_of_day();

// Timer ticks since local midnight at 1,193,180 / 65,536 ticks per second:
// floor(seconds since midnight * 1,193,180 / 65,536).
std::uint32_t tick_count();

// Seconds since local midnight with the nanosecond fraction.
double seconds_since_midnight();

// The pure conversions behind the readings, for tests and for the readings
// above: the broken-down local time of a moment, and the ticks of a number of
// nanoseconds since midnight.
struct LocalMoment {
  int hours, minutes, seconds;
  long nanoseconds;
};
TimeOfDay time_of_day_from(const LocalMoment& moment);
std::uint32_t ticks_since_midnight(std::int64_t nanoseconds_since_midnight);

}  // namespace clocks
