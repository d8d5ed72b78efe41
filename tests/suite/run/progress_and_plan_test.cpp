// What the run shows of itself before and while it runs: the progress line
// counting the runs of the whole suite, a --programs folder without any of
// the programs refused before any run, and no clock step for a program that
// is not there; through the built command on the fixture programs.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include <filesystem>  // the programs removed
#include <regex>       // the progress lines
#include <sstream>     // the lines of standard error
#include <string>      // outputs
#include <vector>      // arguments

#include "suite_fixtures.h"
#include "tests/support/files.h"  // the results file read back

namespace {

using suite_test::FixtureFolder;
using testing::HasSubstr;
using testing::Not;

using suite_test::run_suite_without_display;

struct ProgressLine {
  int run = 0;
  std::string of;  // "6" or "at most 12"
  std::string program;
  bool warmup = false;
};

// The progress lines of standard error (one a run, off a terminal).
std::vector<ProgressLine> progress_lines(const std::string& err) {
  static const std::regex line_form(
      R"(^cpubench: run ([0-9]+) of ((?:at most )?[0-9]+), ([A-Za-z_0-9]+)(, warm-up)?(, ~[0-9]+ (s|min) left)? \.\.\.$)");
  std::vector<ProgressLine> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    std::smatch match;
    if (!std::regex_match(line, match, line_form)) continue;
    lines.push_back({std::stoi(match[1]), match[2], match[3], match[4].matched});
  }
  return lines;
}

TEST(SuiteProgress, TheLineCountsTheRunsOfTheWholeSuite) {
  const FixtureFolder fixtures;
  struct Case {
    std::vector<std::string> options;
    std::string of;  // every line's total
    int warmups;     // the lines marked as warm-up runs
  };
  const Case cases[] = {
      {{"--repeat", "3", "--seed", "7"}, "6", 0},
      {{"--repeat", "2", "--warmup", "1"}, "6", 2},
      {{"--precision", "50", "--max-runs", "6"}, "at most 12", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.of);
    std::vector<std::string> arguments{"--programs",         fixtures.path(),      "--only",
                                       "fib_console_stream", "loop_console_plain", "--no-store"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const auto result = run_suite_without_display(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<ProgressLine> lines = progress_lines(result.err);
    ASSERT_FALSE(lines.empty()) << result.err;
    int warmups = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].run, static_cast<int>(i) + 1) << "the count goes up by one a run";
      if (c.of.starts_with("at most")) {
        EXPECT_THAT(lines[i].of, testing::StartsWith("at most "));
      } else {
        EXPECT_EQ(lines[i].of, c.of);
      }
      warmups += lines[i].warmup ? 1 : 0;
    }
    if (!c.of.starts_with("at most")) {
      EXPECT_EQ(std::to_string(lines.size()), c.of);
    }
    EXPECT_EQ(warmups, c.warmups);
  }
}

// A program that fails makes no more runs: the count goes on up by one
// run, of the runs planned at the start.
TEST(SuiteProgress, AfterAFailedProgramTheCountGoesOnWithTheOthers) {
  const FixtureFolder fixtures;
  fixtures.replace("fib_console_stream", "exit 3\n");
  const auto result =
      run_suite_without_display({"--programs", fixtures.path(), "--only", "fib_console_stream",
                                 "loop_console_plain", "--repeat", "3", "--no-store"});
  EXPECT_EQ(result.status, 1);
  const std::vector<ProgressLine> lines = progress_lines(result.err);
  ASSERT_EQ(lines.size(), 4U) << result.err;  // one failed run, three good ones
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].run, static_cast<int>(i) + 1);
    EXPECT_EQ(lines[i].of, "6");
  }
  EXPECT_EQ(lines.back().program, "loop_console_plain");
}

TEST(SuitePlan, AProgramsFolderWithNoneOfTheProgramsIsRefusedBeforeAnyRun) {
  const FixtureFolder empty;
  for (const auto& entry : std::filesystem::directory_iterator(empty.path())) std::filesystem::remove(entry);
  const FixtureFolder fixtures;
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const Case cases[] = {
      {{"--programs", empty.path()}, "--programs: " + empty.path() + " holds none of the programs"},
      {{"--programs", "/", "--only", "MOLDRAK"},
       "--programs: / holds none of the programs (loop_console_plain, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("--no-store");
    const auto result = run_suite_without_display(arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, HasSubstr(c.error));
    EXPECT_TRUE(progress_lines(result.err).empty()) << result.err;
  }
  // Some of the programs are enough: the others fail one by one.
  std::filesystem::remove(fixtures.file("MOLDRAK"));
  const auto some = run_suite_without_display({"--programs", fixtures.path(), "--no-store"});
  EXPECT_EQ(some.status, 1);
  EXPECT_FALSE(progress_lines(some.err).empty());
}

TEST(SuitePlan, AMissingProgramShowsNoClockStep) {
  const FixtureFolder fixtures;
  std::filesystem::remove(fixtures.file("MOLDRAK"));
  const std::string json = fixtures.path() + "/results.json";
  const auto result =
      run_suite_without_display({"--programs", fixtures.path(), "--json", json, "--no-store"});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.out, HasSubstr("not found"));
  EXPECT_THAT(result.out, Not(HasSubstr("1/8388608")));
  const std::string file = test_support::read_file(json);
  EXPECT_THAT(file, Not(HasSubstr("1/8388608")));
  // The loop_dos_single beside it, which ran, keeps its clock's steps.
  EXPECT_THAT(result.out, HasSubstr("1/18.2 s"));
}

}  // namespace
