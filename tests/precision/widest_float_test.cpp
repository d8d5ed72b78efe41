// Where double (the widest format of a processor without an extended one)
// could round differently from the 64-bit significand, a search over every
// reading the programs can meet shows that the stored singles, and so every
// printed value, stay the same. The searches need the 64-bit format to
// compare with, so they run where long double is that format (x86-64).
#include <gtest/gtest.h>

#include <cfloat>   // LDBL_MANT_DIG
#include <cmath>    // std::ldexp
#include <cstdint>  // tick counts, hundredths

#include "clocks/timers.h"
#include "programs/loop_dos_clock/course.h"

namespace {

constexpr bool has_64_bit_significand = LDBL_MANT_DIG == 64;
// Ticks from one midnight to the next: floor(86,400 * 1,193,180 / 65,536).
constexpr std::uint32_t ticks_per_day = 1'573'040;
constexpr std::int32_t hundredths_per_day = 8'640'000;

#define SKIP_WITHOUT_64_BIT_SIGNIFICAND() \
  if (!has_64_bit_significand) GTEST_SKIP() << "long double has no 64-bit significand here"

// The readings of the tick timer, held exactly, are the 64-bit-significand
// products; their singles and the elapsed times from them agree with that
// arithmetic for every start of a day, for runs of 0 to 3 ticks (where the
// start's rounding to single decides the digits), of 229 ticks, and across
// midnight.
TEST(TickTimer, ReadingsAndElapsedTimesAreThoseOfThe64BitSignificand) {
  SKIP_WITHOUT_64_BIT_SIGNIFICAND();
  const auto product = [](std::uint32_t t) {
    return static_cast<long double>(t) * static_cast<long double>(clocks::seconds_per_tick);
  };
  long mismatches = 0;
  for (std::uint32_t start = 0; start <= ticks_per_day; ++start) {
    const clocks::TickSeconds reading = clocks::timer_ticks_of(start);
    const long double held = std::ldexp(static_cast<long double>(reading.significand), reading.exponent);
    const float single = clocks::to_single(reading);
    if (held != product(start) || single != static_cast<float>(product(start))) {
      ADD_FAILURE() << "reading of tick " << start;
      if (++mismatches > 10) return;
    }
    for (const std::uint32_t end : {start, start + 1, start + 2, start + 3, start + 229, start % 4}) {
      const float expected = static_cast<float>(product(end) - static_cast<long double>(single));
      if (clocks::elapsed_seconds(clocks::timer_ticks_of(end), single) != expected) {
        ADD_FAILURE() << "elapsed from tick " << start << " to " << end;
        if (++mismatches > 10) return;
      }
    }
  }
}

// Plain double arithmetic for the tick timer would change printed digits:
// that is why the readings are computed in integers. (Equal readings at tick
// 3 give 5.421956E-9 with the 64-bit significand, 5.421955E-9 in double.)
TEST(TickTimer, DoubleArithmeticWouldChangeShortRuns) {
  SKIP_WITHOUT_64_BIT_SIGNIFICAND();
  const float single = clocks::to_single(clocks::timer_ticks_of(3));
  const double in_double = 3.0 * clocks::seconds_per_tick - static_cast<double>(single);
  EXPECT_NE(static_cast<float>(in_double), clocks::elapsed_seconds(clocks::timer_ticks_of(3), single));
}

// MOLDRAK's timer: hundredths / 100 rounds to the same single in double for
// every reading of a day, and so does the elapsed time from two readings
// (checked for every start with the end 0.01 s, 1 s and 12.55 s later and
// at the start of the day).
TEST(HundredthsTimer, DoubleGivesTheSameSinglesForEveryReading) {
  SKIP_WITHOUT_64_BIT_SIGNIFICAND();
  const auto timer = [](std::int32_t hundredths) {
    return static_cast<float>(static_cast<long double>(hundredths) / 100.0L);
  };
  const auto timer_in_double = [](std::int32_t hundredths) {
    return static_cast<float>(static_cast<double>(hundredths) / 100.0);
  };
  long mismatches = 0;
  for (std::int32_t start = 0; start < hundredths_per_day; ++start) {
    const float s = timer(start);
    if (timer_in_double(start) != s) {
      ADD_FAILURE() << "hundredths " << start;
      if (++mismatches > 10) return;
    }
    for (const std::int32_t span : {1, 100, 1255, -start}) {
      const float e = timer((start + span) % hundredths_per_day);
      const float wide = static_cast<float>(static_cast<long double>(e) - static_cast<long double>(s));
      const float narrow = static_cast<float>(static_cast<double>(e) - static_cast<double>(s));
      if (wide != narrow || clocks::elapsed_seconds(e, s) != wide) {
        ADD_FAILURE() << "elapsed from " << start << " over " << span;
        if (++mismatches > 10) return;
      }
    }
  }
  const clocks::TimeOfDay last{23, 59, 59, 99};
  EXPECT_EQ(clocks::timer_hundredths_of(last), timer(hundredths_per_day - 1));
}

// loop_dos_clock's T depends only on the whole seconds between the readings
// (-86,399 to 86,399) and the difference of their hundredths (-99 to 99):
// every such pair gives the same single in double.
TEST(TimeOfDayElapsed, DoubleGivesTheSameSingleForEveryDifference) {
  SKIP_WITHOUT_64_BIT_SIGNIFICAND();
  long mismatches = 0;
  for (std::int32_t seconds = -86'399; seconds <= 86'399; ++seconds) {
    const std::int32_t magnitude = seconds < 0 ? -seconds : seconds;
    const loop_dos_clock::SingleReading later{static_cast<float>(magnitude / 3600),
                                              static_cast<float>(magnitude / 60 % 60),
                                              static_cast<float>(magnitude % 60), 0};
    for (std::int32_t hundredths = -99; hundredths <= 99; ++hundredths) {
      loop_dos_clock::SingleReading start{};
      loop_dos_clock::SingleReading end = later;
      if (seconds < 0) std::swap(start, end);
      if (hundredths < 0) {
        start.hundredths = static_cast<float>(-hundredths);
      } else {
        end.hundredths = static_cast<float>(hundredths);
      }
      const float wide = loop_dos_clock::elapsed_seconds_in<long double>(start, end);
      if (loop_dos_clock::elapsed_seconds_in<double>(start, end) != wide ||
          loop_dos_clock::elapsed_seconds(start, end) != wide) {
        ADD_FAILURE() << seconds << " s and " << hundredths << " hundredths";
        if (++mismatches > 10) return;
      }
    }
  }
}

}  // namespace
