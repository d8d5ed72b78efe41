// The terminal model the text-screen programs run on.
#include <gtest/gtest.h>

#include "suite/run/screen.h"

namespace {

using Lines = std::vector<std::string>;

// Each case feeds a fresh screen of 25 rows and 80 columns and compares the text left on it.
// Trailing blanks and unused rows are not reported, so " - " comes back as " -", while blank rows
// between lines stay.
TEST(ProgramScreen, LineEndsClearingAndCursorMoves) {
  struct Case {
    const char* name;
    std::string bytes;
    Lines lines;
  };
  // Positions count from 1: after "hello", 1;3H puts the cursor on the first l, K erases from
  // there and p makes "hep". A 0xD0 byte starts a UTF-8 letter only if a fitting byte follows;
  // before x it is kept as it is.
  const Case cases[] = {
      {"CR LF", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"CR CR LF as a terminal that adds CR", "ab\r\r\ncd", {"ab", "cd"}},
      {"clear after text", "junk\r\n\x1b[H\x1b[2Jnew", {"new"}},
      {"blank rows kept between lines", "a\r\n\r\n\r\nb", {"a", "", "", "b"}},
      {"cursor position and erase line", "hello\x1b[1;3H\x1b[Kp", {"hep"}},
      {"backspace overwrites", "ab\b \b", {"a"}},
      {"private modes ignored", "\x1b[?25lx\x1b[?25h", {"x"}},
      {"colours ignored", "\x1b[1;37;44mx\x1b[0m", {"x"}},
      {"UTF-8 Cyrillic stored as code page 866",
       "\xD0\x9D\xD0\x90\xD0\xA7\xD0\x90\xD0\x9B\xD0\x9E",
       {"\x8D\x80\x97\x80\x8B\x8E"}},
      {"raw code page 866 kept", "\x8A\x8E\x8D\x85\x96 - ", {"\x8A\x8E\x8D\x85\x96 -"}},
      {"code page 866 byte 0xD0 before text kept", "\xD0x\xD1\r\n", {"\xD0x\xD1"}},
      {"UTF-8 letter missing from code page 866",
       "a\xD0\x80"
       "b",
       {"a?b"}},
      {"every code page 866 byte read back as itself",
       "\x80\x9F\xA0\xAF\xB0\xDF\xE0\xEF\xF0\xFF",
       {"\x80\x9F\xA0\xAF\xB0\xDF\xE0\xEF\xF0\xFF"}},
      {"long line wraps", std::string(85, 'x'), {std::string(80, 'x'), "xxxxx"}},
  };
  for (const auto& c : cases) {
    suite::ProgramScreen screen(25, 80);
    screen.feed(c.bytes);
    EXPECT_EQ(screen.lines(), c.lines) << c.name;
  }
}

// The third line end comes on the bottom row, so the rows move up, "1" is lost and "4" lands on
// the last row.
TEST(ProgramScreen, ScrollsAtTheBottomRow) {
  suite::ProgramScreen screen(3, 10);
  screen.feed("1\r\n2\r\n3\r\n4");
  EXPECT_EQ(screen.lines(), (Lines{"2", "3", "4"}));
}

// The reply is what feed returns, and the cursor carries over between calls: xyz on the second row
// leaves it at column 4.
TEST(ProgramScreen, AnswersTheCursorPositionQuery) {
  suite::ProgramScreen screen(25, 80);
  EXPECT_EQ(screen.feed("\x1b[6n"), "\x1b[1;1R");
  EXPECT_EQ(screen.feed("abc\r\nxyz\x1b[6n"), "\x1b[2;4R");
  EXPECT_EQ(screen.feed("\x1b[5n"), "\x1b[0n");
  // A query split across two writes is still answered once it is whole.
  EXPECT_EQ(screen.feed("\x1b["), "");
  // The split query printed nothing, so the cursor is still where xyz left it.
  EXPECT_EQ(screen.feed("6n"), "\x1b[2;4R");
}

// The prompt arrives in two writes, and Enter is sent only when its final space is there. The same
// prompt shown again gets no second Enter.
TEST(ScreenPeer, TypesEnterOnceWhenThePromptStandsAtTheCursor) {
  suite::ScreenPeer peer(25, 80, "? ");
  EXPECT_EQ(peer.on_output("\x1b[6n"), "\x1b[1;1R");
  EXPECT_EQ(peer.on_output("\x8D\x80\x97\x80\x8B\x8E\r\n"), "");
  EXPECT_EQ(peer.on_output("?"), "");
  EXPECT_EQ(peer.on_output(" "), "\r");
  EXPECT_TRUE(peer.answered_prompt());
  EXPECT_EQ(peer.on_output("\r\nRedo from start\r\n? "), "");
}

// Eight digits and the two characters of the prompt fill all 10 columns, so no column is left for
// the cursor after the prompt.
TEST(ScreenPeer, SeesAPromptThatEndsInTheLastColumn) {
  suite::ScreenPeer peer(25, 10, "? ");
  EXPECT_EQ(peer.on_output("12345678? "), "\r");
}

TEST(ScreenPeer, WaitsForTheWholePrompt) {
  suite::ScreenPeer peer(25, 80, "Press Enter");
  EXPECT_EQ(peer.on_output("Press Ent"), "");
  EXPECT_EQ(peer.on_output("er"), "\r");
}

}  // namespace
