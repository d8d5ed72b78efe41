// The closing waits on plain file descriptors: the integer token's scan byte
// by byte, and the key wait over a pipe (the terminal runs are in
// terminal_test.cpp).
#include <fcntl.h>  // O_NONBLOCK
#include <gtest/gtest.h>
#include <unistd.h>  // pipe, read, write, close

#include <cerrno>       // EAGAIN
#include <string>       // scripted bytes
#include <string_view>  // bytes to feed

#include "line_console/wait_for_integer.h"
#include "line_console/wait_for_key.h"
#include "terminal/keys.h"

namespace {

struct ScanCase {
  const char* input;
  std::size_t taken;
  bool ended;
};

TEST(IntegerTokenScan, TakesWhiteSpaceSignAndDigitsOnly) {
  const ScanCase cases[] = {
      {"", 0, false},         {" \t\r\n\v\f", 6, false},  // only white space: the wait goes on
      {"\n\n\n", 3, false},                               // empty lines
      {"42\n", 2, true},                                  // the line end stays unread
      {"  -7 rest", 4, true}, {"+15x", 3, true},
      {"12", 2, false},                          // more digits may follow
      {"+", 1, false},                           // a sign waits for its digits
      {"+x", 1, true},                           // a sign without digits: no number
      {"--1", 1, true},       {"abc", 0, true},  // a word is no number and ends the wait too
      {"\n x1", 2, true},     {"99999999999999999999 ", 20, true},  // too large for 32 bits: still one token
  };
  for (const auto& c : cases) {
    line_console::IntegerTokenScan scan;
    EXPECT_EQ(scan.take(c.input), c.taken) << '"' << c.input << '"';
    EXPECT_EQ(scan.ended(), c.ended) << '"' << c.input << '"';
  }
}

TEST(IntegerTokenScan, ATokenMayGoOnInTheNextBlock) {
  line_console::IntegerTokenScan scan;
  EXPECT_EQ(scan.take("\n -1"), 4U);
  EXPECT_FALSE(scan.ended());
  EXPECT_EQ(scan.take("23\nnext"), 2U);
  EXPECT_TRUE(scan.ended());
}

// A pipe whose ends are closed when the test is done.
struct Pipe {
  int read_end = -1, write_end = -1;
  Pipe() {
    int fds[2];
    if (pipe(fds) == 0) {
      read_end = fds[0];
      write_end = fds[1];
    }
  }
  ~Pipe() {
    close_write();
    if (read_end >= 0) close(read_end);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  void send(std::string_view bytes) const {
    ASSERT_EQ(write(write_end, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void close_write() {
    if (write_end >= 0) close(write_end);
    write_end = -1;
  }
  // Whether any byte is left to read right now.
  bool has_bytes_left() const {
    fcntl(read_end, F_SETFL, fcntl(read_end, F_GETFL) | O_NONBLOCK);
    char byte;
    return read(read_end, &byte, 1) > 0;
  }
};

TEST(WaitForInteger, ReturnsAtTheEndOfInputAfterOnlyWhiteSpace) {
  Pipe p;
  ASSERT_GE(p.read_end, 0);
  p.send("\n\n  \t\n");
  p.close_write();
  line_console::wait_for_integer(p.read_end);  // returns instead of blocking
}

TEST(WaitForInteger, ReturnsOnANumberWhileTheInputStaysOpen) {
  Pipe p;
  ASSERT_GE(p.read_end, 0);
  p.send("\n 815\n");  // the write end stays open: only the token can end the wait
  line_console::wait_for_integer(p.read_end);
}

struct KeyCase {
  const char* name;
  std::string bytes;
  int key;
};

TEST(WaitForAnyKey, TakesTheFirstKeyWholeAndLeavesNothingBehind) {
  const KeyCase cases[] = {
      {"letter", "q", 'q'},
      {"enter", "\r", terminal::key::enter},
      {"cursor key", "\x1b[A", terminal::key::up},
      {"lone escape", "\x1b", terminal::key::escape},
      {"keys typed earlier", "ab\x1b[Bcd", 'a'},
  };
  for (const auto& c : cases) {
    Pipe p;
    ASSERT_GE(p.read_end, 0);
    p.send(c.bytes);
    terminal::KeyReader reader(p.read_end);
    EXPECT_EQ(line_console::wait_for_any_key(reader), c.key) << c.name;
    EXPECT_FALSE(p.has_bytes_left()) << c.name;
  }
}

TEST(WaitForAnyKey, EndsWhenTheInputEnds) {
  Pipe p;
  ASSERT_GE(p.read_end, 0);
  p.close_write();
  terminal::KeyReader reader(p.read_end);
  EXPECT_EQ(line_console::wait_for_any_key(reader), terminal::key::end_of_input);
}

TEST(WaitForKey, ReturnsAtOnceWhenInputIsNoTerminal) {
  Pipe p;  // no key will ever come, and the input never ends
  ASSERT_GE(p.read_end, 0);
  line_console::wait_for_key(p.read_end);
}

}  // namespace
