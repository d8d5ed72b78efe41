// The pure conversions behind the clock readings.
#include <gtest/gtest.h>

#include <cstdint>

#include "clocks/clocks.h"

namespace {

using clocks::elapsed_ms;
using clocks::LocalMoment;
using clocks::ticks_since_midnight;
using clocks::time_of_day_from;

TEST(ElapsedMs, IsTheDifferenceModuloTwoToThe32) {
  EXPECT_EQ(elapsed_ms(4'294'967'000U, 200U), 496U);
  EXPECT_EQ(elapsed_ms(1234U, 1234U), 0U);
  EXPECT_EQ(elapsed_ms(100U, 912U), 812U);
}

TEST(TimeOfDay, TruncatesNanosecondsToHundredths) {
  const auto t = time_of_day_from(LocalMoment{10, 15, 42, 809'999'999});
  EXPECT_EQ(t.hours, 10);
  EXPECT_EQ(t.minutes, 15);
  EXPECT_EQ(t.seconds, 42);
  EXPECT_EQ(t.hundredths, 80);
}

TEST(TickCount, CountsFromMidnightAt1193180Over65536PerSecond) {
  constexpr std::int64_t second = 1'000'000'000;
  EXPECT_EQ(ticks_since_midnight(0), 0U);
  EXPECT_EQ(ticks_since_midnight(3600 * second), 65'543U);  // 3600 * 18.2065 = 65543.6
  // The last tick of the day: 86,399.999999999 s is tick 1,573,040.04.
  EXPECT_EQ(ticks_since_midnight(86'400 * second - 1), 1'573'040U);
  // 36,000 * 1,193,180 / 65,536 = 655,433.8
  EXPECT_EQ(ticks_since_midnight(36'000 * second), 655'433U);
}

}  // namespace
