// The closing line's editor driven by key scripts, and its drawing checked
// on a terminal screen model, wrapped lines included.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "cp866/cp866.h"
#include "line_console/line_drawing.h"
#include "line_console/loop_console_editor.h"
#include "terminal/keys.h"
#include "tests/support/key_script.h"
#include "tests/support/screen.h"

namespace {

using namespace line_console;
namespace key = terminal::key;

using test_support::typed;
using test_support::operator+;

// Keys are plain ints and times must not be negative, since the cast to size_t would turn -1 into
// an enormous count.
std::vector<int> repeat(int key, int times) { return std::vector<int>(static_cast<std::size_t>(times), key); }

// Types the keys into an editor drawn on a screen model the way the closing
// input does, up to Enter.
struct DrawnEdit {
  // The edit holds the text and cursor, the screen what a terminal would show after the redraw
  // bytes, and the layout where the line sits. The checks compare the first with the second.
  LoopConsoleEdit edit;
  test_support::TerminalModel screen;
  LineLayout layout;

  // The width goes to the edit, the layout and the screen model alike, and the three must agree or
  // wrapping and row movement would be judged by different rows. The start column goes only to the
  // layout and the prompt.
  DrawnEdit(std::size_t width, std::size_t start_column, int rows = 25)
      : screen(rows, static_cast<int>(width)) {
    edit.row_width = width;
    layout.width = width;
    layout.start_column = start_column;
    // The prompt is fed before any key, so the model's cursor already stands at the start column
    // when the first redraw arrives.
    screen.feed(std::string(start_column, '>'));
  }

  void type(const std::vector<int>& keys) {
    for (const int k : keys) {
      // Keys after the one that finishes the edit are dropped: "ab", Left, LF, "zz" leaves "ab".
      if (edit.finished) break;
      // The edit is changed first, and the redraw is then built from its new state together with
      // the change that apply_key reports.
      const LineChange change = apply_key(edit, k);
      screen.feed(cp866::cp866_to_utf8(redraw_bytes(layout, edit, change)));
    }
  }

  // What the screen must show: the prompt, then the line wrapped at the width.
  std::vector<std::string> expected_rows() const {
    // The expectation is built from the text alone, without the redraw code, so a drawing error
    // cannot hide in both sides of the comparison.
    const std::string shown = std::string(layout.start_column, '>') + edit.text;
    std::vector<std::string> rows;
    // With width 10 and start column 3, a text of 25 characters gives 28 in all, cut into rows of
    // 10, 10 and 8.
    for (std::size_t i = 0; i < shown.size(); i += layout.width) {
      std::string row = shown.substr(i, layout.width);
      while (!row.empty() && row.back() == ' ') row.pop_back();
      // Conversion comes after the cut: in code page 866 one byte is one column, while a UTF-8
      // letter may take several bytes and would be split.
      rows.push_back(cp866::cp866_to_utf8(row));
    }
    // An empty line without a prompt never enters the loop, yet it still occupies one blank row.
    if (rows.empty()) rows.emplace_back();
    return rows;
  }

  void expect_screen_shows_line(const std::string& name) const {
    const auto rows = expected_rows();
    for (std::size_t r = 0; r < rows.size(); ++r) {
      EXPECT_EQ(screen.line(static_cast<int>(r)), rows[r]) << name << ", row " << r;
    }
    // Rows below the text must be blank, which catches remains of a longer line, as when deletion
    // takes 11 characters down to 9 at width 10.
    for (int r = static_cast<int>(rows.size()); r < screen.rows(); ++r) {
      EXPECT_EQ(screen.line(r), "") << name << ", row " << r;
    }
    // The cursor may stand on a row that holds no text yet: 10 characters at width 10 from column
    // 0 give place 10, which is row 1, column 0.
    const std::size_t place = layout.start_column + edit.cursor;
    EXPECT_EQ(screen.cursor_row(), static_cast<int>(place / layout.width)) << name;
    EXPECT_EQ(screen.cursor_col(), static_cast<int>(place % layout.width)) << name;
  }
};

// One key script with the state it must leave. The text is in code page 866 bytes, and the cursor
// is an index into it that does not count the prompt.
struct ScriptCase {
  const char* name;
  std::size_t width;
  std::vector<int> keys;
  std::string text;
  std::size_t cursor;
};

TEST(LineEditor, KeyScriptsEditTheLineAndTheScreenShowsIt) {
  const std::string twenty_five = "abcdefghijklmnopqrstuvwxy";
  // In "Down stops where the line ends", Home and six Rights put the cursor at 6, the first Down
  // takes it to 16, and the others would need 26, past the end at 25, so it stays.
  const ScriptCase cases[] = {
      {"typing", 80, typed("12 ab"), "12 ab", 5},
      {"insertion in the middle", 80, typed("ac") + std::vector{key::left} + typed("b"), "abc", 2},
      {"Backspace sent as DEL", 80, typed("abc") + std::vector{key::backspace_del}, "ab", 2},
      {"Backspace sent as BS, in the middle", 80, typed("abc") + std::vector{key::left, key::backspace}, "ac",
       1},
      {"Backspace at the start does nothing", 80, typed("ab") + std::vector{key::home, key::backspace_del},
       "ab", 0},
      {"Delete at the cursor", 80, typed("abc") + std::vector{key::home, key::delete_key}, "bc", 0},
      {"Delete at the end does nothing", 80, typed("abc") + std::vector{key::delete_key}, "abc", 3},
      {"Home and End", 80,
       typed("abc") + std::vector{key::home} + typed("x") + std::vector{key::end} + typed("y"), "xabcy", 5},
      {"Left stops at the start", 80, typed("ab") + repeat(key::left, 3) + typed("x"), "xab", 1},
      {"Right stops at the end", 80,
       typed("ab") + std::vector{key::home} + repeat(key::right, 5) + typed("y"), "aby", 3},
      {"Tab at the start of the line", 80, std::vector{key::tab} + typed("x"), "        x", 9},
      {"Tab pads to the next multiple of 8", 80, typed("abc") + std::vector{key::tab}, "abc     ", 8},
      {"Tab on a multiple of 8 inserts 8", 80, typed("abcdefgh") + std::vector{key::tab}, "abcdefgh        ",
       16},
      {"Tab in the middle", 80, typed("abc") + std::vector{key::home, key::tab}, "        abc", 8},
      {"Esc clears the line", 80, typed("abc") + std::vector{key::escape} + typed("d"), "d", 1},
      {"other keys are ignored", 80,
       typed("a") + std::vector{key::f1, key::page_up, key::insert, key::unknown, 0x00, 0x01, 0x1F} +
           typed("b"),
       "ab", 2},
      {"code page 866 letters", 80, std::vector{0x8D, 0x80, 0xFF}, "\x8D\x80\xFF", 3},
      {"Enter leaves the cursor after the text", 80, typed("abc") + std::vector{key::home, key::enter}, "abc",
       3},
      {"LF ends the line too, keys after it are not taken", 80,
       typed("ab") + std::vector{key::left, int{'\n'}} + typed("zz"), "ab", 2},
      {"Up goes one row back on a wrapped line", 10, typed(twenty_five) + std::vector{key::up}, twenty_five,
       15},
      {"Up twice, then no row is left", 10, typed(twenty_five) + repeat(key::up, 3) + typed("!"),
       "abcde!fghijklmnopqrstuvwxy", 6},
      {"Down goes one row forward", 10, typed(twenty_five) + std::vector{key::home, key::down} + typed("!"),
       "abcdefghij!klmnopqrstuvwxy", 11},
      {"Down stops where the line ends", 10,
       typed(twenty_five) + std::vector{key::home} + repeat(key::right, 6) + repeat(key::down, 3),
       twenty_five, 16},
      {"insertion that fills the row exactly", 10,
       typed("abcdefghijklmnopqrs") + std::vector{key::home} + typed("X"), "Xabcdefghijklmnopqrs", 1},
      {"typing past the right edge", 10, typed("abcdefghijkl"), "abcdefghijkl", 12},
      {"typing up to the right edge", 10, typed("abcdefghij"), "abcdefghij", 10},
      {"deletion that empties the second row", 10,
       typed("abcdefghijk") + std::vector{key::home, key::delete_key, key::delete_key}, "cdefghijk", 0},
      {"Left across the row boundary", 10, typed("abcdefghijkl") + repeat(key::left, 3) + typed("_"),
       "abcdefghi_jkl", 10},
      {"Esc on a wrapped line", 10, typed(twenty_five) + std::vector{key::escape}, "", 0},
  };
  for (const std::size_t start_column : {std::size_t{0}, std::size_t{3}}) {
    for (const auto& c : cases) {
      const std::string name = std::string(c.name) + " (start column " + std::to_string(start_column) + ")";
      DrawnEdit drawn(c.width, start_column);
      drawn.type(c.keys);
      // apply_key is not given the start column, so text and cursor are compared once, at column
      // 0. Column 3 shifts the wrap points and tests the drawing.
      if (start_column == 0) {
        EXPECT_EQ(drawn.edit.text, c.text) << name;
        EXPECT_EQ(drawn.edit.cursor, c.cursor) << name;
      }
      drawn.expect_screen_shows_line(name);
    }
  }
}

TEST(LineEditor, RandomEditsOnANarrowScreenAlwaysShowTheLine) {
  // Many small edits on a line that wraps over several rows: after every key
  // the screen must show exactly the line and the cursor in its place.
  const std::vector<int> keys = {
      'a',        'b',       'c',      ' ',     0x8D,      key::backspace, key::delete_key, key::left,
      key::right, key::home, key::end, key::up, key::down, key::tab,       key::f1};
  // The seed is fixed and the generator's sequence is set by the standard, so a failing step
  // number can be reached again.
  std::mt19937 random(12345);
  for (const std::size_t width : {std::size_t{7}, std::size_t{8}, std::size_t{13}}) {
    // The screen must not scroll, as rows are compared from row 0. At width 7 the text reaches at
    // most 210 + 8 characters before the limit below clears it, which with the prompt takes 32 of
    // the 40 rows.
    DrawnEdit drawn(width, 2, 40);
    for (int step = 0; step < 3000; ++step) {
      const int k = random() % 200 == 0 ? key::escape : keys[random() % keys.size()];
      drawn.type({k});
      if (drawn.edit.text.size() > width * 30) drawn.type({key::escape});
      drawn.expect_screen_shows_line("width " + std::to_string(width) + ", step " + std::to_string(step));
      // A wrong screen would carry over into the following steps, so the first failure ends the
      // test.
      if (HasFailure()) return;
    }
  }
}

TEST(LineEditor, CharactersOfTheLineAreCodes32To255ButDel) {
  for (int k = -2; k < 1100; ++k) {
    EXPECT_EQ(is_line_character(k), k >= 32 && k <= 255 && k != 127) << k;
  }
}

}  // namespace
