// The text-screen line editors where a line meets the screen's edges: an
// echo taken back after it wrapped to the next row, and a line edited after
// its start has scrolled away above the top row.
#include <gtest/gtest.h>

#include <ostream>  // test names in messages
#include <string>
#include <vector>

#include "terminal/keys.h"
#include "text_screen/dos_clock_editor.h"
#include "text_screen/dos_single_editor.h"
#include "text_screen/moldrak_editor.h"
#include "text_screen/text_screen.h"

namespace {

using text_screen::CursorPosition;
using text_screen::MemoryScreen;

// Reads one line with one of the two editors that only add and take away
// characters at the end.
using LineReader = void (*)(MemoryScreen&);
struct EndEditor {
  const char* name;
  LineReader read;
};

void PrintTo(const EndEditor& editor, std::ostream* out) { *out << editor.name; }

class EchoTakenBack : public ::testing::TestWithParam<EndEditor> {};

// A prompt at the end of a row of 10: the third character wraps to the next
// row, and two Backspaces must take back the echo on both rows.
TEST_P(EchoTakenBack, AcrossTheWrapToTheNextRow) {
  MemoryScreen screen(5, 10);
  screen.write("? 345678");
  screen.type("abc\b\b");
  screen.press(terminal::key::end_of_input);
  GetParam().read(screen);
  EXPECT_EQ(screen.lines(), (std::vector<std::string>{"? 345678a"}));
  EXPECT_EQ(screen.cursor(), (CursorPosition{0, 9}));
}

INSTANTIATE_TEST_SUITE_P(Editors, EchoTakenBack,
                         ::testing::Values(EndEditor{"loop_dos_single",
                                                     [](MemoryScreen& s) {
                                                       static_cast<void>(
                                                           text_screen::read_dos_single_line(s));
                                                     }},
                                           EndEditor{"loop_dos_clock",
                                                     [](MemoryScreen& s) {
                                                       static_cast<void>(text_screen::read_dos_clock_line(s));
                                                     }}),
                         [](const auto& name_of) { return std::string(name_of.param.name); });

// What a screen of `columns` x `rows` must show of a line that began at
// `start` after the screen scrolled `scrolls` rows: every character in its
// own cell, counted on from the start, blanks everywhere else.
std::vector<std::string> rows_showing(const std::string& line, int columns, int rows, CursorPosition start,
                                      int scrolls) {
  std::string cells(static_cast<std::size_t>(columns * rows), ' ');
  const long origin = static_cast<long>(start.row - scrolls) * columns + start.column;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const long cell = origin + static_cast<long>(i);
    if (cell >= 0 && cell < static_cast<long>(cells.size())) cells[static_cast<std::size_t>(cell)] = line[i];
  }
  std::vector<std::string> shown;
  for (int r = 0; r < rows; ++r) {
    std::string row = cells.substr(static_cast<std::size_t>(r * columns), static_cast<std::size_t>(columns));
    row.erase(row.find_last_not_of(' ') + 1);
    shown.push_back(row);
  }
  while (!shown.empty() && shown.back().empty()) shown.pop_back();
  return shown;
}

struct EditScript {
  const char* name;
  std::vector<int> keys;  // after a line of 12 characters
};

void PrintTo(const EditScript& script, std::ostream* out) { *out << script.name; }

class LineStartScrolledAway : public ::testing::TestWithParam<EditScript> {};

// A line three rows long on a screen of two rows: its first row has scrolled
// away. Edits anywhere in it must leave every character it shows in its own
// cell and nothing doubled, also when a redraw scrolls the screen again.
TEST_P(LineStartScrolledAway, EditsKeepEveryCharacterInItsCell) {
  constexpr int columns = 5, rows = 2;
  const CursorPosition start{1, 0};
  MemoryScreen screen(rows, columns, start);
  screen.type("abcdefghijkl");
  for (const int k : GetParam().keys) screen.press(k);
  screen.press(terminal::key::enter);
  const auto line = text_screen::read_moldrak_line(screen);
  ASSERT_EQ(line.end, text_screen::LineEnd::enter);
  EXPECT_EQ(screen.lines(), rows_showing(line.text, columns, rows, start, screen.model().scrolls()))
      << line.text;
}

namespace key = terminal::key;
INSTANTIATE_TEST_SUITE_P(
    Scripts, LineStartScrolledAway,
    ::testing::Values(EditScript{"InsertAtTheStart", {key::home, 'X', key::end, 'Y', 'Z', key::backspace}},
                      EditScript{"DeleteAtTheStart", {key::home, key::delete_key, key::delete_key}},
                      EditScript{"OverwriteAtTheStart", {key::insert, key::home, 'X', 'Y'}},
                      EditScript{"BackspaceIntoTheHiddenRow",
                                 {key::left, key::left, key::left, key::left, key::left, key::left,
                                  key::backspace, key::backspace}}),
    [](const auto& name_of) { return std::string(name_of.param.name); });

}  // namespace
