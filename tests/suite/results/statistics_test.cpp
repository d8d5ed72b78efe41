// The summary of repeated runs.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include "suite/results/records.h"
#include "suite/results/statistics.h"

namespace {

// The expected summary is filled by position: median, minimum, maximum, then median absolute
// deviation.
struct Case {
  std::vector<double> values;
  suite::Summary expected;
};

TEST(Statistics, MedianMinimumMaximumAndMedianAbsoluteDeviation) {
  // An even count takes the mean of the middle two: 1, 2, 3, 10 gives 2.5. In the last row the 900
  // moves the maximum, but the deviations 0, 0, 1, 3, 88 still have the median 1.
  const Case cases[] = {
      {{5}, {5, 5, 5, 0}},
      {{3, 1, 2}, {2, 1, 3, 1}},
      {{10, 1, 3, 2}, {2.5, 1, 10, 1}},  // deviations 7.5, 1.5, 0.5, 0.5
      {{812, 815, 812, 900, 811}, {812, 811, 900, 1}},
  };
  for (const auto& c : cases) {
    const suite::Summary s = suite::summarize(c.values);
    EXPECT_DOUBLE_EQ(s.median, c.expected.median);
    EXPECT_DOUBLE_EQ(s.minimum, c.expected.minimum);
    EXPECT_DOUBLE_EQ(s.maximum, c.expected.maximum);
    EXPECT_DOUBLE_EQ(s.median_absolute_deviation, c.expected.median_absolute_deviation);
  }
  // No values give zero instead of a read past the end.
  EXPECT_DOUBLE_EQ(suite::summarize({}).median, 0);
}

TEST(Warnings, ACoarseTimeNamesTheCpuTimeToCompareInstead) {
  suite::ProgramResult p;
  p.program.name = "MOLDRAK";
  p.ok = true;
  // User and system time are added per run before the median is taken: 41, 42, 43 give 42. The
  // median time of 50 ms is 5 steps of 10 ms.
  const double times_ms[] = {50, 60, 50}, user_ms[] = {40, 41, 42}, system_ms[] = {1, 1, 1};
  for (std::size_t i = 0; i < 3; ++i)
    p.runs.push_back({"", times_ms[i], process::Usage{0, user_ms[i], system_ms[i], 0}});
  p.summary = suite::summarize(p.times_ms());
  p.step_ms = 10;
  p.resolution = "1/100 s";
  const auto warnings = suite::time_warnings(p);
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings[0].kind, "few_steps");
  EXPECT_EQ(warnings[0].number("cpu_median_ms"), 42);
  EXPECT_EQ(warnings[0].number("steps"), 5);
  // One step of a coarse clock between runs is neither a spread nor an outlier.
  EXPECT_EQ(warnings.size(), 1U);
}

}  // namespace

// All the limits must be passed at once, and the result holds places in the list, not values.
// Three equal times can make the MAD zero, so the share of the median and the clock step guard the
// rest: 120 is 20 off, inside two steps of 15 but outside two of 5.
TEST(Statistics, OutliersLieFarFromTheMedianInMadsInShareAndInClockSteps) {
  const struct {
    std::vector<double> values;
    double step_ms;
    std::vector<std::size_t> expected;
  } cases[] = {
      {{100, 101, 100, 99, 100, 200}, 1, {5}}, {{100, 40, 100, 99, 101, 100, 200}, 1, {1, 6}},
      {{100, 101, 100, 99, 102}, 1, {}},       {{100, 200}, 1, {}},  // below three runs
      {{100, 100, 100, 109}, 0, {}},                                 // within a tenth of the median
      {{100, 100, 100, 120}, 15, {}},                                // within two clock steps
      {{100, 100, 100, 120}, 5, {3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(suite::outlier_places(c.values, suite::summarize(c.values), c.step_ms), c.expected);
  }
}
