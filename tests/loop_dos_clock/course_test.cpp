// The course of loop_dos_clock on a screen in memory with scripted readings
// of the time of day.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "clocks/clocks.h"
#include "cp866/cp866.h"  // start_word, end_word
#include "programs/loop_dos_clock/course.h"
#include "terminal/keys.h"
#include "text_screen/text_screen.h"
#include "workloads/loop_rows.h"

namespace {

using clocks::TimeOfDay;
using text_screen::MemoryScreen;
using Row = workloads::rows::loop_dos_clock;

const std::string start_label = std::string(cp866::start_word) + "    Time= ";
// The end word is one letter shorter and gets one space more, so "Time=" starts in the same column
// on both lines.
const std::string end_label = std::string(cp866::end_word) + "     Time= ";

// Hands out a start and an end reading and notes, at each reading, what the
// screen showed and how far the loop had come.
struct ScriptedClock {
  ScriptedClock(MemoryScreen& on, TimeOfDay first, TimeOfDay second, bool break_in_loop = false)
      : screen(on), start(first), end(second), break_during_loop(break_in_loop) {}

  // A reference to the screen the course writes on, so the screen must outlive the clock.
  MemoryScreen& screen;
  TimeOfDay start, end;
  bool break_during_loop;
  // This and k_at_reading grow together, one entry per reading: index 0 is the start, index 1 the
  // end.
  std::vector<std::vector<std::string>> screen_at_reading;
  std::vector<std::int32_t> k_at_reading;

  TimeOfDay read() {
    screen_at_reading.push_back(screen.lines());
    k_at_reading.push_back(workloads::program_state<Row>.K);
    // The notes are taken first, so a size of 1 marks the start reading. Any later reading gives
    // `end`.
    const bool first = k_at_reading.size() == 1;
    // The end reading comes after the loop, so a break pressed here is already waiting when the
    // course next looks for one.
    if (!first && break_during_loop) screen.press_break();  // as if Ctrl-C came in the loop
    return first ? start : end;
  }
};

int run_course(ScriptedClock& clock) {
  // The lambda captures by reference so that the notes land in the caller's clock.
  return loop_dos_clock::run_course(clock.screen, [&clock] { return clock.read(); });
}

// The times and `t` are passed as finished text, so the cases spell out the number format. `t`
// includes its sign column, a blank or a minus.
std::vector<std::string> report(const std::string& start, const std::string& end, const std::string& t) {
  return {start_label + start + " second",
          end_label + end + " second",
          "",
          "",
          "T= " + t + " sec",
          "",
          "a=  1.35000000000000E+0008   k= 90000000",
          "",
          "Press Enter"};
}

TEST(DosClockCourse, WritesTheNineLinesOfTheReport) {
  struct Case {
    const char* name;
    TimeOfDay start, end;
    std::vector<std::string> lines;
  };
  // Hundredths are written without a leading zero, so 7 seconds and 5 hundredths read "7.5". The
  // long fractions are single-precision values: 42.80 - 30.25 = 12.55 prints as 12.5500001907349.
  // Across midnight the start is 86398.50 s and the end 10.20 s, and the difference stays
  // negative, near -86388.30, with no day added.
  const Case cases[] = {
      {"twelve and a half seconds",
       {10, 15, 30, 25},
       {10, 15, 42, 80},
       report("10 hour 15 minute 30.25", "10 hour 15 minute 42.80", " 1.25500001907349E+0001")},
      {"one hundredth across the hour",
       {9, 59, 59, 99},
       {10, 0, 0, 0},
       report("9 hour 59 minute 59.99", "10 hour 0 minute 0.0", " 9.99999977648258E-0003")},
      {"equal readings",
       {12, 0, 7, 5},
       {12, 0, 7, 5},
       report("12 hour 0 minute 7.5", "12 hour 0 minute 7.5", " 0.00000000000000E+0000")},
      {"across midnight, uncorrected",
       {23, 59, 58, 50},
       {0, 0, 10, 20},
       report("23 hour 59 minute 58.50", "0 hour 0 minute 10.20", "-8.63882968750000E+0004")},
  };
  for (const auto& c : cases) {
    MemoryScreen screen(25, 80);
    ScriptedClock clock{screen, c.start, c.end};
    // Enter is queued before the run so that the prompt at the end finds it.
    screen.type("\r");
    EXPECT_EQ(run_course(clock), loop_dos_clock::exit_completed) << c.name;
    EXPECT_EQ(screen.lines(), c.lines) << c.name;
    // The nine lines fill rows 0 to 8, and Enter's line end moves the cursor to row 9.
    EXPECT_EQ(screen.cursor(), (text_screen::CursorPosition{9, 0})) << c.name;  // Enter's line end
  }
}

TEST(DosClockCourse, ClearsFirstAndWritesTheOpeningLineInsideTheTimedSpan) {
  MemoryScreen screen(25, 80);
  screen.write("left over\r\nfrom before");
  // The state is global and may still hold 90000000 from an earlier test. A value the loop does
  // not leave behind shows that the first reading came before the loop.
  workloads::program_state<Row>.K = -7;
  ScriptedClock clock{screen, {10, 15, 30, 25}, {10, 15, 42, 80}};
  // No key is queued, so the prompt meets the end of input and the course returns.
  run_course(clock);
  ASSERT_EQ(clock.k_at_reading.size(), 2U);
  // Start reading: the screen is blank and the loop has not run.
  EXPECT_EQ(clock.screen_at_reading[0], std::vector<std::string>{});
  EXPECT_EQ(clock.k_at_reading[0], -7);
  // End reading: only the opening line is written, and the loop is done.
  EXPECT_EQ(clock.screen_at_reading[1],
            std::vector<std::string>{start_label + "10 hour 15 minute 30.25 second"});
  EXPECT_EQ(clock.k_at_reading[1], 90'000'000);
  const auto& s = workloads::program_state<Row>;
  EXPECT_EQ(s.J, 5);
  // Cells are counted from 1, and each must hold its own index.
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(s.cell_value(i), i);
}

TEST(DosClockCourse, CtrlBreakInTheLoopEndsRightAfterTheClosingLine) {
  MemoryScreen screen(25, 80);
  ScriptedClock clock{screen, {10, 15, 30, 25}, {10, 15, 42, 80}, true};
  // This includes an Enter, which would answer the prompt if the break did not discard it.
  screen.type("typed during the loop\r");
  EXPECT_EQ(run_course(clock), loop_dos_clock::exit_ctrl_break);
  // The blank lines, the results and the prompt are absent: "^C" follows the closing line
  // directly.
  EXPECT_EQ(screen.lines(), (std::vector<std::string>{start_label + "10 hour 15 minute 30.25 second",
                                                      end_label + "10 hour 15 minute 42.80 second", "^C"}));
  EXPECT_EQ(screen.read_key(), terminal::key::end_of_input);  // the keyboard was emptied
}

TEST(DosClockCourse, EndsWith255OnCtrlBreakAtThePromptAnd0WhenTheKeyboardIsGone) {
  struct Case {
    const char* name;
    // Key codes are ints, so break_key can stand beside ordinary characters.
    std::vector<int> keys;
    int status;
    std::string last_line;
  };
  // The "x" is echoed after the prompt in both cases. The Enter behind the break must not turn the
  // ending into a normal one, while running out of keys without a break counts as completed.
  const Case cases[] = {
      {"Ctrl-Break at the prompt",
       {'x', MemoryScreen::break_key, '\r'},
       loop_dos_clock::exit_ctrl_break,
       "Press Enterx^C"},
      {"keyboard gone", {'x'}, loop_dos_clock::exit_completed, "Press Enterx"},
  };
  for (const auto& c : cases) {
    MemoryScreen screen(25, 80);
    ScriptedClock clock{screen, {1, 2, 3, 4}, {1, 2, 3, 5}};
    for (const int k : c.keys) screen.press(k);
    EXPECT_EQ(run_course(clock), c.status) << c.name;
    // All nine lines must be there, since both endings happen at the prompt, after the full
    // report.
    ASSERT_EQ(screen.lines().size(), 9U) << c.name;
    EXPECT_EQ(screen.lines().back(), c.last_line) << c.name;
  }
}

}  // namespace
