// The suite command on the eleven real programs, as built beside it, the
// windowed ones on a private Xvfb server that the suite starts. The build
// makes them before these tests run, so a missing one is a failure that
// names it.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include <cstdio>  // std::remove of the results file

#include "suite/catalog/catalog.h"
#include "suite/output/json.h"
#include "suite/results/context.h"
#include "suite/run/process_runs.h"
#include "suite_fixtures.h"
#include "tests/support/temp_path.h"

namespace {

using suite_test::run_suite;
using testing::HasSubstr;
using testing::Not;

std::string missing_programs() {
  std::string missing;
  for (const suite::ProgramInfo& p : suite::catalogue()) {
    if (!suite::is_executable_file(std::string(BENCH_BIN_DIR) + "/" + p.name)) missing += " " + p.name;
  }
  return missing;
}

#define ASSERT_ALL_PROGRAMS_ARE_BUILT() \
  ASSERT_EQ(missing_programs(), "") << "programs missing beside the suite"

TEST(SuiteEndToEnd, AllElevenRealProgramsPassTheirChecks) {
  ASSERT_ALL_PROGRAMS_ARE_BUILT();
  const std::string json = test_support::unique_temp_path("suite-end-to-end", ".json");
  const auto result = run_suite({"--json", json}, suite_test::Display::private_server);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_THAT(result.out, Not(HasSubstr("FAILED")));
  std::string error;
  const auto results = suite::results_from_json(suite::read_text_file(json).value_or(""), error);
  std::remove(json.c_str());
  ASSERT_TRUE(results.has_value()) << error;
  ASSERT_EQ(results->programs.size(), 11U);
  for (const auto& p : results->programs) {
    EXPECT_TRUE(p.ok) << p.program.name << ": " << p.failure;
    ASSERT_EQ(p.runs.size(), 1U) << p.program.name;
    // The one run is the median, and its time is the one the program printed.
    EXPECT_EQ(p.summary.median, p.runs.front().milliseconds) << p.program.name;
    EXPECT_FALSE(p.runs.front().printed.empty()) << p.program.name;
    EXPECT_THAT(result.out, HasSubstr(p.runs.front().printed)) << p.program.name;
  }
}

TEST(SuiteEndToEnd, RepeatFiveShowsTheStatistics) {
  ASSERT_ALL_PROGRAMS_ARE_BUILT();
  const auto result = run_suite({"--repeat", "5"}, suite_test::Display::private_server);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_THAT(result.out, Not(HasSubstr("FAILED")));
  EXPECT_THAT(result.out, HasSubstr("median ms"));
  EXPECT_THAT(result.out, HasSubstr("MAD ms"));
  // The progress counts the 55 runs; the rounds are shuffled.
  EXPECT_THAT(result.err, HasSubstr(", loop_dos_clock"));
  EXPECT_THAT(result.err, HasSubstr(", Tarvik_3"));
  EXPECT_THAT(result.err, HasSubstr("run 55 of 55, "));
}

}  // namespace
