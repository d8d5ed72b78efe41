// Comparisons and fair runs as a user meets them: the suite command on
// fixture programs that print times drawn from fixed lists, so that no
// verdict depends on the machine's speed or load.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include <sched.h>  // sched_getaffinity: a CPU the test may pin to

#include <array>       // the p-values of two programs
#include <filesystem>  // the runs' counter beside a fixture
#include <map>         // the programs of each round
#include <sstream>     // the progress lines

#include "suite/results/context.h"
#include "suite_fixtures.h"
#include "tests/support/files.h"
#include "tests/support/results_file.h"

namespace {

using test_support::allowed_cpus;

using suite_test::fib_stream_printing;
using suite_test::FixtureFolder;
using testing::HasSubstr;
using testing::Not;

using suite_test::run_suite_without_display;
using test_support::read_results;

// Ten times of one program on a noisy machine, and the same ten in another
// order; the same 20% slower. Ten times within 1% of each other, and the same
// in another order. Ten times tied to two values, and ten later ones tied to
// two values, one shared: the exact test, conditional on the ties, finds a
// difference (p = 0.0023), while the interval's lower end is a tied pair,
// a ratio of exactly 1.
const std::vector<int> times{100, 104, 97, 110, 102, 99, 106, 101, 108, 95};
const std::vector<int> same_times{106, 95, 101, 110, 99, 104, 97, 108, 100, 102};
const std::vector<int> steady{1000, 1004, 997, 1008, 1002, 999, 1006, 1001, 1007, 995};
const std::vector<int> steady_again{1006, 995, 1001, 1008, 999, 1004, 997, 1007, 1000, 1002};
const std::vector<int> tied{100, 101, 100, 101, 101, 100, 101, 101, 100, 101};
const std::vector<int> tied_later{103, 101, 103, 103, 101, 103, 101, 103, 101, 103};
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

// fib_console_print printing `list` in its own form (" 611 ms").
std::string print_printing(const std::vector<int>& list) {
  std::string body = fib_stream_printing(list);
  const std::string line = "printf '102334155\\r\\n%s\\r\\n'";
  body.replace(body.find(line), line.size(), "printf ' 102334155\\r\\n %s ms\\r\\n'");
  return body;
}

TEST(SuiteComparison, VerdictsOfTheSameTheUndecidedTheSlowerAndTooFewRuns) {
  struct Case {
    const char* what;
    std::vector<int> baseline, now;
    int runs;
    std::vector<std::string> more;  // options
    const char* verdict;
    const char* cell;  // the table's interval and verdict
    const char* summary;
  };
  const Case cases[] = {
      {"the same distribution, spread wider than the margin",
       times,
       same_times,
       10,
       {},
       "undecided",
       "undecided",
       "0 faster, 0 slower, 0 same within ±2%, 1 undecided, family-wise 5%, beyond margin"},
      {"the same distribution, spread within the margin",
       steady,
       steady_again,
       10,
       {},
       "same",
       "same",
       "0 faster, 0 slower, 1 same within ±2%, family-wise 5%, beyond margin"},
      {"20% slower",
       times,
       scaled(times, 1.2),
       10,
       {},
       "slower",
       "slower",
       "0 faster, 1 slower, 0 same within ±2%, family-wise 5%, beyond margin"},
      {"20% faster",
       times,
       scaled(times, 1 / 1.2),
       10,
       {},
       "faster",
       "faster",
       "1 faster, 0 slower, 0 same within ±2%, family-wise 5%, beyond margin"},
      {"20% slower, within a margin of 50%",
       times,
       scaled(times, 1.2),
       10,
       {"--margin", "50"},
       "same",
       "same",
       "0 faster, 0 slower, 1 same within ±50%, family-wise 5%, beyond margin"},
      {"20% slower, a margin of 15% that the interval reaches",
       times,
       scaled(times, 1.2),
       10,
       {"--margin", "15"},
       "undecided",
       "undecided",
       "0 faster, 0 slower, 0 same within ±15%, 1 undecided, family-wise 5%, beyond margin"},
      {"tied runs, the interval touching 1",
       tied,
       tied_later,
       10,
       {},
       "undecided",
       "1.00-1.03 undecided",
       "0 faster, 0 slower, 0 same within ±2%, 1 undecided, family-wise 5%, beyond margin"},
      {"three runs a side",
       times,
       scaled(times, 1.2),
       3,
       {},
       "too few runs",
       "too few",
       "0 faster, 0 slower, 0 same within ±2%, 1 too few runs, family-wise 5%, beyond margin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FixtureFolder fixtures;
    const std::string baseline = fixtures.path() + "/baseline.json", now = fixtures.path() + "/now.json";
    // A store of the case's own: no earlier sessions, so a difference must
    // clear the margin.
    const std::vector<std::string> common{
        "--programs", fixtures.path(),        "--only",  "fib_console_stream",
        "--repeat",   std::to_string(c.runs), "--store", fixtures.path() + "/store.sqlite"};
    print_times(fixtures, c.baseline);
    std::vector<std::string> arguments = common;
    arguments.insert(arguments.end(), {"--json", baseline});
    ASSERT_EQ(run_suite_without_display(arguments).status, 0);
    print_times(fixtures, c.now);
    arguments = common;
    arguments.insert(arguments.end(), {"--compare", baseline, "--json", now});
    arguments.insert(arguments.end(), c.more.begin(), c.more.end());
    const auto result = run_suite_without_display(arguments);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_THAT(result.out, HasSubstr("[1] 95% CI"));
    EXPECT_THAT(result.out, HasSubstr(c.cell));
    EXPECT_THAT(result.out, HasSubstr("\nagainst " + baseline + ": " + c.summary + "\n"));

    const suite::SuiteResults read = read_results(now);
    ASSERT_EQ(read.programs.size(), 1U);
    ASSERT_EQ(read.programs[0].compare.size(), 1U);
    const suite::ComparisonRecord& record = read.programs[0].compare[0];
    EXPECT_EQ(record.baseline, baseline);
    EXPECT_EQ(record.figure, "printed");
    EXPECT_EQ(record.verdict, c.verdict);
    EXPECT_EQ(record.baseline_ms.size(), static_cast<std::size_t>(c.runs));
    EXPECT_LE(record.ci_low, record.ci_high);
    // One program is a family of one: Holm leaves its p-value as it is.
    EXPECT_DOUBLE_EQ(record.p_adjusted, record.p_value);
    if (record.verdict == "slower") {
      EXPECT_GT(record.ci_low, 1.02);  // the interval clears the margin
      EXPECT_LT(record.p_adjusted, 0.05);
    }
    if (record.verdict == "faster") {
      EXPECT_LT(record.ci_high, 0.98);
    }
    if (record.ci_low <= 1 && record.ci_high >= 1) {
      EXPECT_NE(record.verdict, "slower");
      EXPECT_NE(record.verdict, "faster");
    }
    if (std::string(c.cell) == "1.00-1.03 undecided") {
      EXPECT_LT(record.p_value, 0.05);  // the test alone would have said slower
      EXPECT_DOUBLE_EQ(record.ci_low, 1);
    }
    const std::string text = suite::read_text_file(now).value_or("");
    EXPECT_THAT(text, HasSubstr("\"compare\": [{\"baseline\": \"" + baseline +
                                "\", \"figure\": \"printed\", \"ratio\": "));
    EXPECT_THAT(text, HasSubstr("\"verdict\": \"" + std::string(c.verdict) + "\""));
    EXPECT_THAT(text, HasSubstr("\"p_adjusted\": "));
  }
}

// Against an earlier session, the store's earlier sessions of this machine
// and build tell how far a program's median moves between sessions: the
// interval is widened by that spread, and without enough of them a
// difference must clear the margin. The earlier sessions print steady times
// scaled by fixed factors, the last of them is the baseline, and this
// session is 10% slower than the first.
TEST(SuiteComparison, AnEarlierSessionWidensTheIntervalByTheStoredSpreadOrAsksForTheMargin) {
  struct Case {
    const char* what;
    std::vector<double> sessions;  // the factors of the earlier sessions
    const char* baseline;          // "file" for the last session's file, else as --compare names it
    const char* verdict;
    const char* rule;
  };
  const Case cases[] = {
      {"one earlier session", {1.03}, "file", "slower", "beyond margin"},
      {"two earlier sessions", {1.0, 1.03}, "last", "slower", "beyond margin"},
      {"four sessions that drift by 5%",
       {1.0, 1.06, 0.95, 1.03},
       "file",
       "undecided",
       "widened by 4 sessions"},
      {"four steady sessions", {1.0, 1.002, 0.999, 1.001}, "last", "slower", "widened by 4 sessions"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FixtureFolder fixtures;
    const std::string baseline = fixtures.path() + "/baseline.json", now = fixtures.path() + "/now.json";
    const std::vector<std::string> common{
        "--programs", fixtures.path(),          "--only", "fib_console_stream", "--repeat", "10",
        "--store",    fixtures.path() + "/s.db"};
    for (const double factor : c.sessions) {
      print_times(fixtures, scaled(steady, factor));
      std::vector<std::string> arguments = common;
      arguments.insert(arguments.end(), {"--json", baseline});
      ASSERT_EQ(run_suite_without_display(arguments).status, 0);
    }
    print_times(fixtures, scaled(steady, 1.1));
    const std::string compared = std::string(c.baseline) == "file" ? baseline : c.baseline;
    std::vector<std::string> arguments = common;
    arguments.insert(arguments.end(), {"--compare", compared, "--json", now});
    const auto result = run_suite_without_display(arguments);
    ASSERT_EQ(result.status, 0) << result.out << result.err;

    const suite::SuiteResults read = read_results(now);
    ASSERT_EQ(read.programs.size(), 1U);
    ASSERT_EQ(read.programs[0].compare.size(), 1U);
    const suite::ComparisonRecord& record = read.programs[0].compare[0];
    EXPECT_EQ(record.verdict, c.verdict);
    EXPECT_EQ(record.interval_rule, c.rule);
    EXPECT_LE(record.ci_low, record.ratio);
    EXPECT_GE(record.ci_high, record.ratio);
    // The table's context and the summary line say which rule applied.
    EXPECT_THAT(result.out, HasSubstr("; interval " + std::string(c.rule) + "\n"));
    // A stored run is named by its id, a file as it was given.
    const std::string label = compared == baseline ? baseline : "@";
    EXPECT_THAT(result.out, HasSubstr("\nagainst " + label));
    EXPECT_THAT(result.out, HasSubstr(", family-wise 5%, " + std::string(c.rule) + "\n"));
    EXPECT_THAT(suite::read_text_file(now).value_or(""),
                HasSubstr("\"interval_rule\": \"" + std::string(c.rule) + "\""));
  }
}

// Holm's adjustment over the programs against one baseline: the second
// smallest p-value is doubled, and the same program's verdict follows it.
TEST(SuiteComparison, EachProgramsPIsAdjustedOverTheProgramsOfItsBaseline) {
  const FixtureFolder fixtures;
  const std::string baseline = fixtures.path() + "/baseline.json", now = fixtures.path() + "/now.json";
  const std::vector<std::string> common{"--programs",        fixtures.path(), "--only", "fib_console_stream",
                                        "fib_console_print", "--repeat",      "10"};
  print_times(fixtures, times);
  fixtures.replace("fib_console_print", print_printing(times));
  std::vector<std::string> arguments = common;
  arguments.insert(arguments.end(), {"--json", baseline});
  ASSERT_EQ(run_suite_without_display(arguments).status, 0);
  print_times(fixtures, scaled(times, 1.2));
  fixtures.replace("fib_console_print", print_printing(scaled(times, 1.3)));
  std::filesystem::remove(fixtures.file("fib_console_print.runs"));
  arguments = common;
  arguments.insert(arguments.end(), {"--compare", baseline, "--json", now});
  const auto result = run_suite_without_display(arguments);
  ASSERT_EQ(result.status, 0) << result.err;
  const suite::SuiteResults read = read_results(now);
  ASSERT_EQ(read.programs.size(), 2U);
  std::array<double, 2> p{};
  for (std::size_t i = 0; i < p.size(); ++i) {
    ASSERT_EQ(read.programs[i].compare.size(), 1U);
    p[i] = read.programs[i].compare[0].p_value;
  }
  // Holm for two: the smaller doubled, the larger as it is but never below that.
  const bool first_smaller = p[0] <= p[1];
  const double smaller = first_smaller ? p[0] : p[1], larger = first_smaller ? p[1] : p[0];
  const double larger_adjusted = larger > 2 * smaller ? larger : 2 * smaller;
  EXPECT_DOUBLE_EQ(read.programs[first_smaller ? 0 : 1].compare[0].p_adjusted, 2 * smaller);
  EXPECT_DOUBLE_EQ(read.programs[first_smaller ? 1 : 0].compare[0].p_adjusted, larger_adjusted);
  for (const suite::ProgramResult& program : read.programs) EXPECT_EQ(program.compare[0].verdict, "slower");
  EXPECT_THAT(result.out, HasSubstr("against " + baseline + ": 0 faster, 2 slower, 0 same within ±2%"));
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
      {"20% slower, 10% allowed", scaled(times, 1.2), "10", 3},
      {"the same, 5% allowed", same_times, "5", 0},
      {"20% slower, 50% allowed", scaled(times, 1.2), "50", 0},
      {"20% faster, 0% allowed", scaled(times, 1 / 1.2), "0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FixtureFolder fixtures;
    const std::string baseline = fixtures.path() + "/baseline.json";
    const std::vector<std::string> common{
        "--programs", fixtures.path(),          "--only", "fib_console_stream", "--repeat", "10",
        "--store",    fixtures.path() + "/s.db"};
    print_times(fixtures, times);
    std::vector<std::string> arguments = common;
    arguments.insert(arguments.end(), {"--json", baseline});
    ASSERT_EQ(run_suite_without_display(arguments).status, 0);
    print_times(fixtures, c.now);
    arguments = common;
    arguments.insert(arguments.end(), {"--compare", baseline, "--fail-if-slower", c.margin});
    const auto result = run_suite_without_display(arguments);
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    // The gate names what tripped it, with the ratio and its interval.
    const std::string named = "cpubench: --fail-if-slower " + std::string(c.margin) +
                              ": fib_console_stream is slower against " + baseline + ": ratio 1.";
    if (c.status == 3) {
      EXPECT_THAT(result.err, HasSubstr(named)) << result.err;
      EXPECT_THAT(result.err, HasSubstr(", 95% interval 1.")) << result.err;
    } else {
      EXPECT_THAT(result.err, Not(HasSubstr("--fail-if-slower"))) << result.err;
    }
  }
}

TEST(SuiteComparison, AFailedProgramOutranksSlowerInTheExitStatus) {
  const FixtureFolder fixtures;
  const std::string baseline = fixtures.path() + "/baseline.json";
  print_times(fixtures, times);
  ASSERT_EQ(run_suite_without_display({"--programs", fixtures.path(), "--only", "fib_console_stream",
                                       "loop_console_plain", "--repeat", "10", "--json", baseline})
                .status,
            0);
  print_times(fixtures, scaled(times, 1.2));
  fixtures.replace("loop_console_plain", "exit 3\n");
  const auto result = run_suite_without_display({"--programs", fixtures.path(), "--only",
                                                 "fib_console_stream", "loop_console_plain", "--repeat", "10",
                                                 "--compare", baseline, "--fail-if-slower", "5"});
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
  const auto first = run_suite_without_display(
      {"--programs", fixtures.path(), "--repeat", "4", "--seed", "12345", "--json", json, "--no-store"});
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  const auto again = run_suite_without_display(
      {"--programs", fixtures.path(), "--repeat", "4", "--seed", "12345", "--no-store"});
  const auto other = run_suite_without_display(
      {"--programs", fixtures.path(), "--repeat", "4", "--seed", "54321", "--no-store"});
  // The same order, and another for another seed; the progress lines' time
  // left is an estimate from the runs' measured times, so only the programs
  // of each round are compared.
  const auto rounds = rounds_of(first.err, 8);
  EXPECT_EQ(rounds, rounds_of(again.err, 8)) << first.err << again.err;
  EXPECT_NE(rounds, rounds_of(other.err, 8)) << first.err << other.err;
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
  const auto drawn = run_suite_without_display(
      {"--programs", fixtures.path(), "--repeat", "2", "--only", "fib_console_stream"});
  EXPECT_THAT(drawn.out, HasSubstr("in rounds in a shuffled order, seed "));
  const auto single = run_suite_without_display({"--programs", fixtures.path(), "--json", json});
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
  const auto result = run_suite_without_display(pinned);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_THAT(result.out, HasSubstr("Pinned:   every program on CPU " + cpu));
  EXPECT_EQ(read_results(json).context.pinned_cpu, cpus.back());
  if (cpus.size() > 1) {
    EXPECT_EQ(run_suite_without_display(only).status, 1);  // unpinned, the check fails
  }
  // A CPU the suite may not use is bad use, found before anything runs.
  const auto unusable = run_suite_without_display({"--programs", fixtures.path(), "--pin", "1023"});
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
  const auto result = run_suite_without_display({"--programs", fixtures.path(), "--only",
                                                 "fib_console_stream", "fib_console_print", "--precision",
                                                 "1", "--max-runs", "9", "--seed", "3", "--json", json});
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

// When comparing, --precision runs on until each program's verdict is other
// than undecided: a program whose first runs swing runs until its steady
// later runs show it the same as before; one that swings throughout runs
// until --max-runs and is named as still undecided; one decided at once
// stops at --repeat.
TEST(SuiteComparison, PrecisionWhenComparingRunsUntilNoVerdictIsUndecided) {
  const FixtureFolder fixtures;
  const std::string baseline = fixtures.path() + "/baseline.json", json = fixtures.path() + "/now.json";
  const std::vector<std::string> common{
      "--programs",        fixtures.path(),      "--only",  "fib_console_stream",
      "fib_console_print", "loop_console_plain", "--store", fixtures.path() + "/s.db"};
  print_times(fixtures, steady);
  fixtures.replace("fib_console_print", print_printing(times));
  std::vector<std::string> arguments = common;
  arguments.insert(arguments.end(), {"--repeat", "10", "--json", baseline});
  ASSERT_EQ(run_suite_without_display(arguments).status, 0);

  std::vector<int> settling{1000, 1100, 900, 1050};
  settling.insert(settling.end(), steady_again.begin(), steady_again.end());
  print_times(fixtures, settling);
  fixtures.replace("fib_console_print", print_printing(same_times));
  std::filesystem::remove(fixtures.file("fib_console_print.runs"));
  arguments = common;
  arguments.insert(arguments.end(), {"--repeat", "4", "--precision", "1", "--max-runs", "14", "--seed", "5",
                                     "--compare", baseline, "--json", json});
  const auto result = run_suite_without_display(arguments);
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  const suite::SuiteResults read = read_results(json);
  ASSERT_EQ(read.programs.size(), 3U);
  std::map<std::string, const suite::ProgramResult*> by_name;
  for (const suite::ProgramResult& p : read.programs) by_name[p.program.name] = &p;
  const suite::ProgramResult& settled = *by_name.at("fib_console_stream");
  const suite::ProgramResult& swinging = *by_name.at("fib_console_print");
  const suite::ProgramResult& at_once = *by_name.at("loop_console_plain");
  ASSERT_EQ(settled.compare.size(), 1U);
  EXPECT_EQ(settled.compare[0].verdict, "same");
  EXPECT_GT(settled.runs.size(), 4U);
  EXPECT_LT(settled.runs.size(), 14U);
  ASSERT_EQ(swinging.compare.size(), 1U);
  EXPECT_EQ(swinging.compare[0].verdict, "undecided");
  EXPECT_EQ(swinging.runs.size(), 14U);
  EXPECT_THAT(result.out,
              HasSubstr("fib_console_print: stopped short after 14 runs: still undecided against " +
                        baseline + " (raise --max-runs)"));
  EXPECT_THAT(result.out, Not(HasSubstr("fib_console_stream: stopped short")));
  ASSERT_EQ(at_once.compare.size(), 1U);
  EXPECT_NE(at_once.compare[0].verdict, "undecided");
  EXPECT_EQ(at_once.runs.size(), 4U);
}

}  // namespace
