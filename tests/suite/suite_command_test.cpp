// The suite command as a user meets it, on fixture programs.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include <algorithm>   // std::count of lines
#include <filesystem>  // the export files

#include "suite/results_json.h"
#include "suite/system.h"
#include "suite_fixtures.h"

namespace {

using suite_test::FixtureFolder;
// The fixture folders hold no windowed programs, so the suite runs here with
// no display and no Xvfb: it skips them.
suite_test::CommandResult run_suite(const std::vector<std::string>& arguments) {
  return suite_test::run_suite(arguments, suite_test::Display::none);
}
using testing::HasSubstr;
using testing::Not;

// A file that can't be read gives an empty text, so a missing export shows up as a failed
// expectation in the calling test.
std::string read_file(const std::string& path) { return suite::read_text_file(path).value_or(""); }

TEST(SuiteCommand, AllEightWellBehavedProgramsPassAndShowTheirTimes) {
  const FixtureFolder fixtures;
  const auto result = run_suite({"--programs", fixtures.path()});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_THAT(result.out, Not(HasSubstr("FAILED")));
  // The time as printed and in milliseconds, per program.
  for (const char* expected : {"812 msec", "905 msec", "1210 msec", "523", "611 ms", "12.55078 s", "12550.8",
                               "12.57908 s", "12579.1", "1.25500001907349E+0001 sec", "12550.0"}) {
    // Seconds must also appear as milliseconds to one decimal: 12.55078 s gives 12550.8, and the
    // clock program's 1.25500001907349E+0001 sec gives 12550.0.
    EXPECT_THAT(result.out, HasSubstr(expected));
  }
  // Skipped programs are listed with their reason and leave the exit status at 0.
  EXPECT_THAT(result.out, HasSubstr("Skipped (not a failure):\n"
                                    "  Tarvik_1: no display: DISPLAY is not set and Xvfb is not on PATH"));
  EXPECT_THAT(result.out, HasSubstr("  Tarvik_3: no display"));
  // Progress goes to standard error, and its total counts the eight programs that run, without the
  // skipped ones.
  EXPECT_THAT(result.err, HasSubstr("[8/8] loop_dos_clock"));
}

TEST(SuiteCommand, AMisbehavingProgramIsReportedAsFailed) {
  struct Case {
    const char* program;
    const char* body;
    const char* reason;
  };
  const Case cases[] = {
      {"loop_console_counted",
       "printf '\\215\\200\\227\\200\\213\\216\\r\\n\\212\\216\\215\\205\\226 -    Time =  905 msec\\r\\n"
       "A= 134999999\\r\\nK= 89999994\\r\\nC= 15000001\\r\\n'\n",
       "line 4 (the K line): expected \"K= 90000000\", got \"K= 89999994\""},
      {"loop_console_counted",
       "printf '\\215\\200\\227\\200\\213\\216\\r\\n\\212\\216\\215\\205\\226 -    Time =  905 msec\\r\\n"
       "A= 134999999\\r\\nK= 90000000\\r\\n'\n",
       "line 5 (the C line) is missing"},
      {"fib_console_stream", "printf '102334155\\r\\n'\nkill -SEGV $$\n", "crashed: signal 11"},
      {"fib_console_print", "printf ' 102334155\\r\\n 611 ms\\r\\n'\nexit 3\n", "exited with status 3"},
      {"fib_console_print", "sleep 600\n", "still running after 2 s"},
      {"MOLDRAK", "exec </dev/tty >/dev/tty\nprintf 'working'\nsleep 600\n", "still running after 2 s"},
      {"loop_dos_single",
       "exec </dev/tty >/dev/tty\nstty -echo\nprintf '\\215\\200\\227\\200\\213\\216\\r\\n? '\nread r\n",
       "line 2 (the time line): expected the form"},
      {"loop_dos_clock", "exec </dev/tty >/dev/tty\nkill -ABRT $$\n", "crashed: signal 6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // A new folder for each case, so that a script replaced for one case can't affect the next.
    const FixtureFolder fixtures;
    fixtures.replace(c.program, c.body);
    // The limit of 2 s is far below the scripts' sleep of 600 s, so a hanging program costs the
    // test seconds. --only takes both names, and the second is a fixture left as it was.
    const auto result = run_suite({"--programs", fixtures.path(), "--timeout", "2", "--only", c.program,
                                   "loop_console_plain"});
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    // The reason may be just the start of the message, as with "expected the form", because the
    // check looks for a substring.
    EXPECT_THAT(result.out, HasSubstr(std::string(c.program) + ": " + c.reason));
    EXPECT_THAT(result.out, HasSubstr("FAILED"));
    EXPECT_THAT(result.out, HasSubstr("812 msec"));  // the other program still ran and counts
  }
}

TEST(SuiteCommand, AMissingProgramIsReportedAsFailed) {
  const FixtureFolder fixtures;
  // Removed after the constructor has written all eight scripts, so just this one is absent.
  std::filesystem::remove(fixtures.file("MOLDRAK"));
  const auto result = run_suite({"--programs", fixtures.path()});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.out, HasSubstr("MOLDRAK: not found: " + fixtures.path() + "/MOLDRAK"));
}

TEST(SuiteCommand, RepeatShowsTheStatisticsOfEachProgram) {
  const FixtureFolder fixtures;
  // The fixture prints 523 on each run, so the test checks that the columns and run counts appear,
  // not the spread of the times.
  const auto result = run_suite({"--programs", fixtures.path(), "--repeat", "3", "--only", "fib_console_stream"});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  for (const char* column : {"median ms", "min ms", "max ms", "MAD ms", "ns/unit"}) {
    EXPECT_THAT(result.out, HasSubstr(column));
  }
  EXPECT_THAT(result.out, HasSubstr("Runs:     3 per program"));
  EXPECT_THAT(result.err, HasSubstr("[1/1] fib_console_stream, run 3 of 3"));
}

TEST(SuiteCommand, ExportsAndComparisonWithAnEarlierRun) {
  const FixtureFolder fixtures;
  const std::string json = fixtures.path() + "/results.json";
  const std::string csv = fixtures.path() + "/results.csv";
  const std::string svg = fixtures.path() + "/results.svg";
  // One run writes all three exports into the fixture folder, which is deleted with them when the
  // test ends. The JSON file is used again below as the earlier run.
  const auto first = run_suite({"--programs", fixtures.path(), "--json", json, "--csv", csv, "--svg", svg});
  ASSERT_EQ(first.status, 0) << first.out << first.err;

  std::string error;
  const auto results = suite::results_from_json(read_file(json), error);
  // Assertions rather than expectations here and on the size, because the lines below dereference
  // the results and index the first program.
  ASSERT_TRUE(results.has_value()) << error;
  ASSERT_EQ(results->programs.size(), 8U);
  EXPECT_TRUE(results->all_ok());
  // An exact comparison of doubles works because the fixture's 812 is a whole number.
  EXPECT_EQ(results->programs[0].times_ms, std::vector<double>{812});

  const std::string csv_text = read_file(csv);
  // Nine line ends: the header and one row for each of the eight programs.
  EXPECT_EQ(std::count(csv_text.begin(), csv_text.end(), '\n'), 9);
  EXPECT_THAT(csv_text, HasSubstr("loop_dos_clock,loop,\"int32/single, empty, bottom\",18000001,pass,true"));

  const std::string chart = read_file(svg);
  EXPECT_THAT(chart, HasSubstr("<svg xmlns=\"http://www.w3.org/2000/svg\""));
  EXPECT_EQ(std::count(chart.begin(), chart.end(), '\n') > 8, true);
  // Each program's label in the chart is looked for as element text: its name, two spaces and an
  // opening bracket.
  for (const auto& p : results->programs) EXPECT_THAT(chart, HasSubstr(">" + p.program + "  ("));

  // The same fixtures again: every ratio is 1.
  fixtures.replace("fib_console_stream", "printf '102334155\\r\\n1046\\r\\n'\n");
  // Only fib_console_stream has changed since the export: 1046 against 523 gives 2.000x, while the
  // other programs repeat their times and give 1.000x.
  const auto second = run_suite({"--programs", fixtures.path(), "--compare", json, "--markdown"});
  EXPECT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_THAT(second.out, HasSubstr("| vs earlier |"));
  EXPECT_THAT(second.out, HasSubstr("| 1.000x |"));
  EXPECT_THAT(second.out, HasSubstr("| 2.000x |"));
  EXPECT_THAT(second.out, HasSubstr("- **Compared**:"));
}

TEST(SuiteCommand, BadOptionsExitWithStatusTwoAndRunNothing) {
  const FixtureFolder fixtures;
  // Even with an empty body the file holds the "#!/bin/sh" line, so it exists and can be read but
  // is not JSON. This is a different failure from the absent file below.
  fixtures.replace("not_results.json", "");
  const std::vector<std::vector<std::string>> cases{
      {"--bogus"},
      {"--repeat", "0"},
      {"--only", "Tarvik_4"},
      {"--compare", fixtures.path() + "/absent.json"},
      {"--compare", fixtures.file("not_results.json").string()},
  };
  for (const auto& arguments : cases) {
    const auto result = run_suite(arguments);
    EXPECT_EQ(result.status, 2) << arguments.front();
    EXPECT_THAT(result.err, HasSubstr("suite: "));
    // Results go to standard output, so an empty one shows that the command stopped before
    // reporting anything.
    EXPECT_EQ(result.out, "");
  }
  // Asking for help is not an error: the text goes to standard output and the status is 0.
  const auto help = run_suite({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr("--compare FILE"));
}

}  // namespace
