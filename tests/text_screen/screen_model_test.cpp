// The in-memory text screen: wrapping, scrolling and control bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_screen/text_screen.h"

namespace {

using text_screen::CursorPosition;
using text_screen::ScreenCells;

TEST(ScreenCells, WritesLikeATextModeScreen) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
    CursorPosition cursor;
  };
  // On 3 rows of 10, the tenth digit already moves the cursor to row 1, so the line end after it
  // goes on to row 2 and leaves row 1 empty. A fourth line pushes "1" off the top.
  const Case cases[] = {
      {"line end", "ab\r\ncd", {"ab", "cd"}, {1, 2}},
      {"backspace stops at column 0", "\b\bx\by", {"y"}, {0, 1}},
      {"last column wraps at once", "0123456789\r\n", {"0123456789"}, {2, 0}},
      {"long text continues", "0123456789abc", {"0123456789", "abc"}, {1, 3}},
      {"scrolls at the bottom", "1\r\n2\r\n3\r\n4", {"2", "3", "4"}, {2, 1}},
      {"bell is no character", "a\ab", {"ab"}, {0, 2}},
  };
  for (const auto& c : cases) {
    ScreenCells m(3, 10);
    m.write(c.bytes);
    EXPECT_EQ(m.text_lines(), c.lines) << c.name;
    EXPECT_EQ(m.cursor(), c.cursor) << c.name;
  }
}

TEST(ScreenCells, StartsWhereTheCursorStoodAndClears) {
  // The third argument is the starting cursor: x lands at row 1, column 4, behind four blanks.
  // Clearing must also bring the cursor home.
  ScreenCells m(3, 10, {1, 4});
  m.write("x");
  EXPECT_EQ(m.row_text(1), "    x");
  m.clear();
  EXPECT_TRUE(m.text_lines().empty());
  EXPECT_EQ(m.cursor(), (CursorPosition{0, 0}));
}

}  // namespace
