// The seconds-since-midnight timers of the two seconds-timer programs, as
// pure functions of one clock reading plus the readers that take it.
#pragma once

#include <cstdint>  // the 32-bit tick count

#include "clocks/clocks.h"  // TimeOfDay, time_of_day, tick_count

namespace clocks {

// ((h * 60 + m) * 60 + s) * 100 + c hundredths, divided by 100 with a 64-bit
// significand and rounded to single.
float timer_hundredths_of(const TimeOfDay& reading);
float timer_hundredths();

// The seconds of one timer tick: the double nearest to 65,536 / 1,193,180.
inline constexpr double seconds_per_tick = 65'536.0 / 1'193'180.0;

// ticks times seconds_per_tick, multiplied with a 64-bit significand and
// returned at that precision.
long double timer_ticks_of(std::uint32_t ticks);
long double timer_ticks();

// end - start, rounded to single. The second form takes the end reading at
// full precision and the start reading as the single it was stored as.
float elapsed_seconds(float end, float start);
float elapsed_seconds(long double end, float start);

}  // namespace clocks
