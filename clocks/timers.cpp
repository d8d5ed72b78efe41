#include "clocks/timers.h"

namespace clocks {

float timer_hundredths_of(const TimeOfDay& r) {
  const std::int32_t hundredths = ((r.hours * 60 + r.minutes) * 60 + r.seconds) * 100 + r.hundredths;
  return static_cast<float>(static_cast<long double>(hundredths) / 100.0L);
}

float timer_hundredths() { return timer_hundredths_of(time_of_day()); }

long double timer_ticks_of(std::uint32_t ticks) {
  return static_cast<long double>(ticks) * static_cast<long double>(seconds_per_tick);
}

long double timer_ticks() { return timer_ticks_of(tick_count()); }

float elapsed_seconds(float end, float start) {
  return static_cast<float>(static_cast<long double>(end) - static_cast<long double>(start));
}

float elapsed_seconds(long double end, float start) {
  return static_cast<float>(end - static_cast<long double>(start));
}

}  // namespace clocks
