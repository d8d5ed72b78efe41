// The summary of repeated runs.
#include <gtest/gtest.h>

#include "suite/statistics.h"

namespace {

// Gives summarize small lists of times and compares its four figures with hand-worked values; the
// list of four pins that an even count takes the mean of its two middle values.
struct Case {
  std::vector<double> values;
  suite::Summary expected;
};

TEST(Statistics, MedianMinimumMaximumAndMedianAbsoluteDeviation) {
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
  // No times at all still give a summary, with a median of 0.
  EXPECT_DOUBLE_EQ(suite::summarize({}).median, 0);
}

}  // namespace
