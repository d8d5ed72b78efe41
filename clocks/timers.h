// The seconds-since-midnight timers of the two seconds-timer programs, as
// pure functions of one clock reading plus the readers that take it.
#pragma once

#include <cstdint>  // the 32-bit tick count

#include "clocks/clocks.h"  // TimeOfDay, time_of_day, tick_count

namespace clocks {

// ((h * 60 + m) * 60 + s) * 100 + c hundredths, divided by 100 with a 64-bit
// significand and rounded to single.
float timer_hundredths_of(const TimeOfDay& reading);

// The seconds of one timer tick: the double nearest to 65,536 / 1,193,180.
inline constexpr double seconds_per_tick = 65'536.0 / 1'193'180.0;

// A timer_ticks reading: ticks times seconds_per_tick, rounded to a 64-bit
// significand (ties to even), held exactly as significand * 2^exponent. The
// arithmetic is done in integers, so the value is the same on a processor
// without a 64-bit-significand format.
struct TickSeconds {
  std::uint64_t significand = 0;
  int exponent = 0;
};

TickSeconds timer_ticks_of(std::uint32_t ticks);
TickSeconds timer_ticks();

// A reading rounded to single (to nearest, ties to even).
float to_single(TickSeconds reading);

// end - start, rounded to single. The first form takes two singles; the
// second the end reading at full precision and the start reading as the
// single it was stored as (a single of a reading: 0, or at least 2^-33),
// subtracted with a 64-bit significand and then rounded to single.
float elapsed_seconds(float end, float start);
float elapsed_seconds(TickSeconds end, float start);

}  // namespace clocks
