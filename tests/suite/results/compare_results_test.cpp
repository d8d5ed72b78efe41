// --compare's ratios of each median to the earlier run's.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include "suite/output/table.h"
#include "suite/results/comparison.h"
#include "tests/suite/sample_program.h"

namespace {

using suite_test::program;
using testing::HasSubstr;

// Compares made-up runs and follows the ratios into the printed table: compare_results writes its
// records into the current programs, and plain_report then shows them beside the baselines.
TEST(Compare, RatioOfEachMedianToTheEarlierOne) {
  suite::SuiteResults earlier;
  earlier.context.cpu = "Old CPU";
  earlier.programs = {program("loop_console_plain", {800}), program("fib_console_stream", {500}),
                      program("MOLDRAK", {100})};
  // A failed run must not serve as a baseline, even though it has a time.
  earlier.programs[2].ok = false;
  suite::SuiteResults now;
  now.programs = {program("loop_console_plain", {400, 410, 390}), program("fib_console_stream", {750}),
                  program("MOLDRAK", {100}), program("loop_dos_clock", {10})};
  const std::vector<suite::Baseline> baselines{{"old.json", earlier}};
  // The median of 400, 410 and 390 is 400, so the first ratio is 400 / 800 = 0.5; below 1 means
  // faster than before. This has to come before plain_report, which prints the records.
  suite::compare_results(now, baselines, 2);
  ASSERT_EQ(now.programs[0].compare.size(), 1U);
  ASSERT_EQ(now.programs[1].compare.size(), 1U);
  EXPECT_DOUBLE_EQ(now.programs[0].compare[0].ratio, 0.5);
  EXPECT_DOUBLE_EQ(now.programs[1].compare[0].ratio, 1.5);
  EXPECT_EQ(now.programs[2].compare.size(), 0U);  // failed earlier
  EXPECT_EQ(now.programs[3].compare.size(), 0U);  // not in the earlier run
  EXPECT_EQ(now.programs[0].compare[0].baseline, "old.json");
  const std::string table = suite::plain_report({now, baselines});
  EXPECT_THAT(table, HasSubstr("Compared: [1] old.json: Old CPU"));
  EXPECT_THAT(table, HasSubstr("vs [1]"));
  // The figure before the ratio is the earlier median, 800, not the current 400.
  EXPECT_THAT(table, HasSubstr("800.0 0.500x"));
  EXPECT_THAT(table, HasSubstr("500.0 1.500x"));
}

}  // namespace
