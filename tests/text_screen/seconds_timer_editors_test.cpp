// The two seconds-timer programs' editors, key by key, on a screen in memory:
// MOLDRAK's, which edits within the line, and loop_dos_single's, which only
// adds and takes away at the end; and the item rule both print with.
#include <gtest/gtest.h>

#include <cstddef>  // std::size_t
#include <string>
#include <vector>

#include "terminal/keys.h"
#include "text_screen/dos_single_editor.h"
#include "text_screen/moldrak_editor.h"
#include "text_screen/terminal_screen.h"
#include "text_screen/text_screen.h"

namespace {

// The editor of the first build, key by key.
TEST(MoldrakEditor, EditsWithinTheLine) {
  using namespace text_screen;
  namespace key = terminal::key;
  struct Case {
    const char* name;
    std::vector<int> keys;
    std::string line;
    // Enter leaves the cursor where editing stopped, so this column also checks the place within
    // the line: "abc", Left, Backspace removes b and ends at column 1.
    int cursor_column;  // after Enter, on the prompt's row
  };
  // Insert switches to overwriting: after Home, X and Y replace a and b and leave c, with the
  // cursor at 2. Past the last character there is nothing to replace, so overwriting appends.
  const Case cases[] = {
      {"typed", {'a', 'b', key::enter}, "ab", 2},
      {"backspace", {'a', 'b', key::backspace, 'c', key::enter}, "ac", 2},
      {"DEL byte is backspace", {'a', 'b', key::backspace_del, key::enter}, "a", 1},
      {"left and insert", {'a', 'c', key::left, 'b', key::enter}, "abc", 2},
      {"home and delete", {'x', 'a', 'b', key::home, key::delete_key, key::enter}, "ab", 0},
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
    const auto line = read_moldrak_line(screen);
    // Stops the test here, since the text and cursor mean little if the read did not end with
    // Enter.
    ASSERT_EQ(line.end, LineEnd::enter) << c.name;
    EXPECT_EQ(line.text, c.line) << c.name;
    EXPECT_EQ(screen.lines(), std::vector<std::string>{c.line}) << c.name;
    EXPECT_EQ(screen.cursor(), (CursorPosition{0, c.cursor_column})) << c.name;
  }
}

// The first part starts on the bottom row, so the long line has to scroll as it grows. 255
// characters are kept, and each of the 45 refused ones rings the bell: 300 - 255.
TEST(MoldrakEditor, LongLinesWrapScrollAndStopAtTheLongest) {
  text_screen::MemoryScreen screen(3, 10, {2, 5});
  screen.type(std::string(300, 'x') + "\r");
  const auto line = text_screen::read_moldrak_line(screen);
  ASSERT_EQ(line.end, text_screen::LineEnd::enter);
  EXPECT_EQ(line.text.size(), 255U);
  EXPECT_EQ(screen.model().bells(), 45);
  // Back to the start and delete: the whole line moves left over the rows.
  text_screen::MemoryScreen small(3, 10, {0, 0});
  // Thirteen characters fill row 0 and put "abc" on row 1. Home must climb back to row 0, and
  // Delete must pull a up across the row end and blank the cell where c stood.
  for (const char c : std::string("0123456789abc")) small.press(c);
  small.press(terminal::key::home);
  small.press(terminal::key::delete_key);
  small.press(terminal::key::enter);
  EXPECT_EQ(text_screen::read_moldrak_line(small).text, "123456789abc");
  EXPECT_EQ(small.lines(), (std::vector<std::string>{"123456789a", "bc"}));
  EXPECT_EQ(small.cursor(), (text_screen::CursorPosition{0, 0}));
}

// With no movement inside the line, Left removes a character as Backspace does, and Right, Home
// and Delete do nothing.
TEST(DosSingleEditor, AddsAndRemovesAtTheEnd) {
  using namespace text_screen;
  namespace key = terminal::key;
  struct Case {
    const char* name;
    std::vector<int> keys;
    std::string line, shown;
  };
  // The length 5 is passed to std::string because the text ends in a zero byte; built from the
  // literal alone it would stop before that byte.
  const Case cases[] = {
      {"typed", {'a', 'b', key::enter}, "ab", "ab"},
      {"backspace", {'a', 'b', key::backspace, key::enter}, "a", "a"},
      {"left removes too", {'a', 'b', key::left, key::backspace_del, 'c', key::enter}, "c", "c"},
      {"escape removes all", {'a', 'b', key::escape, 'c', key::enter}, "c", "c"},
      {"nothing to remove", {key::backspace, key::escape, 'a', key::enter}, "a", "a"},
      {"special keys do nothing",
       {key::right, key::home, key::delete_key, key::f1, 'a', key::enter},
       "a",
       "a"},
      {"tabs are characters", {'\t', '1', key::enter}, "\t1", "\t1"},
      {"control characters take one cell each",
       {'a', 0x07, '\n', 0x01, 0x00, key::enter},
       std::string("a\a\n\x01\0", 5),
       std::string("a\a\n\x01\0", 5)},
      {"a control character is taken back", {'a', 'b', 0x07, key::backspace, key::enter}, "ab", "ab"},
      {"Left takes back a line feed", {'x', '\n', key::left, key::enter}, "x", "x"},
  };
  for (const auto& c : cases) {
    MemoryScreen screen;
    for (const int k : c.keys) screen.press(k);
    const auto result = read_dos_single_line(screen);
    EXPECT_EQ(result.end, LineEnd::enter) << c.name;
    EXPECT_EQ(result.text, c.line) << c.name;
    // Control bytes are compared as cells of row 0: a line feed that acted as one would have moved
    // the rest of the text to another row.
    EXPECT_EQ(screen.model().row_text(0), c.shown) << c.name;
    // One cell per character holds for tabs and control characters too, so the column equals the
    // length, and Enter does not move the cursor.
    EXPECT_EQ(screen.cursor(), (CursorPosition{0, static_cast<int>(c.shown.size())})) << c.name;
    // Byte 0x07 is stored and shown as a character and must not sound the bell.
    EXPECT_EQ(screen.model().bells(), 0) << c.name;
  }
  // Of 300 characters typed, the first read keeps no more than 255.
  MemoryScreen full;
  full.type(std::string(300, 'y') + "\r");
  EXPECT_EQ(read_dos_single_line(full).text.size(), 255U);
}

// The two rules part only for an item longer than a whole row: new_line_if_too_long still moves it
// to a new line, new_line_if_it_then_fits leaves it where it is and lets it wrap.
TEST(WriteItem, StartsATooLongItemOnANewLine) {
  using text_screen::ItemWrap;
  struct Case {
    const char* name;
    int column;
    std::string item;
    ItemWrap rule;
    text_screen::CursorPosition start_of_item;
  };
  // Rows have 10 columns: 8 characters from column 2 end exactly at the edge (2 + 8 = 10), from
  // column 3 they are one too many. At column 0 a new line would gain nothing, so even 12
  // characters stay.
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
    text_screen::MemoryScreen screen(5, 10, {0, c.column});
    text_screen::write_item(screen, c.item, c.rule);
    const auto& row = screen.model().row_text(c.start_of_item.row);
    // Items begin with 1, so one cell tells where the item started. Had the item at column 3
    // simply wrapped, row 1 would begin with 8, the character at index 7 (3 + 7 = 10).
    EXPECT_EQ(row.substr(static_cast<std::size_t>(c.start_of_item.column), 1), "1") << c.name;
  }
}

}  // namespace
