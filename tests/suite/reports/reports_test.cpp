// Reading each program's report, and judging a run by how it ended.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include "suite/reports/reports.h"
#include "suite/run/checker.h"

namespace {

using testing::HasSubstr;
using Lines = std::vector<std::string>;

// Builds reports line by line, hands them to read_report, and checks the time in milliseconds or a
// part of the reason for refusal. The helpers below lay out the line patterns the programs share,
// so a table row needs little more than the times and whether a C line is present. Another test
// checks how raw console output is split into lines, and the last goes through judge_run, where
// the way the process ended outweighs even a good report. The banner and end word come from the
// suite itself, so the samples follow its constants.
const std::string banner(suite::banner);
const std::string end_word(suite::end_word);

Lines loop_lines(const std::string& time, bool with_c) {
  Lines lines{banner, end_word + " -    Time =  " + time + " msec", "A= 134999999", "K= 90000000"};
  if (with_c) lines.push_back("C= 15000001");
  return lines;
}

// The caller's time brings its own sign place: " 12.55078" leaves two blanks after the dash,
// "-86388.3" only one.
Lines seconds_lines(const std::string& time) { return {banner, end_word + " - " + time, "?"}; }

// start and end are clock readings in words, and t is the printed difference in seconds with its
// sign place. The reader checks the three against each other, so a good row needs all of them to
// agree.
Lines clock_lines(const std::string& start, const std::string& end, const std::string& t) {
  return {banner + "    Time= " + start,
          end_word + "     Time= " + end,
          "",
          "",
          "T= " + t + " sec",
          "",
          "a=  1.35000000000000E+0008   k= 90000000",
          "",
          "Press Enter"};
}

// A windowed program's report as read off its window.
Lines window_lines(const std::string& start, const std::string& finish, const std::string& time,
                   bool with_c) {
  // Two blanks follow the equals sign of A, K and C here, where loop_lines has one; a row below
  // expects the single blank to be refused.
  Lines lines{"start  = " + start, "finish = " + finish, "Time = " + time, "A=  134999999", "K=  90000000"};
  if (with_c) lines.push_back("C=  15000001");
  return lines;
}

struct Case {
  const char* name;
  const char* program;
  Lines lines;
  double milliseconds;  // when the report is good
  // nullptr marks a report that must be accepted; with a text here, milliseconds is ignored.
  const char* failure;  // a part of the reason, when it is not
};

TEST(Reports, EachProgramsReportIsCheckedAndTimed) {
  // A second K line makes a fifth line, which the plain program's report does not have.
  Lines extra = loop_lines("812", false);
  extra.push_back("K= 90000000");
  Lines no_c = loop_lines("905", false);
  Lines wrong_a = loop_lines("812", false);
  // Index 2 is the A line. The value is one too small, so even a near result has to be refused.
  wrong_a[2] = "A= 134999998";
  // The readings are 42.80 - 30.25 = 12.55 s apart. A T of 12.5500001907349 agrees with that,
  // while 12.5600001907349 is refused.
  const std::string good_start = "10 hour 15 minute 30.25 second";
  const std::string good_end = "10 hour 15 minute 42.80 second";
  // Programs that print seconds are scaled by 1000: .4414063 becomes 441.4063 ms. The result is
  // the printed time, not one recalculated from the readings: readings 0.01 s apart with a T of
  // 9.99999977648258E-0003 give 9.99999977648258 ms. A run over midnight goes negative, as .25 -
  // 86399.5 = -86399.25, and is refused with that reason. In the window reports 36001.5 - 36000.39
  // is 1.11 as printed, yet a Time of 1.109375 is accepted, because the readings are rounded;
  // 2.109375 is not.
  const Case cases[] = {
      {"plain", "loop_console_plain", loop_lines("812", false), 812, nullptr},
      {"zero time", "loop_console_plain", loop_lines("0", false), 0, nullptr},
      {"counted", "loop_console_counted", loop_lines("905", true), 905, nullptr},
      {"whole pass", "loop_console_whole_pass", loop_lines("1210", true), 1210, nullptr},
      {"wrong A", "loop_console_plain", wrong_a, 0, "expected \"A= 134999999\", got \"A= 134999998\""},
      {"missing C line", "loop_console_counted", no_c, 0, "line 5 (the C line) is missing"},
      {"a line too many", "loop_console_plain", extra, 0, "unexpected line 5"},
      {"C where none is printed", "loop_console_plain", loop_lines("812", true), 0, "unexpected line 5"},
      {"negative time", "loop_console_plain", loop_lines("-3", false), 0, "negative"},
      {"padded time", "loop_console_plain", loop_lines(" 812", false), 0, "not a plain integer"},
      {"empty output", "loop_console_plain", {}, 0, "line 1 (the opening banner) is missing"},
      {"stream", "fib_console_stream", {"102334155", "523"}, 523, nullptr},
      {"stream wrong result", "fib_console_stream", {"102334156", "523"}, 0, "expected \"102334155\""},
      {"stream labelled time", "fib_console_stream", {"102334155", "523 ms"}, 0, "not an unsigned integer"},
      {"print", "fib_console_print", {" 102334155", " 611 ms"}, 611, nullptr},
      {"print without blank", "fib_console_print", {" 102334155", "611 ms"}, 0, "\"% d\" form"},
      {"print missing time", "fib_console_print", {" 102334155"}, 0, "line 2 (the time line) is missing"},
      {"MOLDRAK", "MOLDRAK", seconds_lines(" 12.55078"), 12550.78, nullptr},
      {"MOLDRAK below one second", "MOLDRAK", seconds_lines(" .4414063"), 441.4063, nullptr},
      {"MOLDRAK midnight", "MOLDRAK", seconds_lines("-86388.3"), 0, "crossed midnight"},
      {"MOLDRAK short exponent", "MOLDRAK", seconds_lines(" 1.141121E-3"), 0, "seven-digit form"},
      {"MOLDRAK redo",
       "MOLDRAK",
       {banner, end_word + " -  12.55078", "?", "Redo from start", "?"},
       0,
       "unexpected line 4"},
      {"MOLDRAK no prompt", "MOLDRAK", {banner, end_word + " -  12.55078"}, 0, "prompt"},
      {"single", "loop_dos_single", seconds_lines(" 12.57908"), 12579.08, nullptr},
      {"single short exponent", "loop_dos_single", seconds_lines(" 1.141121E-3"), 1.141121e-3 * 1000,
       nullptr},
      {"single shown as UTF-8 would not match",
       "loop_dos_single",
       {"НАЧАЛО", end_word + " -  1", "?"},
       0,
       "opening banner"},
      {"clock", "loop_dos_clock", clock_lines(good_start, good_end, " 1.25500001907349E+0001"),
       12550.0001907349, nullptr},
      {"clock one hundredth", "loop_dos_clock",
       clock_lines("9 hour 59 minute 59.99 second", "10 hour 0 minute 0.0 second", " 9.99999977648258E-0003"),
       9.99999977648258, nullptr},
      {"clock T not from its readings", "loop_dos_clock",
       clock_lines(good_start, good_end, " 1.25600001907349E+0001"), 0, "does not match the two readings"},
      {"clock midnight", "loop_dos_clock",
       clock_lines("23 hour 59 minute 58.50 second", "0 hour 0 minute 10.20 second",
                   "-8.63882968750000E+0004"),
       0, "crossed midnight"},
      {"clock bad reading", "loop_dos_clock",
       clock_lines("10 hour 75 minute 30.25 second", good_end, " 1.0E+0001"), 0,
       "is not \"H hour M minute S.C second\""},
      {"window", "Tarvik_3", window_lines(" 36000.39", " 36001.5", " 1.109375", true), 1109.375, nullptr},
      {"window below one second", "Tarvik_1", window_lines(" 36000.39", " 36000.62", " .2265625", false),
       226.5625, nullptr},
      {"window missing C", "Tarvik_2", window_lines(" 36000.39", " 36001.5", " 1.109375", false), 0,
       "line 6 (the C line) is missing"},
      {"window C where none is printed", "Tarvik_1", window_lines(" 36000.39", " 36001.5", " 1.109375", true),
       0, "unexpected line 6"},
      {"window Time not finish - start", "Tarvik_1",
       window_lines(" 36000.39", " 36001.5", " 2.109375", false), 0, "is not finish"},
      {"window midnight", "Tarvik_1", window_lines(" 86399.5", " .25", "-86399.25", false), 0,
       "crossed midnight"},
      {"window trailing zero", "Tarvik_1", window_lines(" 36000.30", " 36001.5", " 1.2", false), 0,
       "\" 36000.30\" is not a single-precision number"},
      {"window zero before the point", "Tarvik_1",
       window_lines(" 36000.39", " 36000.62", " 0.2265625", false), 0, "is not a single-precision number"},
      {"window console form of K",
       "Tarvik_1",
       {"start  =  1", "finish =  2", "Time =  1", "A=  134999999", "K= 90000000"},
       0,
       "expected \"K=  90000000\", got \"K= 90000000\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The lookup is dereferenced unchecked, so each program name in the table has to be one that
    // find_program knows.
    const suite::Reading reading = suite::read_report(*suite::find_program(c.program), c.lines);
    if (c.failure == nullptr) {
      EXPECT_TRUE(reading.ok) << reading.failure;
      // The tolerance, a billionth of a second, allows for rounding when seconds become
      // milliseconds.
      EXPECT_NEAR(reading.milliseconds, c.milliseconds, 1e-6);
    } else {
      EXPECT_FALSE(reading.ok);
      EXPECT_THAT(reading.failure, HasSubstr(c.failure));
    }
  }
}

TEST(Reports, ConsoleLinesMustEndWithCrLf) {
  std::string problem;
  // The final CR LF ends line b and does not start an empty third line; problem stays empty on
  // success.
  EXPECT_EQ(suite::console_lines("a\r\nb\r\n", problem), (Lines{"a", "b"}));
  EXPECT_EQ(problem, "");
  // The lines returned are not needed here: a lone LF is reported through problem, with lines
  // counted from 1.
  suite::console_lines("a\r\nb\n", problem);
  EXPECT_THAT(problem, HasSubstr("line 2 \"b\" does not end with CR LF"));
  suite::console_lines("a\r\nb", problem);
  EXPECT_THAT(problem, HasSubstr("line 2"));
}

TEST(Reports, HowARunEndedComesBeforeWhatItPrinted) {
  const auto program = *suite::find_program("fib_console_stream");
  // A complete, valid report, so a failure in a row that uses it can only come from how the
  // process ended.
  const std::string good = "102334155\r\n523\r\n";
  using End = suite::ProcessResult::End;
  struct RunCase {
    // In order: how it ended, the exit status or signal number, standard output, standard error,
    // and the reason it could not start.
    suite::ProcessResult process;
    const char* failure;
  };
  // Only the last row fails on its content: it exited with 0 but printed one line of two. Of the
  // standard error text just the first line is quoted, "oops" without "more".
  const RunCase cases[] = {
      {{End::exited, 0, good, "", ""}, nullptr},
      {{End::signalled, 11, good, "", ""}, "crashed: signal 11"},
      {{End::timed_out, 0, good, "", ""}, "still running after 2 s"},
      {{End::exited, 3, good, "oops\nmore", ""}, "exited with status 3 (standard error: \"oops\")"},
      {{End::failed_to_start, 0, "", "", "fork: no memory"}, "could not start: fork: no memory"},
      {{End::exited, 0, "102334155\r\n", "", ""}, "line 2 (the time) is missing"},
  };
  for (const auto& c : cases) {
    // The two seconds are the run's time limit. Nothing waits here; the limit only supplies the
    // words "after 2 s" for the row already marked timed_out.
    const suite::Reading reading =
        suite::judge_run(program, suite::Observation{c.process, {}, {}}, std::chrono::seconds(2));
    if (c.failure == nullptr) {
      EXPECT_TRUE(reading.ok) << reading.failure;
    } else {
      EXPECT_THAT(reading.failure, HasSubstr(c.failure));
    }
  }
}

}  // namespace
