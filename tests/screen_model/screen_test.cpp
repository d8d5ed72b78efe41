// The terminal screen model: what a user would see after given output.
#include <gtest/gtest.h>

#include <string>  // expected text
#include <vector>  // expected lines

#include "tests/support/process.h"
#include "tests/support/screen.h"

namespace {

using test_support::TerminalModel;

struct ScreenCase {
  // Becomes the last part of the test's name through the generator below, so it must be unique and
  // made of characters GoogleTest accepts in a name.
  const char* name;
  int rows, cols;
  std::string input;
  // Blanks at the end of a row and empty rows at the bottom are left out, so a cleared screen is
  // {}. Empty rows above some text stay, as "".
  std::vector<std::string> lines;
  // Counted from zero, unlike the positions inside escape sequences.
  int cursor_row, cursor_col;
};

// Holds nothing itself; it only ties the parameter type to the tests.
class ScreenCases : public testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenCases, ShowTheExpectedTextAndCursor) {
  const ScreenCase& c = GetParam();
  TerminalModel screen(c.rows, c.cols);
  screen.feed(c.input);
  EXPECT_EQ(screen.lines(), c.lines) << test_support::hex_dump(c.input);
  EXPECT_EQ(screen.cursor_row(), c.cursor_row);
  EXPECT_EQ(screen.cursor_col(), c.cursor_col);
}

// A character in the last column leaves the cursor there, and the wrap waits for the next one:
// "abcd" on four columns ends at column 3, and a following "\r\n" does not skip a row. In
// EraseLineLeft the cursor goes from 6 back to 3 and the erase includes its own cell, so columns 0
// to 3 turn blank and "ef" stays. In the invalid UTF-8 case each stray continuation byte gives one
// replacement, but the cut-off sequence "\xe2\x82" gives one for both bytes.
INSTANTIATE_TEST_SUITE_P(
    Output, ScreenCases,
    testing::Values(
        ScreenCase{"CrLfStartsTheNextLine", 4, 10, "ab\r\ncd\r\n", {"ab", "cd"}, 2, 0},
        ScreenCase{"LfAloneKeepsTheColumn", 4, 10, "ab\ncd", {"ab", "  cd"}, 1, 4},
        ScreenCase{"ALineOfExactlyTheWidthDoesNotWrapEarly", 4, 4, "abcd\r\nef", {"abcd", "ef"}, 1, 2},
        ScreenCase{"TheNextCharacterWraps", 4, 4, "abcdef", {"abcd", "ef"}, 1, 2},
        ScreenCase{"TheLastColumnHoldsThePendingWrap", 4, 4, "abcd", {"abcd"}, 0, 3},
        ScreenCase{"ScrollsAtTheBottom", 3, 10, "1\r\n2\r\n3\r\n4", {"2", "3", "4"}, 2, 1},
        ScreenCase{"WrapAtTheBottomScrolls", 2, 3, "abcdefg", {"def", "g"}, 1, 1},
        ScreenCase{"BackspaceMovesLeftButNotPastColumnZero", 2, 10, "ab\b\b\bX", {"Xb"}, 0, 1},
        ScreenCase{"BackspaceThenBlankErases", 2, 10, "abc\b \b", {"ab"}, 0, 2},
        ScreenCase{"TabGoesToTheNextMultipleOfEight", 2, 20, "a\tb\tc", {"a       b       c"}, 0, 17},
        ScreenCase{"TabStopsAtTheLastColumn", 2, 10, "a\t\t\tb", {"a        b"}, 0, 9},
        ScreenCase{
            "CursorPositionIsOneBased", 4, 10, "\x1b[2;3HX\x1b[HY\x1b[4;1fZ", {"Y", "  X", "", "Z"}, 3, 1},
        ScreenCase{"CursorMovesAreClamped", 3, 5, "\x1b[9B\x1b[9CX\x1b[9A\x1b[9DY", {"Y", "", "    X"}, 0, 1},
        ScreenCase{"RelativeMoves", 4, 10, "\x1b[2B\x1b[3CA\x1b[A\x1b[2DB", {"", "  B", "   A"}, 1, 3},
        ScreenCase{"EraseDisplayAll", 3, 10, "ab\r\ncd\x1b[2J", {}, 1, 2},
        ScreenCase{"HomeAndClear", 3, 10, "ab\r\ncd\x1b[H\x1b[2Jx", {"x"}, 0, 1},
        ScreenCase{"EraseDisplayBelow", 3, 10, "abc\r\ndef\r\nghi\x1b[2;2H\x1b[J", {"abc", "d"}, 1, 1},
        ScreenCase{"EraseDisplayAbove", 3, 10, "abc\r\ndef\r\nghi\x1b[2;2H\x1b[1J", {"", "  f", "ghi"}, 1, 1},
        ScreenCase{"EraseLineRight", 2, 10, "abcdef\x1b[3D\x1b[K", {"abc"}, 0, 3},
        ScreenCase{"EraseLineLeft", 2, 10, "abcdef\x1b[3D\x1b[1K", {"    ef"}, 0, 3},
        ScreenCase{"EraseWholeLine", 2, 10, "abcdef\x1b[2K", {}, 0, 6},
        ScreenCase{"AttributesAndPrivateModesShowNothing",
                   2,
                   20,
                   "\x1b[1;31mred\x1b[0m\x1b[?25l\x1b]0;title\a!",
                   {"red!"},
                   0,
                   4},
        ScreenCase{"SaveAndRestoreCursor",
                   3,
                   10,
                   "ab\x1b"
                   "7\r\ncd\x1b"
                   "8X\x1b[s\x1b[3;1H\x1b[uY",
                   {"abXY", "cd"},
                   0,
                   4},
        ScreenCase{
            "Utf8Cyrillic", 2, 10, "\xd0\x9d\xd0\x90\xd0\xa7\xd0\x90\xd0\x9b\xd0\x9e", {"НАЧАЛО"}, 0, 6},
        ScreenCase{"InvalidUtf8ShowsReplacement",
                   2,
                   10,
                   "\x8d\x80|\xd0|\xe2\x82x",
                   {"\uFFFD\uFFFD|\uFFFD|\uFFFDx"},
                   0,
                   7},
        ScreenCase{"OverlongUtf8ShowsOneReplacement", 2, 10, "\xc0\xafx", {"\uFFFDx"}, 0, 2}),
    [](const testing::TestParamInfo<ScreenCase>& case_info) { return std::string{case_info.param.name}; });

TEST(TerminalModel, SequencesMayArriveInPieces) {
  TerminalModel screen(3, 10);
  // Each byte is a feed of its own, so a half-read escape sequence and the first byte of a
  // two-byte letter must be kept between calls. The view points at the loop variable and is valid
  // only during that call.
  for (const char byte : std::string{"\x1b[2;4H\xd0\x9a!"}) screen.feed(std::string_view{&byte, 1});
  EXPECT_EQ(screen.line(1), "   К!");
  // Rows are joined by newlines with none at the end, so the empty row 0 shows as the leading
  // "\n".
  EXPECT_EQ(screen.text(), "\n   К!");
}

TEST(TerminalModel, CountsBellsAndCursorQueriesAndReportsThePosition) {
  TerminalModel screen;
  std::vector<std::pair<int, int>> reported;
  screen.set_cursor_query_handler([&](int row, int col) { reported.emplace_back(row, col); });
  // The first query comes at row 3, column 7; "ab" then moves the cursor two columns, so the
  // second reports 9. The bells between them move nothing, and the final "\x1b[5n" asks for the
  // device status, not the position, so it must not be counted.
  screen.feed("\a\x1b[3;7H\x1b[6n\aab\x1b[6n\x1b[5n");
  EXPECT_EQ(screen.bells(), 2);
  EXPECT_EQ(screen.cursor_queries(), 2);
  // The handler gets positions counted from one, as the escape sequences write them, while
  // cursor_row() and cursor_col() count from zero.
  EXPECT_EQ(reported, (std::vector<std::pair<int, int>>{{3, 7}, {3, 9}}));
}

TEST(TerminalModel, LineOutsideTheScreenIsEmpty) {
  TerminalModel screen(2, 5);
  screen.feed("abc");
  // Valid rows here are 0 and 1. The rows just outside on either side give an empty text instead
  // of failing, so a caller need not check the range first.
  EXPECT_EQ(screen.line(-1), "");
  EXPECT_EQ(screen.line(2), "");
  EXPECT_EQ(screen.rows(), 2);
  EXPECT_EQ(screen.cols(), 5);
}

}  // namespace
