// The two programs' courses on a screen in memory with scripted clocks and
// keys: the exact screen text for the clock edge cases, the closing waits and
// the Ctrl-Break rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "clocks/clocks.h"
#include "clocks/timers.h"
#include "cp866/cp866.h"  // start_word, end_word
#include "programs/MOLDRAK/course.h"
#include "programs/loop_dos_single/course.h"
#include "text_screen/text_screen.h"

namespace {

using clocks::TimeOfDay;
using text_screen::MemoryScreen;

const std::string start_line(cp866::start_word);                     // НАЧАЛО
const std::string end_label = std::string(cp866::end_word) + " - ";  // "КОНЕЦ - "

// A clock that gives its readings in turn.
template <class Reading>
auto scripted(std::vector<Reading> readings) {
  return [readings, next = std::size_t{0}]() mutable { return readings.at(next++); };
}

TEST(MoldrakCourse, PrintsTheElapsedSecondsOfEachClockCase) {
  struct Case {
    TimeOfDay start, end;
    const char* elapsed;
  };
  const Case cases[] = {
      {{10, 15, 30, 25}, {10, 15, 42, 80}, " 12.55078"},
      {{10, 0, 0, 0}, {10, 0, 0, 44}, " .4414063"},
      {{23, 59, 58, 50}, {0, 0, 10, 20}, "-86388.3"},
      {{10, 15, 30, 25}, {10, 15, 30, 25}, " 0"},
  };
  for (const auto& c : cases) {
    MemoryScreen screen;
    screen.type("7\r");
    EXPECT_EQ(moldrak::run_course(screen, scripted<TimeOfDay>({c.start, c.end})), 0);
    EXPECT_EQ(screen.lines(), (std::vector<std::string>{start_line, end_label + c.elapsed, "? 7"}));
    EXPECT_EQ(screen.cursor(), (text_screen::CursorPosition{2, 3}));
  }
}

TEST(MoldrakCourse, TimerHundredthsHoldsTheSingleNearestTheReading) {
  EXPECT_EQ(clocks::timer_hundredths_of({10, 15, 42, 80}), 36942.80078125F);
  EXPECT_EQ(clocks::timer_hundredths_of({23, 59, 59, 99}), 86399.99F);
}

TEST(LoopDosSingleCourse, PrintsTheElapsedSecondsOfEachTickCase) {
  struct Case {
    std::uint32_t start, end;
    const char* elapsed;
  };
  const Case cases[] = {
      {655'420, 655'649, " 12.57908"},    {655'420, 655'428, " .4405451"}, {1'573'030, 200, "-86388.46"},
      {655'420, 655'420, " 1.141121E-3"}, {1, 1, "-6.762084E-10"},         {0, 0, " 0"},
  };
  for (const auto& c : cases) {
    MemoryScreen screen;
    screen.type("5\r");
    EXPECT_EQ(loop_dos_single::run_course(screen, scripted<std::uint32_t>({c.start, c.end})), 0);
    EXPECT_EQ(screen.lines(), (std::vector<std::string>{start_line, end_label + c.elapsed, "? 5"}));
    EXPECT_EQ(screen.cursor(), (text_screen::CursorPosition{2, 3}));
  }
}

TEST(LoopDosSingleCourse, TimerTicksKeepsTheStartAsASingle) {
  const float start = clocks::to_single(clocks::timer_ticks_of(655'420));
  EXPECT_EQ(start, 35999.265625F);
  EXPECT_FLOAT_EQ(clocks::elapsed_seconds(clocks::timer_ticks_of(655'649), start), 12.579078674316406F);
}

// What a screen shows after the MOLDRAK prompt got the scripted keys.
std::vector<std::string> moldrak_wait(const std::string& keys) {
  MemoryScreen screen;
  screen.type(keys);
  moldrak::closing_wait(screen);
  return screen.lines();
}

TEST(MoldrakClosingWait, RepeatsThePromptUntilItGetsOneNumber) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(moldrak_wait("\r"), Lines{"?"});
  EXPECT_EQ(moldrak_wait("abc\r7\r"), (Lines{"? abc", "Redo from start", "? 7"}));
  EXPECT_EQ(moldrak_wait("1,2\r 3 \r"), (Lines{"? 1,2", "Redo from start", "?  3"}));
  EXPECT_EQ(moldrak_wait("1E99\r&H\r0\r"),
            (Lines{"? 1E99", "Overflow", "Redo from start", "? &H", "Redo from start", "? 0"}));
  // The keyboard gone: the wait ends rather than waiting for ever.
  EXPECT_EQ(moldrak_wait("x\r"), (Lines{"? x", "Redo from start", "?"}));
}

TEST(MoldrakClosingWait, EveryByteValueIsHandled) {
  std::string keys;
  for (int b = 0; b < 256; ++b) {
    if (b != '\r') keys += static_cast<char>(b);
  }
  MemoryScreen screen;
  screen.type(keys + "\r");
  moldrak::closing_wait(screen);
  const auto lines = screen.lines();
  ASSERT_GE(lines.size(), 2U);
  EXPECT_EQ(lines[lines.size() - 2], "Redo from start");
  EXPECT_EQ(lines.back(), "?");
}

TEST(LoopDosSingleClosingWait, EveryEntryEndsItAndSetsK) {
  for (const char* keys : {"\r", "abc\r", "\x1b[A\r", "1E99\r", "&H\r", "   12.5x\r"}) {
    MemoryScreen screen;
    screen.type(keys);
    EXPECT_TRUE(loop_dos_single::closing_wait(screen)) << keys;
  }
  MemoryScreen gone;  // the keyboard gone ends the wait too
  EXPECT_TRUE(loop_dos_single::closing_wait(gone));
}

TEST(LoopDosSingleCourse, CtrlBreakEndsItWhereTheMarkIsLookedAt) {
  using Lines = std::vector<std::string>;
  const auto ticks = [] { return scripted<std::uint32_t>({655'420, 655'649}); };
  {  // at start: nothing is written
    MemoryScreen screen;
    screen.press_break();
    screen.type("7\r");
    EXPECT_EQ(loop_dos_single::run_course(screen, ticks()), 0);
    EXPECT_TRUE(screen.written().empty());
  }
  {  // during the loop: the end line is not written
    MemoryScreen screen;
    screen.type("7\r");
    const auto clock = [&screen, next = ticks()]() mutable {
      const auto t = next();
      if (t == 655'420) screen.press_break();
      return t;
    };
    EXPECT_EQ(loop_dos_single::run_course(screen, clock), 0);
    EXPECT_EQ(screen.lines(), Lines{start_line});
  }
  {  // at the prompt: the line so far stays, the keys after the break go
    MemoryScreen screen;
    screen.type("12");
    screen.press(MemoryScreen::break_key);
    screen.type("3\r");
    EXPECT_EQ(loop_dos_single::run_course(screen, ticks()), 0);
    EXPECT_EQ(screen.lines(), (Lines{start_line, end_label + " 12.57908", "? 12"}));
  }
}

}  // namespace
