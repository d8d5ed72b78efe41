// Comparisons and fair runs as a user meets them: the suite command on
// fixture programs that print times drawn from fixed lists, so that no
// verdict depends on the machine's speed or load.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include <sched.h>  // sched_getaffinity: a CPU the test may pin to

#include <filesystem>  // the runs' counter beside a fixture
#include <map>         // the programs of each round
#include <sstream>     // the progress lines

#include "suite/output/json.h"
#include "suite/results/context.h"
#include "suite_fixtures.h"
#include "tests/support/files.h"

namespace {

using test_support::allowed_cpus;

using suite_test::fib_stream_printing;
using suite_test::FixtureFolder;
using testing::HasSubstr;
using testing::Not;

suite_test::CommandResult run_suite(const std::vector<std::string>& arguments) {
  return suite_test::run_suite(arguments, suite_test::Display::none);
}

suite::SuiteResults read_results(const std::string& path) {
  std::string error;
  auto results = suite::results_from_json(suite::read_text_file(path).value_or(""), error);
  EXPECT_TRUE(results.has_value()) << error;
  return results.value_or(suite::SuiteResults{});
}

// Ten times of one program on a noisy machine, and the same ten in another
// order; the same 20% slower.
const std::vector<int> times{100, 104, 97, 110, 102, 99, 106, 101, 108, 95};
const std::vector<int> same_times{106, 95, 101, 110, 99, 104, 97, 108, 100, 102};
std::vector<int> scaled(const std::vector<int>& list, double factor) {
  std::vector<int> out;
  for (const int t : list) out.push_back(static_cast<int>(t * factor + 0.5));
  return out;
}

// fib_console_stream printing `list`, one time per run from its first.
void print_times(const FixtureFolder& fixtures, const std::vector<int>& list) {
  fixtures.replace("fib_console_stream", fib_stream_printing(list));
  std::filesystem::remove(fixtures.file("fib_console_stream.runs"));
}

TEST(SuiteComparison, VerdictsOfTheSameTheSlowerAndTooFewRuns) {
  struct Case {
    const char* what;
    std::vector<int> baseline, now;
    int runs;
    const char* verdict;
    const char* cell;  // the table's interval and verdict
  };
  const Case cases[] = {
      {"the same distribution", times, same_times, 10, "no difference", "no diff"},
      {"20% slower", times, scaled(times, 1.2), 10, "slower", "slower"},
      {"20% faster", times, scaled(times, 1 / 1.2), 10, "faster", "faster"},
      {"three runs a side", times, scaled(times, 1.2), 3, "too few runs", "too few"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FixtureFolder fixtures;
    const std::string baseline = fixtures.path() + "/baseline.json", now = fixtures.path() + "/now.json";
    const std::vector<std::string> common{"--programs",         fixtures.path(), "--only",
                                          "fib_console_stream", "--repeat",      std::to_string(c.runs)};
    print_times(fixtures, c.baseline);
    std::vector<std::string> arguments = common;
    arguments.insert(arguments.end(), {"--json", baseline});
    ASSERT_EQ(run_suite(arguments).status, 0);
    print_times(fixtures, c.now);
    arguments = common;
    arguments.insert(arguments.end(), {"--compare", baseline, "--json", now});
    const auto result = run_suite(arguments);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_THAT(result.out, HasSubstr("[1] 95% CI"));
    EXPECT_THAT(result.out, HasSubstr(c.cell));

    const suite::SuiteResults read = read_results(now);
    ASSERT_EQ(read.programs.size(), 1U);
    ASSERT_EQ(read.programs[0].compare.size(), 1U);
    const suite::ComparisonRecord& record = read.programs[0].compare[0];
    EXPECT_EQ(record.baseline, baseline);
    EXPECT_EQ(record.figure, "printed");
    EXPECT_EQ(record.verdict, c.verdict);
    EXPECT_EQ(record.baseline_ms.size(), static_cast<std::size_t>(c.runs));
    EXPECT_LE(record.ci_low, record.ci_high);
    if (record.verdict == "slower") {
      EXPECT_GT(record.ci_low, 1);  // the interval excludes 1
      EXPECT_LT(record.p_value, 0.05);
    }
    if (record.verdict == "faster") {
      EXPECT_LT(record.ci_high, 1);
    }
    if (record.verdict == "no difference") {
      EXPECT_LE(record.ci_low, 1);
      EXPECT_GE(record.ci_high, 1);
    }
    const std::string text = suite::read_text_file(now).value_or("");
    EXPECT_THAT(text, HasSubstr("\"compare\": [{\"baseline\": \"" + baseline +
                                "\", \"figure\": \"printed\", \"ratio\": "));
    EXPECT_THAT(text, HasSubstr("\"verdict\": \"" + std::string(c.verdict) + "\""));
  }
}

TEST(SuiteComparison, FailIfSlowerExitsWithThreeOnlyWhenSlowerBeyondTheMargin) {
  struct Case {
    const char* what;
    std::vector<int> now;
    const char* margin;
    int status;
  };
  const Case cases[] = {
      {"20% slower, 5% allowed", scaled(times, 1.2), "5", 3},
      {"the same, 5% allowed", same_times, "5", 0},
      {"20% slower, 50% allowed", scaled(times, 1.2), "50", 0},
      {"20% faster, 0% allowed", scaled(times, 1 / 1.2), "0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FixtureFolder fixtures;
    const std::string baseline = fixtures.path() + "/baseline.json";
    const std::vector<std::string> common{"--programs",         fixtures.path(), "--only",
                                          "fib_console_stream", "--repeat",      "10"};
    print_times(fixtures, times);
    std::vector<std::string> arguments = common;
    arguments.insert(arguments.end(), {"--json", baseline});
    ASSERT_EQ(run_suite(arguments).status, 0);
    print_times(fixtures, c.now);
    arguments = common;
    arguments.insert(arguments.end(), {"--compare", baseline, "--fail-if-slower", c.margin});
    const auto result = run_suite(arguments);
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
  }
}

TEST(SuiteComparison, AFailedProgramOutranksSlowerInTheExitStatus) {
  const FixtureFolder fixtures;
  const std::string baseline = fixtures.path() + "/baseline.json";
  print_times(fixtures, times);
  ASSERT_EQ(run_suite({"--programs", fixtures.path(), "--only", "fib_console_stream", "loop_console_plain",
                       "--repeat", "10", "--json", baseline})
                .status,
            0);
  print_times(fixtures, scaled(times, 1.2));
  fixtures.replace("loop_console_plain", "exit 3\n");
  const auto result =
      run_suite({"--programs", fixtures.path(), "--only", "fib_console_stream", "loop_console_plain",
                 "--repeat", "10", "--compare", baseline, "--fail-if-slower", "5"});
  EXPECT_EQ(result.status, 1) << result.out;
}

// The programs of each round, from the progress lines ("run 10 of 32,
// MOLDRAK ..."), which count the runs of the suite: the runs 1 to 8 are
// those of the first round of eight programs, and so on.
std::map<int, std::vector<std::string>> rounds_of(const std::string& progress, int programs) {
  std::map<int, std::vector<std::string>> rounds;
  std::istringstream lines(progress);
  for (std::string line; std::getline(lines, line);) {
    const auto run_at = line.find(": run ");
    const auto name_at = line.find(", ");
    if (run_at == std::string::npos || name_at == std::string::npos) continue;
    const int run = std::stoi(line.substr(run_at + 6));
    const auto name_end = line.find_first_of(", ", name_at + 2);
    rounds[(run - 1) / programs + 1].push_back(line.substr(name_at + 2, name_end - name_at - 2));
  }
  return rounds;
}

TEST(SuiteComparison, RoundsRunEachProgramOnceInAShuffledOrderThatTheSeedRepeats) {
  const FixtureFolder fixtures;
  const std::string json = fixtures.path() + "/results.json";
  const auto first = run_suite(
      {"--programs", fixtures.path(), "--repeat", "4", "--seed", "12345", "--json", json, "--no-store"});
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  const auto again =
      run_suite({"--programs", fixtures.path(), "--repeat", "4", "--seed", "12345", "--no-store"});
  const auto other =
      run_suite({"--programs", fixtures.path(), "--repeat", "4", "--seed", "54321", "--no-store"});
  EXPECT_EQ(first.err, again.err);  // the same order
  EXPECT_NE(first.err, other.err);
  const auto rounds = rounds_of(first.err, 8);
  ASSERT_EQ(rounds.size(), 4U);
  std::vector<std::string> first_round = rounds.at(1);
  bool shuffled = false;
  for (const auto& [round, programs] : rounds) {
    EXPECT_EQ(programs.size(), 8U) << "round " << round;
    std::vector<std::string> sorted = programs, expected = first_round;
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected) << "round " << round << ": each program once";
    shuffled |= programs != first_round;
  }
  EXPECT_TRUE(shuffled);
  // Every run is counted, one after another.
  EXPECT_THAT(first.err, HasSubstr("run 32 of 32, "));
  EXPECT_THAT(first.out, HasSubstr("in rounds in a shuffled order, seed 12345"));
  EXPECT_EQ(read_results(json).context.seed, 12345U);

  // Without --seed one is drawn and shown; a single round keeps the suite's order.
  const auto drawn =
      run_suite({"--programs", fixtures.path(), "--repeat", "2", "--only", "fib_console_stream"});
  EXPECT_THAT(drawn.out, HasSubstr("in rounds in a shuffled order, seed "));
  const auto single = run_suite({"--programs", fixtures.path(), "--json", json});
  EXPECT_THAT(single.out, Not(HasSubstr("shuffled")));
  EXPECT_FALSE(read_results(json).context.seed.has_value());
}

TEST(SuiteComparison, PinRunsEveryProgramOnTheOneCpu) {
  const std::vector<int> cpus = allowed_cpus();
  ASSERT_FALSE(cpus.empty());
  const std::string cpu = std::to_string(cpus.back());
  const FixtureFolder fixtures;
  // The fixture passes only when it may run on that CPU alone, as its own
  // process status says; a line-console and a text-screen program.
  const std::string check =
      "while read key value; do\n  [ \"$key\" = Cpus_allowed_list: ] && cpus=$value\n"
      "done </proc/$$/status\n[ \"$cpus\" = " +
      cpu + " ] || exit 3\n";
  fixtures.replace("fib_console_stream", check + "printf '102334155\\r\\n523\\r\\n'\n");
  fixtures.replace("MOLDRAK", check + suite_test::good_fixture("MOLDRAK"));
  const std::string json = fixtures.path() + "/results.json";
  const std::vector<std::string> only{"--programs", fixtures.path(), "--only", "fib_console_stream",
                                      "MOLDRAK"};
  std::vector<std::string> pinned = only;
  pinned.insert(pinned.end(), {"--pin", cpu, "--json", json});
  const auto result = run_suite(pinned);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_THAT(result.out, HasSubstr("Pinned:   every program on CPU " + cpu));
  EXPECT_EQ(read_results(json).context.pinned_cpu, cpus.back());
  if (cpus.size() > 1) {
    EXPECT_EQ(run_suite(only).status, 1);  // unpinned, the check fails
  }
  // A CPU the suite may not use is bad use, found before anything runs.
  const auto unusable = run_suite({"--programs", fixtures.path(), "--pin", "1023"});
  EXPECT_EQ(unusable.status, 2);
  EXPECT_THAT(unusable.err, HasSubstr("--pin: CPU 1023 is not one this suite may run on"));
  EXPECT_THAT(unusable.err, Not(HasSubstr("run 1")));
}

TEST(SuiteComparison, PrecisionRepeatsUntilTheMediansIntervalIsNarrowOrTheRunsRunOut) {
  const FixtureFolder fixtures;
  // Steady times: six runs hold the median within 0%; times swinging by a
  // factor of two never get within 1%.
  fixtures.replace("fib_console_stream", fib_stream_printing({100, 100, 100, 100, 100, 100, 100}));
  fixtures.replace("fib_console_print",
                   "n=$(cat \"$0.runs\" 2>/dev/null || echo 0)\nn=$((n + 1))\necho $n >\"$0.runs\"\n"
                   "t=$(( (n % 2 + 1) * 100 ))\nprintf ' 102334155\\r\\n %s ms\\r\\n' \"$t\"\n");
  const std::string json = fixtures.path() + "/results.json";
  const auto result =
      run_suite({"--programs", fixtures.path(), "--only", "fib_console_stream", "fib_console_print",
                 "--precision", "1", "--max-runs", "9", "--seed", "3", "--json", json});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  const suite::SuiteResults read = read_results(json);
  ASSERT_EQ(read.programs.size(), 2U);
  EXPECT_EQ(read.programs[0].runs.size(), 6U);  // the fewest that can hold 95%
  EXPECT_EQ(read.programs[0].median_interval_percent, 0.0);
  EXPECT_EQ(read.programs[1].runs.size(), 9U);
  EXPECT_THAT(result.out, HasSubstr("+-%"));
  EXPECT_THAT(result.out,
              HasSubstr("fib_console_print: stopped short after 9 runs: the median's 95% interval is +-"));
  EXPECT_THAT(result.out, Not(HasSubstr("fib_console_stream: stopped short")));
  EXPECT_THAT(result.out, HasSubstr("at most 9, until the median's 95% interval is within +-1.0%"));
}

}  // namespace
