// The two programs' courses on a screen in memory with scripted clocks and
// keys: the exact screen text for the clock edge cases, the closing waits,
// the Ctrl-Break rule, and the editors and item rule they print with.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "clocks/clocks.h"
#include "clocks/timers.h"
#include "console/appending_line_editor.h"
#include "console/editing_line_editor.h"
#include "console/keys.h"
#include "console/terminal_screen.h"
#include "console/text_screen.h"
#include "programs/MOLDRAK/moldrak_course.h"
#include "programs/loop_dos_single/loop_dos_single_course.h"

namespace {

using console::MemoryScreen;
using clocks::TimeOfDay;

// The texts are code page 866 bytes, one byte for each screen cell, and are compared as such
// without any conversion.
const std::string start_line = "\x8D\x80\x97\x80\x8B\x8E";       // НАЧАЛО
const std::string end_label = "\x8A\x8E\x8D\x85\x96\x20-\x20";  // "КОНЕЦ - "

// A clock that gives its readings in turn.
template <class Reading>
auto scripted(std::vector<Reading> readings) {
  // The position lives in the closure, so each copy goes on from its own place, and the lambda
  // must be mutable to advance it. A reading beyond the script makes at() throw, which fails a
  // course that looks at its clock too often.
  return [readings, next = std::size_t{0}]() mutable { return readings.at(next++); };
}

TEST(MoldrakCourse, PrintsTheElapsedSecondsOfEachClockCase) {
  struct Case {
    TimeOfDay start, end;
    const char* elapsed;
  };
  // The readings are rounded to singles before they are subtracted. At 36000 seconds singles lie
  // 1/256 apart, so .44 becomes 113/256 = .44140625 and prints as .4414063. Over midnight no day
  // is added: 10.2 - 86398.5 = -86388.3. A number that is not negative prints with a space in the
  // sign's place.
  const Case cases[] = {
      {{10, 15, 30, 25}, {10, 15, 42, 80}, " 12.55078"},
      {{10, 0, 0, 0}, {10, 0, 0, 44}, " .4414063"},
      {{23, 59, 58, 50}, {0, 0, 10, 20}, "-86388.3"},
      {{10, 15, 30, 25}, {10, 15, 30, 25}, " 0"},
  };
  for (const auto& c : cases) {
    MemoryScreen screen;
    // The answer to the closing prompt is queued before the course starts, as nothing else can
    // type while it runs.
    screen.type("7\r");
    EXPECT_EQ(moldrak::run_course(screen, scripted<TimeOfDay>({c.start, c.end})), 0);
    EXPECT_EQ(screen.lines(), (std::vector<std::string>{start_line, end_label + c.elapsed, "? 7"}));
    // Enter ends the entry without moving the cursor, which stays behind the 7 on the prompt's
    // row.
    EXPECT_EQ(screen.cursor(), (console::CursorPosition{2, 3}));
  }
}

TEST(MoldrakCourse, TimerHundredthsHoldsTheSingleNearestTheReading) {
  // .80 * 256 = 204.8 rounds to 205, and 205/256 = .80078125. From 65536 on the step is 1/128, so
  // the second reading is coarser still.
  EXPECT_EQ(clocks::timer_hundredths_of({10, 15, 42, 80}), 36942.80078125F);
  EXPECT_EQ(clocks::timer_hundredths_of({23, 59, 59, 99}), 86399.99F);
}

TEST(LoopDosSingleCourse, PrintsTheElapsedSecondsOfEachTickCase) {
  struct Case {
    std::uint32_t start, end;
    const char* elapsed;
  };
  // Only the start is rounded to a single, so equal readings need not give zero: at 655'420 ticks
  // the rounding alone leaves 1.141121E-3, and at 1 tick it falls to the other side of zero. The
  // same error is part of the first two results. Zero ticks are exact, and a clock that wrapped at
  // midnight gives a negative time.
  const Case cases[] = {
      {655'420, 655'649, " 12.57908"},
      {655'420, 655'428, " .4405451"},
      {1'573'030, 200, "-86388.46"},
      {655'420, 655'420, " 1.141121E-3"},
      {1, 1, "-6.762084E-10"},
      {0, 0, " 0"},
  };
  for (const auto& c : cases) {
    MemoryScreen screen;
    screen.type("5\r");
    EXPECT_EQ(loop_dos_single::run_course(screen, scripted<std::uint32_t>({c.start, c.end})), 0);
    EXPECT_EQ(screen.lines(), (std::vector<std::string>{start_line, end_label + c.elapsed, "? 5"}));
    EXPECT_EQ(screen.cursor(), (console::CursorPosition{2, 3}));
  }
}

TEST(LoopDosSingleCourse, TimerTicksKeepsTheStartAsASingle) {
  const float start = clocks::to_single(clocks::timer_ticks_of(655'420));
  EXPECT_EQ(start, 35999.265625F);
  // 229 ticks are about 12.5779 seconds; the rounded start adds the remaining .0011. Rounding the
  // end as well, or keeping the start unrounded, would change the printed digits.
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
  // An empty entry is accepted like a number and ends the wait. Trailing spaces are not part of
  // lines(), so the prompt shows as a bare "?".
  EXPECT_EQ(moldrak_wait("\r"), Lines{"?"});
  EXPECT_EQ(moldrak_wait("abc\r7\r"), (Lines{"? abc", "Redo from start", "? 7"}));
  // Two values for one number are refused, while spaces around a single number are allowed.
  EXPECT_EQ(moldrak_wait("1,2\r 3 \r"), (Lines{"? 1,2", "Redo from start", "?  3"}));
  // 1E99 is a number but too large for a single, so "Overflow" comes before the request to type
  // again; "&H" without digits gets the request alone. Zero is a valid answer.
  EXPECT_EQ(moldrak_wait("1E99\r&H\r0\r"),
            (Lines{"? 1E99", "Overflow", "Redo from start", "? &H", "Redo from start", "? 0"}));
  // The keyboard gone: the wait ends rather than waiting for ever.
  EXPECT_EQ(moldrak_wait("x\r"), (Lines{"? x", "Redo from start", "?"}));
}

TEST(MoldrakClosingWait, EveryByteValueIsHandled) {
  std::string keys;
  for (int b = 0; b < 256; ++b) {
    // A carriage return in the middle would end the entry early, so it is left out here and typed
    // once at the end.
    if (b != '\r') keys += static_cast<char>(b);
  }
  MemoryScreen screen;
  screen.type(keys + "\r");
  moldrak::closing_wait(screen);
  const auto lines = screen.lines();
  // Guards the size() - 2 below, which would wrap around for a shorter list.
  ASSERT_GE(lines.size(), 2U);
  EXPECT_EQ(lines[lines.size() - 2], "Redo from start");
  EXPECT_EQ(lines.back(), "?");
}

// The editor of the first build, key by key.
TEST(EditingLineEditor, EditsWithinTheLine) {
  using namespace console;
  struct Case {
    const char* name;
    std::vector<int> keys;
    std::string line;
    int cursor_column;  // after Enter, on the prompt's row
  };
  // Typing inserts until the Insert key switches to overwriting. "XYc" comes from "abc" with X and
  // Y put over a and b, which leaves the cursor at 2. For "backspace in the middle", Left moves
  // from 3 to 2, Backspace removes the b before the cursor, and column 1 remains.
  const Case cases[] = {
      {"typed", {'a', 'b', key::enter}, "ab", 2},
      {"backspace", {'a', 'b', key::backspace, 'c', key::enter}, "ac", 2},
      {"DEL byte is backspace", {'a', 'b', key::del_char, key::enter}, "a", 1},
      {"left and insert", {'a', 'c', key::left, 'b', key::enter}, "abc", 2},
      {"home and delete", {'x', 'a', 'b', key::home, key::del, key::enter}, "ab", 0},
      {"end after home", {'a', 'b', key::home, key::end, 'c', key::enter}, "abc", 3},
      {"overwrite", {'a', 'b', 'c', key::home, key::insert, 'X', 'Y', key::enter}, "XYc", 2},
      {"overwrite at the end appends", {'a', key::insert, 'b', key::enter}, "ab", 2},
      {"backspace in the middle", {'a', 'b', 'c', key::left, key::backspace, key::enter}, "ac", 1},
      {"moves stop at the ends", {key::left, 'a', key::right, key::right, 'b', key::enter}, "ab", 2},
      {"other keys do nothing", {key::up, key::f1, key::escape, '\t', 'a', key::enter}, "a", 1},
  };
  for (const auto& c : cases) {
    MemoryScreen screen;
    for (const int k : c.keys) screen.press(k);
    const auto line = read_edited_line(screen);
    ASSERT_TRUE(line.has_value()) << c.name;
    EXPECT_EQ(*line, c.line) << c.name;
    EXPECT_EQ(screen.lines(), std::vector<std::string>{c.line}) << c.name;
    // Enter leaves the cursor where the editing stood, not at the end of the line: column 0 after
    // "home and delete".
    EXPECT_EQ(screen.cursor(), (CursorPosition{0, c.cursor_column})) << c.name;
  }
}

TEST(EditingLineEditor, LongLinesWrapScrollAndStopAtTheLongest) {
  // Ten columns and three rows, starting on the bottom row with five cells left, so the line has
  // to scroll the screen as it grows.
  console::MemoryScreen screen(10, 3, {2, 5});
  screen.type(std::string(300, 'x') + "\r");
  const auto line = console::read_edited_line(screen);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->size(), 255U);
  // Each character refused after the 255th rings once: 300 - 255 = 45.
  EXPECT_EQ(screen.model().bells(), 45);
  // Back to the start and delete: the whole line moves left over the rows.
  console::MemoryScreen small(10, 3, {0, 0});
  // Thirteen characters fill the first row and three cells of the second. After the delete, the a
  // must cross from the second row to the end of the first.
  for (const char c : std::string("0123456789abc")) small.press(c);
  small.press(console::key::home);
  small.press(console::key::del);
  small.press(console::key::enter);
  EXPECT_EQ(console::read_edited_line(small), "123456789abc");
  EXPECT_EQ(small.lines(), (std::vector<std::string>{"123456789a", "bc"}));
  EXPECT_EQ(small.cursor(), (console::CursorPosition{0, 0}));
}

TEST(AppendingLineEditor, AddsAndRemovesAtTheEnd) {
  using namespace console;
  struct Case {
    const char* name;
    std::vector<int> keys;
    std::string line, shown;
  };
  // There is no movement inside the line: Left, Backspace and DEL each take away the last
  // character, so "ab" with Left and DEL is empty before the c. Control codes are stored as text
  // and fill one cell each, so one removal takes back one code. The explicit length 5 keeps the
  // final zero byte, which would otherwise end the string.
  const Case cases[] = {
      {"typed", {'a', 'b', key::enter}, "ab", "ab"},
      {"backspace", {'a', 'b', key::backspace, key::enter}, "a", "a"},
      {"left removes too", {'a', 'b', key::left, key::del_char, 'c', key::enter}, "c", "c"},
      {"escape removes all", {'a', 'b', key::escape, 'c', key::enter}, "c", "c"},
      {"nothing to remove", {key::backspace, key::escape, 'a', key::enter}, "a", "a"},
      {"special keys do nothing", {key::right, key::home, key::del, key::f1, 'a', key::enter}, "a", "a"},
      {"tabs are characters", {'\t', '1', key::enter}, "\t1", "\t1"},
      {"control characters take one cell each", {'a', 0x07, '\n', 0x01, 0x00, key::enter}, std::string("a\a\n\x01\0", 5),
       std::string("a\a\n\x01\0", 5)},
      {"a control character is taken back", {'a', 'b', 0x07, key::backspace, key::enter}, "ab", "ab"},
      {"Left takes back a line feed", {'x', '\n', key::left, key::enter}, "x", "x"},
  };
  for (const auto& c : cases) {
    MemoryScreen screen;
    for (const int k : c.keys) screen.press(k);
    const auto result = read_typed_line(screen);
    EXPECT_EQ(result.ending, LineEnding::enter) << c.name;
    EXPECT_EQ(result.text, c.line) << c.name;
    // The row is read from the model, cell by cell, since the control codes must be seen as they
    // were stored.
    EXPECT_EQ(screen.model().row_text(0), c.shown) << c.name;
    EXPECT_EQ(screen.cursor(), (CursorPosition{0, static_cast<int>(c.shown.size())})) << c.name;
    // A typed 0x07 is a character here and must not sound.
    EXPECT_EQ(screen.model().bells(), 0) << c.name;
  }
  MemoryScreen full;
  full.type(std::string(300, 'y') + "\r");
  // The same limit of 255 holds as for the other editor.
  EXPECT_EQ(read_typed_line(full).text.size(), 255U);
}

TEST(LoopDosSingleClosingWait, EveryEntryEndsItAndSetsK) {
  // The MOLDRAK prompt refuses "abc", "1E99" and "&H" and asks again; this one takes whatever was
  // entered and ends after a single line.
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
  // Made afresh for each block, because a scripted clock that was already read would go on from
  // its second reading.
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
    // The break is pressed while the clock gives its first reading, which places it after the
    // start and before the end line without any real timing. The screen is captured by reference
    // so that the course sees the break.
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
    // Queued among the typed keys, this break is met only after "12" has been read; press_break()
    // in the blocks above does not wait for such a turn.
    screen.press(MemoryScreen::break_key);
    screen.type("3\r");
    EXPECT_EQ(loop_dos_single::run_course(screen, ticks()), 0);
    // The elapsed time is there because the course had already passed its end line; the "3" typed
    // after the break is not shown.
    EXPECT_EQ(screen.lines(), (Lines{start_line, end_label + " 12.57908", "? 12"}));
  }
}

TEST(WriteItem, StartsATooLongItemOnANewLine) {
  using console::ItemWrap;
  struct Case {
    const char* name;
    int column;
    std::string item;
    ItemWrap rule;
    console::CursorPosition start_of_item;
  };
  // On ten columns, 8 characters from column 2 end exactly at the edge, while from column 3 they
  // would need 11. Twelve characters fit on no line: one rule still starts them on a new line, the
  // other leaves them at column 3 to wrap. At column 0 there is no move, which would only leave an
  // empty line.
  const Case cases[] = {
      {"fits", 2, "12345678", ItemWrap::new_line_if_too_long, {0, 2}},
      {"fits to the last column", 2, "12345678", ItemWrap::new_line_if_it_then_fits, {0, 2}},
      {"too long", 3, "12345678", ItemWrap::new_line_if_too_long, {1, 0}},
      {"too long, fits a line", 3, "12345678", ItemWrap::new_line_if_it_then_fits, {1, 0}},
      {"longer than a line", 3, "123456789012", ItemWrap::new_line_if_too_long, {1, 0}},
      {"longer than a line stays", 3, "123456789012", ItemWrap::new_line_if_it_then_fits, {0, 3}},
      {"at the start of a line", 0, "123456789012", ItemWrap::new_line_if_too_long, {0, 0}},
  };
  for (const auto& c : cases) {
    console::MemoryScreen screen(10, 5, {0, c.column});
    console::write_item(screen, c.item, c.rule);
    const auto& row = screen.model().row_text(c.start_of_item.row);
    // The first character shows where the item began. Had the long item stayed at column 3, seven
    // characters would fit on row 0 and row 1 would start with "8", not "1".
    EXPECT_EQ(row.substr(static_cast<std::size_t>(c.start_of_item.column), 1), "1") << c.name;
  }
}

}  // namespace
