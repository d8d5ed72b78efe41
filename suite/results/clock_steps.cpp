/*
 * Works out the smallest step a clock's reported time can change by, taking the coarser of the
 * clock's own tick and the spacing of single-precision values at that time of day.
 */
#include "suite/results/clock_steps.h"

#include <algorithm>  // std::max
#include <cmath>      // std::frexp, std::ldexp, std::fabs
#include <cstdio>     // std::snprintf for the step texts

namespace suite {

namespace {

// "1/256 s" for a power-of-two fraction of a second, "2 s" above one.
std::string spacing_text(double seconds) {
  char text[48];
  if (seconds >= 1) {
    std::snprintf(text, sizeof text, "%g s", seconds);
  } else {
    std::snprintf(text, sizeof text, "1/%.0f s", 1 / seconds);
  }
  return text;
}

}  // namespace

double single_spacing(double x) {
  int exponent = 0;
  std::frexp(std::fabs(x), &exponent);  // x = m * 2^exponent, 0.5 <= m < 1
  // For 65536, frexp gives 0.5 and exponent 17, so the spacing is 2^-7, or 1/128.
  return std::ldexp(1.0, exponent - 24);
}

ClockResolution clock_resolution(ClockKind clock, double seconds_since_midnight) {
  const double single = single_spacing(seconds_since_midnight > 1 ? seconds_since_midnight : 1);
  const std::string single_note = ", single " + spacing_text(single);
  // The quotient is about 0.05493 s, so one tick lasts about 54.93 ms.
  constexpr double tick_ms = 65536.0 / 1193180.0 * 1000;
  switch (clock) {
    case ClockKind::tick_count_ms:
    case ClockKind::ms_clock:
      return {1, "1 ms"};
    case ClockKind::time_of_day_single:
      return {std::max(10.0, single * 1000), "1/100 s" + single_note};
    case ClockKind::timer_ticks_single:
      return {std::max(tick_ms, single * 1000), "1/18.2 s" + single_note};
    case ClockKind::time_of_day:
      return {10, "1/100 s"};
    case ClockKind::seconds_since_midnight_single:
      // No other tick applies here, so the step follows the hour: 3.90625 ms at 40000 s, 7.8125 ms
      // at 70000 s.
      return {single * 1000, "single " + spacing_text(single)};
  }
  return {1, "1 ms"};
}

}  // namespace suite
