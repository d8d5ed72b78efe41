// loop_dos_single's line editor on a terminal, typed at with control keys:
// every character it collects, a control character too, takes one cell and
// shows as the glyph a text-mode screen has for its code; Backspace, Left and
// Esc take back exactly those cells. The program shows the screen and the
// cursor; a small driver that runs the same editor on the same terminal
// screen also shows what was collected.
#include <gtest/gtest.h>
#include <unistd.h>  // getpid: temporary files of this run alone

#include <cstdio>   // std::remove
#include <fstream>  // the driver's standard output
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_path.h"

namespace {

using namespace std::chrono_literals;
using test_support::PtyOptions;
using test_support::PtySession;

struct Shown {
  std::vector<std::string> rows;  // the screen's rows from the prompt's row on
  int cursor_row = 0, cursor_col = 0;
  std::string collected;  // in hex, as the driver writes it
};

// Runs `path` on a terminal of its own, types `keys` and Enter at the
// prompt, and gives what the screen shows when it has ended. The two rows
// above the prompt must be as they were before the keys.
Shown type_at_the_prompt(const std::string& path, const std::string& keys, const std::string& name) {
  const std::string out_path = test_support::unique_temp_path("control_keys_stdout", ".txt");
  PtySession s(path, {}, PtyOptions{.stdout_path = out_path});
  Shown shown;
  if (!s.wait_for("? ", 60s)) {
    ADD_FAILURE() << name << ": no prompt\n" << s.screen().text();
    return shown;
  }
  const std::string above[] = {s.screen().line(0), s.screen().line(1)};
  EXPECT_EQ(above[0], "НАЧАЛО") << name;
  EXPECT_TRUE(above[1].starts_with("КОНЕЦ - ")) << name << ": " << above[1];
  EXPECT_EQ(s.screen().line(2), "?") << name;
  s.type(keys + "\r");
  EXPECT_EQ(s.wait_exit(30s), 0) << name << "\n" << s.screen().text();
  EXPECT_EQ(s.screen().line(0), above[0]) << name;
  EXPECT_EQ(s.screen().line(1), above[1]) << name;
  EXPECT_EQ(s.screen().bells(), 0) << name << ": a collected Ctrl-G is shown, not rung";
  const auto lines = s.screen().lines();
  if (lines.size() > 2) shown.rows.assign(lines.begin() + 2, lines.end());
  shown.cursor_row = s.screen().cursor_row();
  shown.cursor_col = s.screen().cursor_col();
  std::ifstream out(out_path, std::ios::binary | std::ios::ate);
  shown.collected.resize(static_cast<std::size_t>(out.tellg()));
  out.seekg(0);
  out.read(shown.collected.data(), static_cast<std::streamsize>(shown.collected.size()));
  std::remove(out_path.c_str());
  return shown;
}

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (const char c : bytes) {
    text += digits[static_cast<unsigned char>(c) >> 4];
    text += digits[static_cast<unsigned char>(c) & 0xF];
  }
  return text;
}

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

TEST(LoopDosSingleControlKeys, EachCollectedCharacterTakesOneCellAndIsTakenBackExactly) {
  const std::string bs = "\x7f";  // what the Backspace key sends
  const std::string left = "\x1b[D";
  struct Case {
    const char* name;
    std::string keys;
    std::vector<std::string> rows;  // from the prompt's row (row 2) on
    int cursor_col;
    int cursor_row = 2;
    std::string collected;
  };
  const Case cases[] = {
      {"a Ctrl-G and one Backspace", "ab\x07" + bs, {"? ab"}, 4, 2, "ab"},
      {"four Ctrl-G and Esc", "\x07\x07\x07\x07\x1b", {"?"}, 2, 2, ""},
      {"Tab, Ctrl-J and three Backspaces", "x\t\ny" + bs + bs + bs, {"? x"}, 3, 2, "x"},
      {"control characters show as glyphs",
       "a\x07\t\n\x01\x1f"
       "b",
       {"? a•○◙☺▼b"},
       9,
       2,
       "a\x07\t\n\x01\x1f"
       "b"},
      {"Left takes back a Ctrl-J", "xy\n" + left + left, {"? x"}, 3, 2, "x"},
      {"Ctrl-H is Backspace", "ab\x08", {"? a"}, 3, 2, "a"},
      {"a row of Ctrl-A back over the row end",
       repeated("\x01", 80) + bs + bs + bs,
       {"? " + repeated("☺", 77)},
       79,
       2,
       repeated("\x01", 77)},
      {"a row of Ctrl-A and Esc", repeated("\x01", 80) + "\x1b", {"?"}, 2, 2, ""},
  };
  const std::string program = test_support::program_path("loop_dos_single");
  for (const auto& c : cases) {
    const Shown on_program = type_at_the_prompt(program, c.keys, c.name);
    EXPECT_EQ(on_program.rows, c.rows) << c.name;
    EXPECT_EQ(on_program.cursor_row, c.cursor_row) << c.name;
    EXPECT_EQ(on_program.cursor_col, c.cursor_col) << c.name;
    EXPECT_EQ(on_program.collected, "") << c.name << ": the program writes nothing to standard output";

    const Shown on_driver = type_at_the_prompt(BENCH_DOS_SINGLE_EDITOR_DRIVER, c.keys, c.name);
    EXPECT_EQ(on_driver.rows, c.rows) << c.name << " (driver)";
    EXPECT_EQ(on_driver.cursor_col, c.cursor_col) << c.name << " (driver)";
    EXPECT_EQ(on_driver.collected, hex(c.collected)) << c.name;
  }
}

}  // namespace
