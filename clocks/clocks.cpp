/*
 * Turns readings of two system clocks into the units the benchmarks use. The boot-time clock gives
 * the millisecond counts, while the real-time clock goes through the local time zone and gives the
 * time of day, the timer ticks and the seconds. The tick and seconds readings share one integer
 * nanosecond count since midnight, so rounding or flooring comes last.
 */
#include "clocks/clocks.h"

#include <time.h>  // clock_gettime, localtime_r

namespace clocks {

namespace {

constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;

timespec read(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return now;
}

LocalMoment local_moment(const timespec& now) {
  tm local{};
  const time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  return {local.tm_hour, local.tm_min, local.tm_sec, now.tv_nsec};
}

// Follows the local clock face, so after a daylight-saving shift it differs from the time elapsed
// since midnight. 01:02:03 gives 3,723 whole seconds; the cast comes first so that everything is
// multiplied in 64 bits.
std::int64_t nanoseconds_since_midnight(const LocalMoment& m) {
  const std::int64_t whole = (static_cast<std::int64_t>(m.hours) * 60 + m.minutes) * 60 + m.seconds;
  return whole * nanoseconds_per_second + m.nanoseconds;
}

}  // namespace

std::uint32_t tick_count_ms() {
  const timespec now = read(CLOCK_BOOTTIME);
  // 2 s and 345,678,901 ns give 2,345.
  const auto ms =
      static_cast<std::uint64_t>(now.tv_sec) * 1000U + static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000U;
  return static_cast<std::uint32_t>(ms);  // modulo 2^32
}

std::uint32_t ms_clock_now() { return tick_count_ms(); }

TimeOfDay time_of_day_from(const LocalMoment& m) {
  return {static_cast<std::uint16_t>(m.hours), static_cast<std::uint16_t>(m.minutes),
          static_cast<std::uint16_t>(m.seconds), static_cast<std::uint16_t>(m.nanoseconds / 10'000'000)};
}

TimeOfDay time_of_day() { return time_of_day_from(local_moment(read(CLOCK_REALTIME))); }

std::uint32_t ticks_since_midnight(std::int64_t nanoseconds) {
  // ns * 1,193,180 would overflow 64 bits over a day. Whole seconds and the
  // fraction are scaled apart; flooring the fraction's part first does not
  // change floor(total / 65,536), because 65,536 is a whole number.
  const std::int64_t seconds = nanoseconds / nanoseconds_per_second;
  const std::int64_t fraction = nanoseconds % nanoseconds_per_second;
  // One second gives 1,193,180 / 65,536, floored to 18 ticks.
  const std::int64_t scaled = seconds * 1'193'180 + fraction * 1'193'180 / nanoseconds_per_second;
  return static_cast<std::uint32_t>(scaled / 65'536);
}

std::uint32_t tick_count() {
  return ticks_since_midnight(nanoseconds_since_midnight(local_moment(read(CLOCK_REALTIME))));
}

double seconds_since_midnight() {
  return static_cast<double>(nanoseconds_since_midnight(local_moment(read(CLOCK_REALTIME)))) /
         static_cast<double>(nanoseconds_per_second);
}

}  // namespace clocks
