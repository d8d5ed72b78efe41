// The time-of-day program's line editor and its Ctrl-Break answer, driven
// with scripted keys on a screen in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/keys.h"
#include "tests/support/key_script.h"
#include "text_screen/dos_clock_editor.h"
#include "text_screen/text_screen.h"

namespace {

using text_screen::CursorPosition;
using text_screen::LineEnd;
using text_screen::MemoryScreen;
namespace key = terminal::key;

using Keys = std::vector<int>;
// A control code is the letter's place in the alphabet: S is the 19th letter, so Ctrl-S arrives as
// 0x13.
constexpr int ctrl_a = 0x01, ctrl_s = 0x13, ctrl_z = 0x1A;

using test_support::typed;
using test_support::operator+;

// Each script runs on a fresh screen with a two-column prompt, so the text alone can't pass if the
// echo or the cursor went wrong. A script without Enter runs out of keys and must report
// end_of_input, still handing back what was typed.
TEST(DosClockEditor, EditsTheLineAtTheCursor) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    // Trailing blanks are not part of a row here: after Ctrl-A the prompt reads ">" although the
    // cursor stands at column 2.
    std::vector<std::string> lines;  // the screen after the read, prompt "> "
    // Row and column count from 0, so "> abc" leaves {0, 5}; Enter and Ctrl-Break both move on to
    // {1, 0}.
    CursorPosition cursor;
    LineEnd end;
    std::string text;
  };
  const Case cases[] = {
      {"Enter ends with a line end",
       typed("abc") + Keys{key::enter},
       {"> abc"},
       {1, 0},
       LineEnd::enter,
       "abc"},
      {"a line feed (Ctrl-J) does nothing", typed("ab\nc"), {"> abc"}, {0, 5}, LineEnd::end_of_input, "abc"},
      {"Backspace, DEL and Ctrl-S take one back",
       typed("abcde") + Keys{key::backspace, key::backspace_del, ctrl_s},
       {"> ab"},
       {0, 4},
       LineEnd::end_of_input,
       "ab"},
      {"Backspace on nothing keeps the prompt",
       Keys{key::backspace, 'x'},
       {"> x"},
       {0, 3},
       LineEnd::end_of_input,
       "x"},
      {"Esc takes all back",
       typed("abc") + Keys{key::escape} + typed("d"),
       {"> d"},
       {0, 3},
       LineEnd::end_of_input,
       "d"},
      {"Ctrl-A takes all back", typed("abc") + Keys{ctrl_a}, {">"}, {0, 2}, LineEnd::end_of_input, ""},
      {"Ctrl-Z, control and special keys do nothing",
       Keys{ctrl_z, key::tab, 0x07, 0x00, key::up, key::left, key::f1, key::delete_key, key::unknown, 'q'},
       {"> q"},
       {0, 3},
       LineEnd::end_of_input,
       "q"},
      {"code page 866 letters are characters",
       Keys{0x8D, 0xA0, 0xFF},
       {"> \x8D\xA0\xFF"},
       {0, 5},
       LineEnd::end_of_input,
       "\x8D\xA0\xFF"},
      {"Ctrl-Break at a key read answers with ^C and drops the keys",
       typed("ab") + Keys{MemoryScreen::break_key} + typed("cd\r"),
       {"> ab^C"},
       {1, 0},
       LineEnd::ctrl_break,
       "ab"},
  };
  for (const auto& c : cases) {
    MemoryScreen screen(5, 40);
    screen.write("> ");
    // The break key is queued like any other key here, so the editor meets it after "ab" and has
    // already echoed those two letters.
    for (const int k : c.keys) screen.press(k);
    const auto line = text_screen::read_dos_clock_line(screen);
    EXPECT_EQ(screen.lines(), c.lines) << c.name;
    EXPECT_EQ(screen.cursor(), c.cursor) << c.name;
    EXPECT_EQ(line.end, c.end) << c.name;
    EXPECT_EQ(line.text, c.text) << c.name;
  }
}

// The limit counts typed characters, not the prompt: 11 columns of "Press Enter" take nothing from
// the 126.
TEST(DosClockEditor, KeepsTheFirst126Characters) {
  MemoryScreen screen(25, 80);
  screen.write("Press Enter");
  std::string keys;
  // The changing letters show which characters were kept: the 126th is V (125 % 26 = 21), and
  // after the Backspace the text must end in U.
  for (int i = 0; i < 130; ++i) keys += static_cast<char>('A' + i % 26);
  screen.type(keys + "\b\r");
  const auto line = text_screen::read_dos_clock_line(screen);
  EXPECT_EQ(line.end, LineEnd::enter);
  // The four characters past the limit were never taken, so Backspace
  // removes the 126th.
  EXPECT_EQ(line.text, keys.substr(0, 125));
  // 11 + 125 = 136 characters on rows of 80: the first row is full and the second holds 56.
  const std::string shown = "Press Enter" + keys.substr(0, 125);
  EXPECT_EQ(screen.lines(), (std::vector<std::string>{shown.substr(0, 80), shown.substr(80)}));
}

// The cursor stands at row 1, column 2 after the ten letters. Two Backspaces clear "ij"; the third
// has to step from column 0 of row 1 to column 9 of row 0 to blank the h.
TEST(DosClockEditor, BackspaceFollowsTheEchoBackOverARowEnd) {
  MemoryScreen screen(4, 10);
  screen.write("> ");
  screen.type("abcdefghij");  // "> abcdefgh" fills row 0, "ij" goes on row 1
  screen.press(key::backspace);
  screen.press(key::backspace);
  screen.press(key::backspace);
  const auto line = text_screen::read_dos_clock_line(screen);
  EXPECT_EQ(line.text, "abcdefg");
  EXPECT_EQ(screen.lines(), (std::vector<std::string>{"> abcdefg"}));
  EXPECT_EQ(screen.cursor(), (CursorPosition{0, 9}));
}

TEST(DosClockEditor, BreakMarkedBeforeTheReadEndsItAtOnce) {
  MemoryScreen screen(5, 40);
  screen.type("typed ahead\r");
  // Unlike the queued break key, this mark stands apart from the typed keys, so it is seen before
  // the first of them and nothing is echoed ahead of ^C.
  screen.press_break();
  const auto line = text_screen::read_dos_clock_line(screen);
  EXPECT_EQ(line.end, LineEnd::ctrl_break);
  EXPECT_EQ(screen.written(), "^C\r\n");
  EXPECT_EQ(screen.read_key(), key::end_of_input);  // the typed keys are gone
}

// The second call after one break must return false and write nothing more, or a single Ctrl-Break
// would be answered twice.
TEST(TakeBreakAndAnswer, AnswersOnlyAMarkedBreakAndClearsTheMark) {
  MemoryScreen screen(5, 40);
  EXPECT_FALSE(text_screen::take_break_and_answer(screen));
  EXPECT_EQ(screen.written(), "");
  screen.press_break();
  EXPECT_TRUE(text_screen::take_break_and_answer(screen));
  EXPECT_FALSE(text_screen::take_break_and_answer(screen));
  EXPECT_EQ(screen.written(), "^C\r\n");
}

}  // namespace
