// The suite command as a user meets it, on fixture programs.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include <algorithm>   // std::count of lines
#include <cctype>      // the digits that end a line
#include <chrono>      // the terminal's time limit
#include <filesystem>  // the export files
#include <fstream>     // an earlier results file
#include <regex>       // the time left, in any figure
#include <sstream>     // the in-process run's streams

#include "suite/catalog/catalog.h"
#include "suite/cli/app.h"
#include "suite/output/json.h"
#include "suite/results/context.h"
#include "suite_fixtures.h"
#include "tests/support/pty_session.h"
#include "tests/support/results_file.h"

namespace {

using suite_test::fib_stream_printing;
using suite_test::FixtureFolder;
using suite_test::good_fixture;
// The fixture folders hold no windowed programs, so the suite runs here with
// no display and no Xvfb: it skips them.
using suite_test::run_suite_without_display;
using test_support::read_results;
using testing::HasSubstr;
using testing::Not;

// An unreadable file gives an empty string and no error, so an export that was not written shows
// up as a failed content check in the caller.
std::string read_file(const std::string& path) { return suite::read_text_file(path).value_or(""); }

// An earlier results file as the first version of the suite wrote it: no
// measurements from outside, no hyperfine keys.
const char* const version_one_file = R"({
  "format": "cpu-bench-suite results",
  "version": 1,
  "repeat": 1,
  "context": {
      "cpu": "Old Machine 3000",
      "cores": 4,
      "compiler": "Clang 14.0.6",
      "flags": "-O2",
      "build_type": "Release",
      "commit": "0123abc",
      "date": "2024-05-01 10:15:42 +0200",
      "governor": "performance x4",
      "warnings": []
  },
  "results": [
    {
      "program": "loop_console_plain",
      "workload": "loop",
      "build": "int32/int32, empty, bottom",
      "work": 15000001,
      "work_unit": "pass",
      "ok": true,
      "failure": "",
      "printed": ["406 msec"],
      "times_ms": [406],
      "median_ms": 406,
      "min_ms": 406,
      "max_ms": 406,
      "mad_ms": 0,
      "ns_per_unit": 27.07,
      "resolution": "1 ms",
      "step_ms": 1,
      "warnings": []
    }
  ]
}
)";

// With no --only and no --repeat, the whole suite runs. Exit status 0 therefore also says that
// programs skipped for want of a display do not count as failures.
TEST(SuiteCommand, AllEightWellBehavedProgramsPassAndShowTheirTimes) {
  const FixtureFolder fixtures;
  const auto result = run_suite_without_display({"--programs", fixtures.path()});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_THAT(result.out, Not(HasSubstr("FAILED")));
  // The time as printed and in milliseconds, per program.
  for (const char* expected : {"812 msec", "905 msec", "1210 msec", "523", "611 ms", "12.55078 s", "12550.8",
                               "12.57908 s", "12579.1", "1.25500001907349E+0001 sec", "12550.0"}) {
    // The list mixes the text a program printed with the same time turned into milliseconds at one
    // decimal. 12.55078 s is 12550.78 ms and shows as 12550.8, 12.57908 s shows as 12579.1, and
    // 1.25500001907349E+0001 sec shows as 12550.0.
    EXPECT_THAT(result.out, HasSubstr(expected));
  }
  // The first check pins the heading, the indentation and the full reason. The check after it only
  // needs the second program to be listed with the same kind of reason.
  EXPECT_THAT(result.out, HasSubstr("Skipped (not a failure):\n"
                                    "  Tarvik_1: no display: DISPLAY is not set and Xvfb is not on PATH"));
  EXPECT_THAT(result.out, HasSubstr("  Tarvik_3: no display"));
  // Progress goes to standard error, apart from the table. The count covers only programs that
  // really run: the total is 8, with the skipped windowed ones left out.
  EXPECT_THAT(result.err, HasSubstr("run 8 of 8, loop_dos_clock"));
}

// A failure has to be pinned on the right program with an exact reason, and it must not stop or
// spoil the rest of the suite. Each case breaks one program and runs it beside a good one.
TEST(SuiteCommand, AMisbehavingProgramIsReportedAsFailed) {
  struct Case {
    const char* program;
    const char* body;
    const char* reason;
  };
  // The bodies are shell text, so the doubled backslashes reach the shell's printf, which turns
  // them into bytes. $$ is the script's own process id, so kill ends the program itself: SEGV is
  // reported as signal 11 and ABRT as signal 6. The exec lines move input and output to the
  // controlling terminal, for programs that talk to a terminal and not to pipes.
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
    // A new folder for each case keeps the broken program of one case out of the next.
    const FixtureFolder fixtures;
    fixtures.replace(c.program, c.body);
    // The limit of 2 seconds is what ends the cases that sleep for 600, and it is the figure in
    // their expected reason. The --only list names the broken program first and a healthy one
    // second.
    const auto result = run_suite_without_display(
        {"--programs", fixtures.path(), "--timeout", "2", "--only", c.program, "loop_console_plain"});
    // Status 1 means that the suite ran and a program failed. Bad use of the command gives status
    // 2 instead.
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_THAT(result.out, HasSubstr(std::string(c.program) + ": " + c.reason));
    EXPECT_THAT(result.out, HasSubstr("FAILED"));
    EXPECT_THAT(result.out, HasSubstr("812 msec"));  // the other program still ran and counts
  }
}

TEST(SuiteCommand, AMissingProgramIsReportedAsFailed) {
  const FixtureFolder fixtures;
  // The file is taken away after the folder has been filled, so the other programs are still there
  // and the message can only be about this one. It must show the full path that was looked up.
  std::filesystem::remove(fixtures.file("MOLDRAK"));
  const auto result = run_suite_without_display({"--programs", fixtures.path()});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.out, HasSubstr("MOLDRAK: not found: " + fixtures.path() + "/MOLDRAK"));
}

// Only one program runs, so the total in the progress text is the repeat count itself: 1 program
// times 3 runs gives "run 3 of 3".
TEST(SuiteCommand, RepeatShowsTheStatisticsOfEachProgram) {
  const FixtureFolder fixtures;
  const auto result = run_suite_without_display(
      {"--programs", fixtures.path(), "--repeat", "3", "--only", "fib_console_stream"});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  for (const char* column : {"median ms", "min ms", "max ms", "MAD ms", "ns/unit"}) {
    EXPECT_THAT(result.out, HasSubstr(column));
  }
  EXPECT_THAT(result.out, HasSubstr("Runs:     3 per program"));
  EXPECT_THAT(result.err, HasSubstr("run 3 of 3, fib_console_stream"));
}

// The first run writes three exports and the second reads the JSON back through --compare, so the
// file is checked both by the parser and by the command that uses it.
TEST(SuiteCommand, ExportsAndComparisonWithAnEarlierRun) {
  const FixtureFolder fixtures;
  const std::string json = fixtures.path() + "/results.json";
  const std::string csv = fixtures.path() + "/results.csv";
  const std::string svg = fixtures.path() + "/results.svg";
  const auto first =
      run_suite_without_display({"--programs", fixtures.path(), "--json", json, "--csv", csv, "--svg", svg});
  // A fatal check, because everything below reads the files of this run and would only repeat the
  // same failure in less clear words.
  ASSERT_EQ(first.status, 0) << first.out << first.err;

  std::string error;
  const auto results = suite::results_from_json(read_file(json), error);
  ASSERT_TRUE(results.has_value()) << error;
  // Programs that were skipped have no entry in the file, so the count is 8 and not the size of
  // the catalogue.
  ASSERT_EQ(results->programs.size(), 8U);
  EXPECT_TRUE(results->all_ok());
  // A single run gives a single time. The exact comparison of doubles is sound here because 812 is
  // a whole number, which a double holds exactly.
  EXPECT_EQ(results->programs[0].times_ms(), std::vector<double>{812});

  const std::string csv_text = read_file(csv);
  // One header line and eight program rows, each ended by a newline, make 9. An entry that spread
  // over two lines would break the count.
  EXPECT_EQ(std::count(csv_text.begin(), csv_text.end(), '\n'), 9);
  // The build description holds commas of its own, so it must be quoted to stay one field. The
  // quotes are part of the expected text.
  EXPECT_THAT(csv_text, HasSubstr("loop_dos_clock,loop,\"int32/single, empty, bottom\",18000001,pass,true"));

  const std::string chart = read_file(svg);
  EXPECT_THAT(chart, HasSubstr("<svg xmlns=\"http://www.w3.org/2000/svg\""));
  EXPECT_EQ(std::count(chart.begin(), chart.end(), '\n') > 8, true);
  // The leading ">" ties the name to the start of an element's text, so a name that appears only
  // in an attribute does not satisfy the check.
  for (const auto& p : results->programs) EXPECT_THAT(chart, HasSubstr(">" + p.program.name + "  ("));

  // The same fixtures again: every ratio is 1.
  fixtures.replace("fib_console_stream", "printf '102334155\\r\\n1046\\r\\n'\n");
  const auto second =
      run_suite_without_display({"--programs", fixtures.path(), "--compare", json, "--markdown"});
  EXPECT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_THAT(second.out, HasSubstr("| vs [1] |"));
  // A comparison cell holds the earlier median and then this run's median divided by it. An
  // unchanged 812 gives 812 / 812 = 1.000x, while the program changed to print 1046 gives 1046 /
  // 523 = 2.000x, so a ratio above 1 means slower.
  EXPECT_THAT(second.out, HasSubstr("| 812.0 1.000x |"));
  EXPECT_THAT(second.out, HasSubstr("| 523.0 2.000x |"));
  EXPECT_THAT(second.out, HasSubstr("- **Compared**:"));
}

TEST(SuiteCommand, WritesThePageAndFailsForAFileItCannotWrite) {
  const FixtureFolder fixtures;
  const std::string page = fixtures.path() + "/results.html";
  const auto written = run_suite_without_display(
      {"--programs", fixtures.path(), "--only", "fib_console_stream", "--html", page});
  ASSERT_EQ(written.status, 0) << written.out << written.err;
  const std::string text = read_file(page);
  // The first and last bytes are both checked, so a page cut short or with anything written before
  // or after it fails.
  EXPECT_TRUE(text.starts_with("<!DOCTYPE html>\n"));
  EXPECT_THAT(text, HasSubstr("data-program=\"fib_console_stream\""));
  EXPECT_TRUE(text.ends_with("</html>\n"));

  // The parent folder does not exist, so opening the file fails for any user, even one whom file
  // permissions would not stop.
  const std::string unwritable = fixtures.path() + "/no such folder/out";
  // Found before any program runs: bad use, with the system's reason.
  for (const char* option : {"--json", "--csv", "--svg", "--html"}) {
    const auto result = run_suite_without_display(
        {"--programs", fixtures.path(), "--only", "fib_console_stream", option, unwritable});
    EXPECT_EQ(result.status, 2) << option;
    EXPECT_THAT(result.err, HasSubstr("cpubench: cannot write " + unwritable + ": No such file or directory"))
        << option;
    // The progress text of the program must be absent, which shows that the path was tried before
    // any run began and no measuring time was lost.
    EXPECT_THAT(result.err, Not(HasSubstr("fib_console_stream ..."))) << option;
  }
}

// One program gets three different times: 1624 in the file written here, 406 in the version 1 file
// and 812 in the run that is compared with both. A mixed-up column or an inverted ratio therefore
// gives a wrong figure.
TEST(SuiteCommand, ComparesWithSeveralEarlierRunsOneOfThemOfTheFirstVersion) {
  const FixtureFolder fixtures;
  const std::string earlier = fixtures.path() + "/earlier.json";
  const std::string old = fixtures.path() + "/old.json";
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // the suite opens the file.
  std::ofstream(old) << version_one_file;
  fixtures.replace("loop_console_plain",
                   "printf '\\215\\200\\227\\200\\213\\216\\r\\n\\212\\216\\215\\205\\226 -    Time =  "
                   "1624 msec\\r\\nA= 134999999\\r\\nK= 90000000\\r\\n'\ncat >/dev/null\n");
  ASSERT_EQ(run_suite_without_display(
                {"--programs", fixtures.path(), "--json", earlier, "--only", "loop_console_plain"})
                .status,
            0);
  // The slow program was needed only for the earlier file. The good one has to be back before the
  // comparison, or the ratios would be 1.000x and 4.000x.
  fixtures.replace("loop_console_plain", good_fixture("loop_console_plain"));

  // One --compare takes both files, and their order on the command line gives the numbers [1] and
  // [2].
  const auto result = run_suite_without_display({"--programs", fixtures.path(), "--compare", earlier, old,
                                                 "--only", "loop_console_plain", "fib_console_stream"});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  // One column per earlier file, named in the context with its machine and
  // compiler; each cell the earlier median and this run's against it.
  EXPECT_THAT(result.out, HasSubstr("vs [1]"));
  EXPECT_THAT(result.out, HasSubstr("vs [2]"));
  EXPECT_THAT(result.out, HasSubstr("[1] " + earlier + ": "));
  EXPECT_THAT(result.out, HasSubstr("[2] " + old + ": Old Machine 3000, Clang 14.0.6 Release"));
  // This run's 812 against the earlier 1624 is 0.500x. Against the 406 of the version 1 file, in
  // the next check, it is 2.000x.
  EXPECT_THAT(result.out, HasSubstr("1624.0 0.500x"));
  EXPECT_THAT(result.out, HasSubstr("406.0 2.000x"));
  // fib_console_stream is in neither earlier file.
  const auto fib = result.out.find("\nfib_console_stream ");
  ASSERT_NE(fib, std::string::npos);
  // The search began at the newline before the name, which ties it to the start of a row. Looking
  // for the next newline from fib + 1 steps over that first one, so only this row is cut out. A
  // program without an earlier result shows a dash, and that is no error.
  EXPECT_THAT(result.out.substr(fib, result.out.find('\n', fib + 1) - fib), HasSubstr(" -  "));
}

TEST(SuiteCommand, MeasuresEachRunFromOutsideTheProgram) {
  // The stand-in spins for 200 ms of CPU time and then sleeps 300 ms. On a
  // loaded machine the wall time only grows, and the CPU time stays near
  // what the program counted for itself, plus its start-up.
  const FixtureFolder fixtures;
  // A symbolic link cannot be created over an existing name, so the fixture script has to go
  // first. The suite then runs the burner under the program's usual name.
  std::filesystem::remove(fixtures.file("fib_console_stream"));
  std::filesystem::create_symlink(CPU_BURNER, fixtures.file("fib_console_stream"));
  const std::string json = fixtures.path() + "/results.json";
  const std::string csv = fixtures.path() + "/results.csv";
  const auto result =
      run_suite_without_display({"--programs", fixtures.path(), "--only", "fib_console_stream", "--repeat",
                                 "2", "--json", json, "--csv", csv});
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  const suite::SuiteResults results = read_results(json);
  ASSERT_EQ(results.programs.size(), 1U);
  const suite::ProgramResult& p = results.programs[0];
  // Fatal checks on the sizes guard the indexing in the loop below: one figure is needed for each
  // of the two runs.
  ASSERT_EQ(p.wall_ms().size(), 2U);
  ASSERT_EQ(p.peak_rss_kib().size(), 2U);
  for (std::size_t run = 0; run < 2; ++run) {
    // User and system time are added because a process may spend its time in either. The lower
    // bound of 195 leaves 5 ms of slack under the 200 ms of spinning, and 600 leaves room for
    // start-up.
    const double cpu = p.user_ms()[run] + p.system_ms()[run];
    EXPECT_GE(cpu, 195) << "run " << run + 1;
    EXPECT_LE(cpu, 600) << "run " << run + 1;
    // Sleeping uses no CPU time, so the 300 ms must appear as the gap between wall and CPU time.
    // With 200 ms of CPU time, for example, the wall time must be at least 490 ms.
    EXPECT_GE(p.wall_ms()[run], cpu + 290) << "run " << run + 1;  // the sleep is in the wall time
    EXPECT_GT(p.peak_rss_kib()[run], 100) << "run " << run + 1;
  }
  EXPECT_EQ(p.times_ms(), (std::vector<double>{200, 200}));  // the printed time stays the result
  // The table shows the median CPU time; the CSV carries all four figures.
  EXPECT_THAT(result.out, HasSubstr("CPU ms"));
  const std::string csv_text = read_file(csv);
  EXPECT_THAT(csv_text,
              HasSubstr("cpu_median_ms,wall_median_ms,user_median_ms,system_median_ms,peak_rss_kib"));
}

TEST(SuiteCommand, WarnsOfAWideSpreadAndOfAnOutlierRun) {
  struct Case {
    std::vector<int> times;
    bool spread;
    const char* outlier;  // the outlier's words, or nullptr
  };
  // The first set has median 100 and deviations 0, 30, 20, 20 and 10, a median deviation of 20:
  // wide, but with no single run apart from the rest. The second has deviations 0, 1, 1, 0 and
  // 200, a median deviation of 1, so the 300 is an outlier while the spread counts as narrow. The
  // third must give neither warning.
  const Case cases[] = {
      {{100, 130, 80, 120, 90}, true, nullptr},
      {{100, 101, 99, 100, 300}, false, "outlier run (run 5 took 300 ms against the median 100 ms)"},
      {{100, 101, 99, 100, 100}, false, nullptr},
  };
  for (const Case& c : cases) {
    const FixtureFolder fixtures;
    // The list is used up one time per run, so its five entries need the --repeat 5 below, and the
    // run number in a warning is the position in the list.
    fixtures.replace("fib_console_stream", fib_stream_printing(c.times));
    const auto result = run_suite_without_display(
        {"--programs", fixtures.path(), "--only", "fib_console_stream", "--repeat", "5"});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    // Comparing the search result with the flag tests both directions at once: the warning must be
    // there when expected and absent otherwise.
    EXPECT_EQ(result.out.find("fib_console_stream: the runs spread widely") != std::string::npos, c.spread)
        << result.out;
    if (c.outlier != nullptr) {
      EXPECT_THAT(result.out, HasSubstr(std::string("fib_console_stream: ") + c.outlier));
    } else {
      EXPECT_THAT(result.out, Not(HasSubstr("outlier")));
    }
  }
}

TEST(SuiteCommand, WarmUpRunsComeFirstAndAreNotTimed) {
  const FixtureFolder fixtures;
  // The first two times belong to the two warm-up runs and are far from the other three, so a
  // warm-up counted by mistake would show at once in the recorded times.
  fixtures.replace("fib_console_stream", fib_stream_printing({999, 998, 100, 101, 99}));
  const std::string json = fixtures.path() + "/results.json";
  const auto result =
      run_suite_without_display({"--programs", fixtures.path(), "--only", "fib_console_stream", "--warmup",
                                 "2", "--repeat", "3", "--json", json});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  // Warm-up runs are part of the total, 2 + 3 = 5, and are marked as such in the progress text.
  EXPECT_THAT(result.err, HasSubstr("run 2 of 5, fib_console_stream, warm-up"));
  EXPECT_EQ(read_results(json).programs.at(0).times_ms(), (std::vector<double>{100, 101, 99}));
  // A warm-up run is checked as any other.
  fixtures.replace("fib_console_stream", "printf 'nonsense\\r\\n'\n");
  const auto failed = run_suite_without_display(
      {"--programs", fixtures.path(), "--only", "fib_console_stream", "--warmup", "1"});
  EXPECT_EQ(failed.status, 1);
  // A broken warm-up fails the program, and the reason counts warm-up runs on their own, starting
  // at 1.
  EXPECT_THAT(failed.out, HasSubstr("fib_console_stream: warm-up run 1: line 1"));
}

// The command is called inside this process, because only then can the load reading be replaced. A
// real load average would make the result depend on the machine.
TEST(SuiteCommand, WarnsWhenTheMachineWasBusy) {
  struct Case {
    double load;
    bool busy;
  };
  for (const Case c : {Case{3.25, true}, Case{0.4, false}}) {
    const FixtureFolder fixtures;
    suite::MachineReadings machine;
    // The function holds c by reference. That is valid because the command runs and returns within
    // the same pass of the loop.
    machine.load_average = [&] { return std::optional<suite::LoadAverage>({c.load, 1.0, 0.5}); };
    std::ostringstream out, err;
    const int status = suite::run_suite_command(
        {"--programs", fixtures.path(), "--only", "fib_console_stream"}, out, err, machine);
    EXPECT_EQ(status, 0) << out.str() << err.str();
    EXPECT_EQ(
        out.str().find("the machine was busy: the 1-minute load average reached 3.25") != std::string::npos,
        c.busy)
        << out.str();
    EXPECT_THAT(out.str(), HasSubstr(" at the start, "));  // the load shown in the context
  }
}

// The visible lines of what a terminal was sent: the progress line redraws
// itself with CR and erase-line, so only the text after its last erase stays.
std::vector<std::string> visible_lines(const std::string& output) {
  // A line such as "run 1 of 2", CR, ESC [K, "run 2 of 2" comes back as "run 2 of 2". Lines
  // without an erase sequence pass through whole.
  std::vector<std::string> lines;
  std::istringstream stream(output);
  std::string line;
  while (std::getline(stream, line)) {
    // A terminal sends CR LF at line ends and getline removes only the LF. The CR has to go first,
    // or it would add one to the width of the line.
    if (line.ends_with('\r')) line.pop_back();
    const auto erase = line.rfind("\x1b[K");
    // The erase sequence is three characters long: ESC, "[" and "K". Everything up to and
    // including the last one is dropped.
    if (erase != std::string::npos) line.erase(0, erase + 3);
    lines.push_back(line);
  }
  return lines;
}

// The same arguments are used for a redirected run and for terminals of 80 and 120 columns, so
// differences in layout come from the width and not from the data.
TEST(SuiteCommand, OnATerminalTheTableFitsItsWidth) {
  const FixtureFolder fixtures;
  const std::string earlier = fixtures.path() + "/earlier.json";
  ASSERT_EQ(run_suite_without_display({"--programs", fixtures.path(), "--json", earlier}).status, 0);
  const std::vector<std::string> arguments{"--programs", fixtures.path(), "--repeat",
                                           "3",          "--compare",     earlier};
  const auto redirected = run_suite_without_display(arguments);
  std::size_t widest = 0;
  for (const std::string& line : visible_lines(redirected.out)) widest = std::max(widest, line.size());
  // The full table must be wider than both terminals tried below. Otherwise fitting the width
  // would prove nothing.
  EXPECT_GT(widest, 160U);  // in a file, the whole table

  // The order is that of the catalogue without its windowed programs, since the loop below steps
  // through both together. A program added to the catalogue needs its printed time at the same
  // place here.
  const char* const printed[] = {"812 msec", "905 msec",   "1210 msec",  "523",
                                 "611 ms",   "12.55078 s", "12.57908 s", "1.25500001907349E+0001 sec"};
  for (const int cols : {80, 120}) {
    test_support::PtyOptions options;
    options.rows = 60;
    options.cols = cols;
    options.env = suite_test::no_display_environment();
    options.env.push_back(suite_test::data_home_environment());
    test_support::PtySession session(suite_test::command_path(), arguments, options);
    // Waiting for the exit comes before reading, so the output is complete when it is split into
    // lines.
    ASSERT_EQ(session.wait_exit(std::chrono::seconds(60)), 0) << session.output();
    const std::vector<std::string> lines = visible_lines(session.output());
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), static_cast<std::size_t>(cols)) << cols << " columns: \"" << line << "\"";
    }
    // Every program's row holds its time.
    std::size_t i = 0;
    for (const suite::ProgramInfo& p : suite::catalogue()) {
      // The skip comes before printed[i++], so a windowed program, which has no row, does not use
      // up an entry of the list.
      if (p.kind == suite::ProgramKind::windowed) continue;
      // The space after the name keeps a name from matching the row of a longer one that begins
      // with it.
      const auto row = std::find_if(lines.begin(), lines.end(),
                                    [&](const std::string& l) { return l.starts_with(p.name + " "); });
      ASSERT_NE(row, lines.end()) << cols << " columns: no row for " << p.name << "\n" << session.output();
      // The ratio keeps its column at both widths; at 80 columns the printed
      // time moves into the legend before the table to make room for it.
      EXPECT_THAT(cols == 120 ? *row : session.output(), HasSubstr(printed[i++])) << cols << " columns";
      EXPECT_THAT(*row, HasSubstr("1.000x"));
    }
    // The earlier median: in its own column at 120, in the legend at 80.
    EXPECT_THAT(session.output(),
                testing::ContainsRegex(cols == 120 ? "812\\.0  1\\.000x" : "\\[1\\] 812\\.0 ms"));
    // Even 120 columns are too few for the whole table, so the legend of moved columns must appear
    // at both widths.
    EXPECT_THAT(session.output(), HasSubstr("Columns moved here to fit the terminal"));
  }
}

// In a terminal of 80 columns and 24 rows, a default run leaves every
// program's row with its printed time on the last screen.
TEST(SuiteCommand, AtEightyByTwentyFourTheLastScreenHoldsEveryResult) {
  const FixtureFolder fixtures;
  test_support::PtyOptions options;
  options.rows = 24;
  options.cols = 80;
  options.env = suite_test::no_display_environment();
  test_support::PtySession session(suite_test::command_path(), {"--programs", fixtures.path()}, options);
  ASSERT_EQ(session.wait_exit(std::chrono::seconds(60)), 0) << session.output();
  std::vector<std::string> screen;
  // These are the rows left on the emulated screen after the program has ended. Lines that
  // scrolled off the top are not among them, which is the point of the test.
  for (int row = 0; row < 24; ++row) screen.push_back(session.screen().line(row));
  const char* const printed[] = {"812 msec", "905 msec",   "1210 msec",  "523",
                                 "611 ms",   "12.55078 s", "12.57908 s", "1.25500001907349E+0001 sec"};
  std::size_t i = 0;
  for (const suite::ProgramInfo& p : suite::catalogue()) {
    if (p.kind == suite::ProgramKind::windowed) continue;
    const auto row = std::find_if(screen.begin(), screen.end(),
                                  [&](const std::string& l) { return l.starts_with(p.name + " "); });
    ASSERT_NE(row, screen.end()) << "no row for " << p.name << " on the last screen:\n"
                                 << session.screen().text();
    EXPECT_THAT(*row, HasSubstr(printed[i++]));
    // The last column holds numbers, which end where the rule ends.
    const auto rule =
        std::find_if(screen.begin(), screen.end(), [](const std::string& l) { return l.starts_with("---"); });
    ASSERT_NE(rule, screen.end());
    // The last column is aligned to the right, so its figures must end in the same screen column
    // as the dashed rule. Trailing blanks are left out of the comparison on both sides.
    EXPECT_EQ(row->find_last_not_of(' '), rule->find_last_not_of(' ')) << *row;
  }
  // In the legend of the columns moved out, which comes before the table, a
  // figure never ends a line apart from its unit.
  const std::vector<std::string> lines = visible_lines(session.output());
  const auto legend = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.starts_with("Columns moved here"); });
  ASSERT_NE(legend, lines.end()) << session.output();
  // The legend runs up to the table's header, which begins with "program ". Going further would
  // reach table rows, which may rightly end in a digit.
  for (auto line = legend; line != lines.end() && !line->starts_with("program "); ++line) {
    // For a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the text is empty
    // and the check below lets it pass.
    const std::string text = line->substr(0, line->find_last_not_of(' ') + 1);
    // The cast is needed because isdigit is undefined for negative values, which a plain char can
    // hold for bytes outside ASCII.
    EXPECT_FALSE(!text.empty() && std::isdigit(static_cast<unsigned char>(text.back()))) << text;
  }
  // Under the table, a line points to where the moved columns are shown.
  EXPECT_THAT(session.screen().text(), HasSubstr("details: --markdown, --json, or a wider terminal"));
}

// --version: the version, the commit and the compiler, and nothing is run.
TEST(SuiteCommand, VersionNamesTheCommitAndTheCompiler) {
  const auto result = run_suite_without_display({"--version"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // The expression must match the whole output, so an extra line fails. The build type may be
  // empty, hence the star, while the commit and the flags need at least one character.
  EXPECT_THAT(result.out, testing::MatchesRegex("cpubench \\(cpu-bench-suite\\) [0-9.]+\n"
                                                "commit: [^\n]+\n"
                                                "compiler: (GNU|Clang) [0-9.]+, [A-Za-z]* flags: [^\n]+\n"));
}

// Where each output goes: a file, or standard output for "-", with the
// table then on standard error; two outputs on standard output are bad use.
TEST(SuiteCommand, OutputsGoToFilesOrToStandardOutput) {
  const FixtureFolder fixtures;
  const std::string markdown = fixtures.path() + "/out.md";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* out_starts;  // standard output begins so
    const char* err_holds;   // standard error holds this
    bool markdown_file;      // out.md holds the Markdown table
  };
  // An empty string in out_starts or err_holds matches anything, so it leaves that stream
  // unchecked. Markdown on standard output takes the place of the table, so nothing is asked of
  // standard error there. A bare --markdown also means standard output, which is why it clashes
  // with --svg - in the last case.
  const Case cases[] = {
      {{"--json", "-"}, 0, "{\n  \"format\": \"cpu-bench-suite results\"", "\nprogram ", false},
      {{"--csv", "-"}, 0, "program,workload,build,", "\nprogram ", false},
      {{"--svg", "-"}, 0, "<svg ", "\nprogram ", false},
      {{"--markdown", "-"}, 0, "- **CPU**", "", false},
      {{"--markdown", markdown}, 0, "CPU:", "", true},
      {{"--markdown=" + markdown, "--csv", "-"}, 0, "program,workload,build,", "\nprogram ", true},
      {{"--json", "-", "--csv", "-"}, 2, "", "only one of the reports can go to standard output", false},
      {{"--markdown", "--svg", "-"}, 2, "", "only one of the reports can go to standard output", false},
  };
  for (const Case& c : cases) {
    // A file left by the case before would make the existence check below pass or fail for the
    // wrong reason.
    std::filesystem::remove(markdown);
    std::vector<std::string> arguments{"--programs", fixtures.path(), "--only", "fib_console_stream"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto result = run_suite_without_display(arguments);
    const std::string name = c.arguments.front() + " " + c.arguments.back();
    EXPECT_EQ(result.status, c.status) << name << "\n" << result.err;
    EXPECT_TRUE(result.out.starts_with(c.out_starts)) << name << "\n" << result.out;
    EXPECT_THAT(result.err, HasSubstr(c.err_holds)) << name;
    EXPECT_EQ(std::filesystem::exists(markdown), c.markdown_file) << name;
    if (c.markdown_file) {
      EXPECT_THAT(read_file(markdown), HasSubstr("| `fib_console_stream` |")) << name;
    }
    // Only the JSON case begins with a brace. Parsing all of standard output shows that no table
    // or progress text was mixed into it.
    if (c.status == 0 && std::string(c.out_starts).starts_with("{")) {
      std::string error;
      EXPECT_TRUE(suite::results_from_json(result.out, error).has_value()) << error;
    }
  }
}

// The pairs of --context, in the table's context and in every file.
TEST(SuiteCommand, ContextPairsAreInTheTableAndEveryFile) {
  const FixtureFolder fixtures;
  const std::string base = fixtures.path() + "/out";
  const auto result =
      run_suite_without_display({"--programs", fixtures.path(), "--only", "fib_console_print", "--context",
                                 "host=lab 1", "--context", "note=a,b", "--json", base + ".json", "--csv",
                                 base + ".csv", "--svg", base + ".svg", "--markdown", base + ".md"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("\nContext:  host=lab 1, note=a,b\n"));
  EXPECT_THAT(read_file(base + ".md"), HasSubstr("\n- **Context**: host=lab 1, note=a,b\n"));
  EXPECT_THAT(read_file(base + ".svg"), HasSubstr("; host=lab 1; note=a,b</text>"));
  const std::string csv = read_file(base + ".csv");
  // The added keys become columns after the date, in the order they were given. Their values
  // follow in the same order in the rows, and "a,b" is quoted because of its comma.
  EXPECT_THAT(csv, HasSubstr(",date,host,note\n"));
  EXPECT_THAT(csv, HasSubstr(",lab 1,\"a,b\"\n"));
  const suite::SuiteResults read = read_results(base + ".json");
  // The pairs are kept as a list and not as a sorted map, so this comparison also checks their
  // order after reading the file back.
  EXPECT_EQ(read.context.added,
            (std::vector<std::pair<std::string, std::string>>{{"host", "lab 1"}, {"note", "a,b"}}));
}

// --only in any case and with globs, in the suite's order, each program once.
TEST(SuiteCommand, OnlyTakesGlobsAndNamesInAnyCase) {
  const FixtureFolder fixtures;
  struct Case {
    std::vector<std::string> only;
    std::vector<std::string> ran;
  };
  // In the second case "moldrak" and "MOLDRAK" name one program, which must run once. The glob
  // adds two more, and the rows follow the suite's order whatever the order of the arguments.
  const Case cases[] = {
      {{"FIB_*"}, {"fib_console_stream", "fib_console_print"}},
      {{"moldrak", "loop_dos_*", "MOLDRAK"}, {"MOLDRAK", "loop_dos_single", "loop_dos_clock"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"--programs", fixtures.path(), "--only"};
    arguments.insert(arguments.end(), c.only.begin(), c.only.end());
    const auto result = run_suite_without_display(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> ran;
    // Names are collected in the order of the output, and a program with two rows would be
    // collected twice, so one comparison covers the selection, the order and the duplicates.
    for (const std::string& line : visible_lines(result.out)) {
      for (const suite::ProgramInfo& p : suite::catalogue()) {
        if (line.starts_with(p.name + " ")) ran.push_back(p.name);
      }
    }
    EXPECT_EQ(ran, c.ran) << c.only.front();
  }
}

// The progress line shows the time left once a run of every program still to
// run has been seen, whatever the times are.
TEST(SuiteCommand, ProgressShowsTheTimeLeftOnceEveryProgramWasSeen) {
  const FixtureFolder fixtures;
  const auto result =
      run_suite_without_display({"--programs", fixtures.path(), "--only", "fib_console_stream",
                                 "fib_console_print", "--repeat", "3", "--no-store"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::regex time_left(", ~[0-9]+ (s|min) left");
  const std::vector<std::string> lines = visible_lines(result.err);
  // Two programs with three runs each give six progress lines when standard error is not a
  // terminal. The loop below relies on line i belonging to run i + 1.
  ASSERT_EQ(lines.size(), 6U) << result.err;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The runs go in rounds, each program once a round: the time is known
    // once the first round is over.
    const bool known = i >= 2;
    EXPECT_EQ(std::regex_search(lines[i], time_left), known) << lines[i];
  }
}

TEST(SuiteCommand, BadOptionsExitWithStatusTwoAndRunNothing) {
  const FixtureFolder fixtures;
  // This file exists but holds no results, so --compare must refuse its content and not its
  // absence.
  fixtures.replace("not_results.json", "");
  // The list covers an unknown option, numbers out of range, a name that matches no program, and
  // comparison files that are absent or cannot be read as results.
  const std::vector<std::vector<std::string>> cases{
      {"--bogus"},
      {"--repeat", "0"},
      {"--warmup", "-1"},
      {"--compare", fixtures.path() + "/absent.json", fixtures.path() + "/absent2.json"},
      {"--only", "Tarvik_4"},
      {"--compare", fixtures.path() + "/absent.json"},
      {"--compare", fixtures.file("not_results.json").string()},
  };
  for (const auto& arguments : cases) {
    const auto result = run_suite_without_display(arguments);
    EXPECT_EQ(result.status, 2) << arguments.front();
    EXPECT_THAT(result.err, HasSubstr("cpubench: "));
    // Nothing at all on standard output means that no table was begun. The message goes to
    // standard error alone.
    EXPECT_EQ(result.out, "");
  }
  // Asking for help is not bad use: the status is 0 and the text goes to standard output.
  const auto help = run_suite_without_display({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr("--compare FILE"));
}

}  // namespace
