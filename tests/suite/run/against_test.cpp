// Two builds in one session as a user meets it: the suite command on a
// fixture folder and a copy of it as the other build, the programs printing
// times from fixed lists and noting each start in one log, so that the order
// of the runs can be read back and no verdict depends on the machine.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include <algorithm>   // std::sort of a round's starts
#include <filesystem>  // the copy of the fixture folder
#include <fstream>     // the build description of the copy
#include <regex>       // the ids the store gives
#include <sstream>     // the log's lines

#include "suite/results/context.h"
#include "suite_fixtures.h"
#include "tests/support/results_file.h"

namespace {

using suite_test::fib_stream_printing;
using suite_test::FixtureFolder;
using testing::HasSubstr;
using testing::Not;

using suite_test::run_suite_without_display;
using test_support::read_results;
using test_support::results_in;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

const std::vector<int> times{100, 104, 97, 110, 102, 99, 106, 101, 108, 95};

std::vector<int> scaled(const std::vector<int>& list, double factor) {
  std::vector<int> out;
  for (const int t : list) out.push_back(static_cast<int>(t * factor + 0.5));
  return out;
}

// Writes `body` (shell commands) as the program file `path`.
void write_program(const std::string& path, const std::string& body) {
  std::ofstream(path, std::ios::trunc) << "#!/bin/sh\n" << body;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec);
}

// This build's fixture folder and another build's: a copy of it, whose
// fib_console_stream is `factor` times as slow and which describes its build.
// The two programs that run note each start ("<folder>/<program>") in one log.
class TwoBuilds {
 public:
  explicit TwoBuilds(double factor) : other_(fixtures_.path() + "-other") {
    std::filesystem::copy(fixtures_.path(), other_);
    std::ofstream(other_ + "/build-info.txt") << "compiler: Clang 14.0.6\nflags: -O3 -DNDEBUG\nbuild type: "
                                                 "Release\nhardened: yes\ncommit: 1234abcd\n";
    for (const std::string& folder : {here(), other_}) {
      const std::vector<int> list = folder == here() ? times : scaled(times, factor);
      write_program(folder + "/fib_console_stream",
                    noted(folder, "fib_console_stream") + fib_stream_printing(list));
      write_program(folder + "/fib_console_print",
                    noted(folder, "fib_console_print") + suite_test::good_fixture("fib_console_print"));
    }
  }
  ~TwoBuilds() {
    std::error_code ignored;
    std::filesystem::remove_all(other_, ignored);
  }
  TwoBuilds(const TwoBuilds&) = delete;
  TwoBuilds& operator=(const TwoBuilds&) = delete;

  std::string here() const { return fixtures_.path(); }
  const std::string& other() const { return other_; }
  std::string log() const { return here() + "/starts.log"; }

  // Every program back at its first run, and the log empty.
  void reset() const {
    for (const std::string& folder : {here(), other()})
      std::filesystem::remove(folder + "/fib_console_stream.runs");
    std::filesystem::remove(log());
  }

  // The runs of the two programs, of both builds, in the order they started.
  std::vector<std::string> starts() const { return lines_of(suite::read_text_file(log()).value_or("")); }

  std::vector<std::string> arguments(const std::vector<std::string>& more) const {
    std::vector<std::string> all{"--programs",        here(),      "--only", "fib_console_stream",
                                 "fib_console_print", "--against", other()};
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }

 private:
  std::string noted(const std::string& folder, const std::string& name) const {
    return "echo '" + folder + "/" + name + "' >>'" + log() + "'\n";
  }

  FixtureFolder fixtures_;
  std::string other_;
};

TEST(Against, EachRoundRunsBothBuildsInOneShuffledOrderThatTheSeedRepeats) {
  const TwoBuilds builds(1.25);
  const std::string json = builds.here() + "/results.json";
  const auto first = run_suite_without_display(
      builds.arguments({"--repeat", "10", "--seed", "7", "--json", json, "--no-store"}));
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  const std::vector<std::string> order = builds.starts();
  ASSERT_EQ(order.size(), 40U);
  const std::vector<std::string> each_once{
      builds.other() + "/fib_console_print", builds.other() + "/fib_console_stream",
      builds.here() + "/fib_console_print", builds.here() + "/fib_console_stream"};
  bool other_first = false, here_first = false;
  for (std::size_t round = 0; round < 10; ++round) {
    std::vector<std::string> ran(order.begin() + static_cast<long>(round * 4),
                                 order.begin() + static_cast<long>(round * 4 + 4));
    const bool starts_here = ran.front().starts_with(builds.here() + "/");
    (starts_here ? here_first : other_first) = true;
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, each_once) << "round " << round + 1 << ": each program of each build once";
  }
  EXPECT_TRUE(other_first && here_first) << "the builds' runs are interleaved";
  // The progress line counts the runs of both builds and names the other one.
  EXPECT_THAT(first.err, HasSubstr(", fib_console_stream (against " + builds.other() + ")"));
  EXPECT_THAT(first.err, HasSubstr("cpubench: run 40 of 40, "));

  builds.reset();
  const auto again =
      run_suite_without_display(builds.arguments({"--repeat", "10", "--seed", "7", "--no-store"}));
  EXPECT_EQ(builds.starts(), order) << "the same seed, the same order";
  builds.reset();
  run_suite_without_display(builds.arguments({"--repeat", "10", "--seed", "8", "--no-store"}));
  EXPECT_NE(builds.starts(), order);

  // The other build is the baseline, named by its folder; this build has no
  // description, so its build is unknown, not the suite's own.
  const suite::SuiteResults read = read_results(json);
  EXPECT_EQ(read.context.compiler, "unknown");
  EXPECT_EQ(read.context.hardened, "unknown");
  EXPECT_EQ(read.context.programs_folder, builds.here());
  ASSERT_EQ(read.programs.size(), 2U);
  EXPECT_EQ(read.programs[0].times_ms().size(), 10U);
  ASSERT_EQ(read.programs[0].compare.size(), 1U);
  EXPECT_EQ(read.programs[0].compare[0].baseline, builds.other());
  EXPECT_EQ(read.programs[0].compare[0].verdict, "faster");
  // The same rounds: neither widened nor held to the margin, and said so.
  EXPECT_EQ(read.programs[0].compare[0].interval_rule, "interleaved");
  EXPECT_THAT(first.out, HasSubstr(builds.other()));
  EXPECT_THAT(first.out, HasSubstr(", family-wise 5%, interleaved\n"));
}

TEST(Against, TheGateTripsOnTheOtherBuildAndEverySideIsStoredWithItsBuild) {
  const TwoBuilds builds(0.8);  // the other build is faster: this one is slower
  const std::string store = builds.here() + "/store.sqlite";
  const auto gated = run_suite_without_display(
      builds.arguments({"--repeat", "10", "--seed", "3", "--fail-if-slower", "5", "--store", store}));
  EXPECT_EQ(gated.status, 3) << gated.out << gated.err;
  std::smatch ids;
  const std::regex saved("saved as @([0-9]+) in [^\n]*\ncpubench: [^\n]* saved as @([0-9]+)\n");
  ASSERT_TRUE(std::regex_search(gated.err, ids, saved)) << gated.err;

  const auto here = run_suite_without_display({"export", ids[1].str(), "--store", store});
  const auto other = run_suite_without_display({"export", ids[2].str(), "--store", store});
  ASSERT_EQ(here.status, 0) << here.err;
  ASSERT_EQ(other.status, 0) << other.err;
  const suite::SuiteResults here_run = results_in(here.out);
  const suite::SuiteResults other_run = results_in(other.out);
  EXPECT_EQ(here_run.context.compiler, "unknown");
  EXPECT_EQ(other_run.context.compiler, "Clang 14.0.6");
  EXPECT_EQ(other_run.context.build_type, "Release");
  EXPECT_EQ(other_run.context.hardened, "yes");
  EXPECT_EQ(other_run.context.commit, "1234abcd");
  EXPECT_EQ(other_run.context.programs_folder, builds.other());
  ASSERT_EQ(other_run.programs.size(), 2U);
  ASSERT_EQ(here_run.programs.size(), 2U);
  std::vector<double> expected;
  for (const int t : scaled(times, 0.8)) expected.push_back(t);
  std::vector<double> kept = other_run.programs[0].times_ms();
  std::sort(expected.begin(), expected.end());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, expected);
  EXPECT_EQ(here_run.programs[0].compare.at(0).verdict, "slower");

  const auto listed = run_suite_without_display({"history", "--store", store});
  EXPECT_THAT(listed.out, HasSubstr("beside @" + ids[1].str()));
}

TEST(Against, AFailedProgramOfTheOtherBuildIsNamedAndFailsTheRun) {
  const TwoBuilds builds(1.0);
  write_program(builds.other() + "/fib_console_print", "exit 3\n");
  const auto result = run_suite_without_display(builds.arguments({"--repeat", "4", "--no-store"}));
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_THAT(result.err, HasSubstr("cpubench: " + builds.other() + ": fib_console_print failed: "));
  EXPECT_THAT(result.err, Not(HasSubstr(builds.other() + ": fib_console_stream failed")));
}

TEST(Against, AFolderThatIsNoProgramsFolderIsRefusedBeforeAnyRun) {
  const TwoBuilds builds(1.0);
  const std::string empty = builds.here() + "/empty";
  std::filesystem::create_directory(empty);
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  const std::vector<Case> cases{
      {{"--against", builds.here() + "/absent"}, "--against: "},
      {{"--against", builds.here() + "/fib_console_stream"}, "Not a directory"},
      {{"--against", empty}, "holds none of the programs to run"},
      {{"--against", builds.other(), "--against", builds.other()}, "is given twice"},
      {{"--against="}, "--against needs a folder"},
      {{"--fail-if-slower", "5"}, "--fail-if-slower needs --compare or --against"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"--programs", builds.here(), "--no-store"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto result = run_suite_without_display(arguments);
    EXPECT_EQ(result.status, 2) << c.message << "\n" << result.err;
    EXPECT_THAT(result.err, HasSubstr(c.message));
    EXPECT_THAT(result.err, Not(HasSubstr("run 1")));
    EXPECT_TRUE(builds.starts().empty()) << c.message << ": nothing ran";
  }
}

}  // namespace
