// The programs under a pseudo-terminal, as a user at a terminal meets them:
// the typed reply echoed and edited, the cursor left after it, and the
// terminal's settings put back however the program ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>  // std::remove
#include <string>
#include <vector>

#include "tests/loop_console/report_bytes.h"
#include "tests/support/process.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_path.h"

namespace {

using namespace std::chrono_literals;
using test_support::program_path;
using test_support::PtyOptions;
using test_support::PtySession;

// This limits each single wait, not a whole test: wait_for_closing_input may spend it twice, once
// on the report and once on the change to raw mode.
constexpr auto patience = 60s;

// ICANON is the terminal's own line editing. Once the program has cleared it, each key reaches the
// program as it is typed.
bool reads_keys(const PtySession& session) { return (session.slave_termios().c_lflag & ICANON) == 0; }

// Waits until the report is on the screen and the program reads keys one by
// one (typing earlier would reach the terminal's own line editing).
::testing::AssertionResult wait_for_closing_input(PtySession& session) {
  // The K line is not the end of every report, since the counted program writes its C line after
  // it. The wait for raw mode below covers the rest.
  if (!session.wait_for_screen("K= 90000000", patience)) {
    return ::testing::AssertionFailure() << "no report; screen:\n" << session.screen().text();
  }
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // The change of mode puts no text on the screen to wait for, so the settings are polled instead.
  while (!reads_keys(session)) {
    if (std::chrono::steady_clock::now() > deadline) return ::testing::AssertionFailure() << "no raw mode";
    session.pump(10ms);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult settings_as_before(const PtySession& session) {
  // An empty diff means equal settings. Otherwise its text goes into the failure message, so the
  // log names what changed.
  const std::string diff = test_support::termios_diff(session.termios_at_start(), session.slave_termios());
  if (diff.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "terminal settings changed:\n" << diff;
}

// The bytes the program wrote after the report line that starts with
// `last_line` (the terminal turns each LF into CR LF).
std::string output_after_report(const PtySession& session, const std::string& last_line = "K= 90000000") {
  // With "K= 90000000\r\nab" in the output this returns "ab".
  const std::string& out = session.output();
  const auto at = out.find(last_line);
  // Without the report line the whole output comes back, so a comparison with a short expected
  // reply fails and shows what was written instead.
  if (at == std::string::npos) return out;
  const auto line_end = out.find('\n', at);
  return line_end == std::string::npos ? "" : out.substr(line_end + 1);
}

// The screen row below the report: where the typed line starts.
int first_row_after_report(const PtySession& session) {
  // A row must equal the K line exactly. In the plain program the report fills rows 0 to 3, so the
  // result is 4. If the line is missing the result is 0, and the caller then compares the whole
  // screen with the typed text.
  const auto lines = session.screen().lines();
  for (std::size_t r = 0; r < lines.size(); ++r) {
    if (lines[r] == "K= 90000000") return static_cast<int>(r) + 1;
  }
  return 0;
}

// A file that cannot be opened gives an empty string, which is_report rejects, so the test needs
// no separate check for it.
std::string file_bytes(const std::string& path) {
  std::string bytes;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buffer[4096];
  // read returns 0 at the end of the file and -1 on an error; both end the loop with the bytes
  // gathered so far.
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return bytes;
}

struct TypingCase {
  const char* name;
  // The width decides where the typed line wraps: 80 keeps the short replies on one row, 20 forces
  // several rows.
  int columns;
  std::string keys;                // typed before Enter
  std::vector<std::string> shown;  // the rows of the typed line
};

TEST(Terminal, TypedReplyIsEchoedAndEdited) {
  const std::string digits = "0123456789012345678901234567890123456789abcde";  // 45 characters
  // On 20 columns the 45 digits end in the third row at column 5. Up moves back 20 characters,
  // from position 45 to 25, so "!" lands before the 5 of the second row and pushes its last 9 down
  // to the third. In the Down case, Home and Right give position 1, two Downs give 41, and the
  // third has no row to go to, so "%" follows the "a". The literal ending in \x02 is split because
  // a following "b" would be read as another hex digit.
  const TypingCase cases[] = {
      {"plain typing", 80, "12 ab", {"12 ab"}},
      {"insertion in the middle", 80, "ac\x1b[Db", {"abc"}},
      {"Backspace as DEL and as BS", 80, "abcd\x7f\x08", {"ab"}},
      {"Backspace in the middle", 80, "abxc\x1b[D\x7f", {"abc"}},
      {"Delete", 80, "abc\x1b[H\x1b[3~", {"bc"}},
      {"Home and End in their forms", 80, "bc\x1b[Ha\x1b[Fd\x1bOHx\x1b[4~y\x1b[1~z", {"zxabcdy"}},
      {"Left and Right", 80, "abc\x1b[D\x1b[D\x1b[Cx", {"abxc"}},
      {"Tab", 80, "ab\tc\x1b[H\t", {"        ab      c"}},
      {"Esc clears the line", 80, "abcdef\x1bxy", {"xy"}},
      {"other keys are ignored",
       80,
       "a\x1bOP\x1b[5~\x1b[2~\x01\x02"
       "b",
       {"ab"}},
      {"a Cyrillic letter", 80, "\xd0\x94\xd0\xb0", {"\xd0\x94\xd0\xb0"}},
      {"typing past the right edge", 20, digits, {"01234567890123456789", "01234567890123456789", "abcde"}},
      {"Up on a wrapped line",
       20,
       digits + "\x1b[A!",
       {"01234567890123456789", "01234!56789012345678", "9abcde"}},
      {"Up twice then Down",
       20,
       digits + "\x1b[A\x1b[A\x1b[B#",
       {"01234567890123456789", "01234#56789012345678", "9abcde"}},
      {"Down at the last row does nothing",
       20,
       digits + "\x1b[H\x1b[C\x1b[B\x1b[B\x1b[B%",
       {"01234567890123456789", "01234567890123456789", "a%bcde"}},
      {"insertion that fills the row", 20, "1234567890123456789\x1b[Hx", {"x1234567890123456789"}},
      {"deletion across the row boundary",
       20,
       "1234567890123456789012\x1b[H\x1b[3~\x1b[3~",
       {"34567890123456789012"}},
  };
  for (const auto& c : cases) {
    // Each case gets a new program and terminal, so no settings or text carry over from the case
    // before.
    PtySession session(program_path("loop_console_plain"), {}, PtyOptions{.rows = 25, .cols = c.columns});
    ASSERT_TRUE(wait_for_closing_input(session)) << c.name;
    session.type(c.keys);
    session.type("\r");
    ASSERT_EQ(session.wait_exit(patience), 0) << c.name;
    const auto lines = session.screen().lines();
    const int report_rows = first_row_after_report(session);
    // Everything below the report counts as typed text, so a stray extra row fails the comparison
    // too.
    std::vector<std::string> typed(lines.begin() + std::min<std::ptrdiff_t>(report_rows, std::ssize(lines)),
                                   lines.end());
    EXPECT_EQ(typed, c.shown) << c.name << "\n" << session.screen().text();
    // After Enter the cursor stands right after the text; no line end was
    // written.
    const int last = static_cast<int>(c.shown.size()) - 1;
    std::size_t end_column = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and take no column: the two Cyrillic
    // letters are four bytes but two columns.
    for (const unsigned char ch : c.shown.back()) end_column += (ch & 0xC0) != 0x80 ? 1 : 0;
    // A last row filled to the edge, such as the 20 characters of "x1234567890123456789", leaves
    // the cursor at column 0 of the next row.
    const int full_rows = end_column == static_cast<std::size_t>(c.columns) ? 1 : 0;
    // For the 45 digits below a four-row report this is 4 + 2 + 0 = row 6, and the column is 5.
    EXPECT_EQ(session.screen().cursor_row(), report_rows + last + full_rows) << c.name;
    EXPECT_EQ(session.screen().cursor_col(), full_rows ? 0 : static_cast<int>(end_column)) << c.name;
    // The raw bytes are searched because after a full row the cursor stands where a line end would
    // also have put it.
    EXPECT_EQ(output_after_report(session).find('\n'), std::string::npos) << c.name;
    EXPECT_TRUE(settings_as_before(session)) << c.name;
  }
}

TEST(Terminal, KeysTypedDuringTheRunAreEchoedOnceByTheClosingInput) {
  PtySession session(program_path("loop_console_plain"));
  ASSERT_TRUE(session.wait_for_screen("НАЧАЛО", patience));
  session.type("ab");  // most likely while the loop runs; at the latest at the prompt
  ASSERT_TRUE(wait_for_closing_input(session));
  // The echo must appear before Enter is sent, which also rules out the case where both searches
  // below find nothing and agree.
  ASSERT_TRUE(session.wait_for_screen("ab", patience)) << session.screen().text();
  session.type("\r");
  ASSERT_EQ(session.wait_exit(patience), 0);
  EXPECT_EQ(output_after_report(session, "K= 90000000"), "ab");
  const std::string text = session.screen().text();
  // The first and the last match are at the same place only if the text occurs once.
  EXPECT_EQ(text.find("ab"), text.rfind("ab")) << "echoed twice:\n" << text;
  EXPECT_TRUE(settings_as_before(session));
}

TEST(Terminal, EnterOnAnEmptyLineEndsAtOnceWithNothingPrinted) {
  // Carriage return and line feed must both work as Enter.
  for (const char* enter : {"\r", "\n"}) {
    PtySession session(program_path("loop_console_counted"));
    ASSERT_TRUE(wait_for_closing_input(session));
    session.type(enter);
    ASSERT_EQ(session.wait_exit(patience), 0);
    // An empty result would also come from a C line without its line end; the cursor checks below
    // tell the two apart.
    EXPECT_EQ(output_after_report(session, "C= 15000001"), "");
    // The counted report has five lines, rows 0 to 4, so the cursor waits at the start of row 5.
    EXPECT_EQ(session.screen().cursor_row(), 5);
    EXPECT_EQ(session.screen().cursor_col(), 0);
    EXPECT_TRUE(settings_as_before(session));
  }
}

struct EndingCase {
  const char* name;
  // Also gives the expected exit status, 128 + sig.
  int sig;
  bool typed;  // sent as the key that raises it rather than with kill
};

TEST(Terminal, SettingsComeBackWhenASignalEndsTheProgramAtThePrompt) {
  const EndingCase cases[] = {
      {"Ctrl-C", SIGINT, true},
      {"SIGINT", SIGINT, false},
      {"SIGTERM", SIGTERM, false},
      {"SIGHUP", SIGHUP, false},
  };
  for (const auto& c : cases) {
    PtySession session(program_path("loop_console_whole_pass"));
    ASSERT_TRUE(wait_for_closing_input(session)) << c.name;
    session.type("12");
    // Waiting for the echo makes sure the signal arrives in the middle of a partly typed line,
    // with the terminal in raw mode.
    ASSERT_TRUE(session.wait_for_screen("12", patience)) << c.name;
    if (c.typed) {
      session.type("\x03");
    } else {
      session.signal(c.sig);
    }
    // This is 130 for SIGINT, 143 for SIGTERM and 129 for SIGHUP.
    EXPECT_EQ(session.wait_exit(patience), 128 + c.sig) << c.name;
    EXPECT_TRUE(settings_as_before(session)) << c.name;
  }
}

TEST(Terminal, EndOfInputAtThePromptEndsNormally) {
  // Standard input at its end while the screen is the terminal.
  PtySession session(program_path("loop_console_plain"), {}, PtyOptions{.stdin_from_dev_null = true});
  // Nothing is typed and raw mode is not awaited: /dev/null reports the end of input at the first
  // read, so the program must finish by itself.
  ASSERT_EQ(session.wait_exit(patience), 0);
  EXPECT_NE(session.screen().text().find("K= 90000000"), std::string::npos);
  EXPECT_TRUE(settings_as_before(session));
}

TEST(Terminal, AnyTypedBytesAndAVeryLongLineEndNormally) {
  std::string every_byte;
  // The counter is an int because a char could not reach 256 to end the loop. Five values are left
  // out, so 251 bytes remain.
  for (int b = 0; b < 256; ++b) {
    // Leave out the keys that raise signals (Ctrl-C, Ctrl-\, Ctrl-Z) and Enter.
    if (b != 0x03 && b != 0x1C && b != 0x1A && b != '\r' && b != '\n') every_byte += static_cast<char>(b);
  }
  struct BytesCase {
    const char* name;
    // A std::string keeps the zero byte that every_byte starts with; a C string would end there.
    std::string keys;
    std::optional<std::string> locale;
  };
  const BytesCase cases[] = {
      {"every byte, UTF-8 terminal", every_byte, "C.UTF-8"},
      {"every byte, C locale", every_byte, "C"},
      {"100,000 characters", std::string(100'000, 'x'), "C.UTF-8"},
  };
  // Only the exit status and the settings are checked, not what the screen shows for such input.
  for (const auto& c : cases) {
    PtySession session(program_path("loop_console_plain"), {}, PtyOptions{.lc_all = c.locale});
    ASSERT_TRUE(wait_for_closing_input(session)) << c.name;
    session.type(c.keys);
    session.type("\r");
    EXPECT_EQ(session.wait_exit(patience), 0) << c.name;
    EXPECT_TRUE(settings_as_before(session)) << c.name;
  }
}

TEST(Terminal, WithOutputRedirectedTheReplyIsEditedOnTheTerminalAndFollowsTheReport) {
  const std::string path = test_support::unique_temp_path("loop_console_terminal_reply", ".out");
  PtySession session(program_path("loop_console_counted"), {}, PtyOptions{.stdout_path = path});
  // wait_for_closing_input cannot serve here: the report goes to the file and its K line never
  // reaches the screen.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!reads_keys(session) && std::chrono::steady_clock::now() < deadline) session.pump(10ms);
  // The loop above also stops at the deadline, so the mode is checked again.
  ASSERT_TRUE(reads_keys(session));
  // Left puts the cursor before the "x", so the "2" goes between and the line becomes "12x".
  session.type("1x\x1b[D2");
  ASSERT_TRUE(session.wait_for_screen("12x", patience)) << session.screen().text();
  session.type("\r");
  ASSERT_EQ(session.wait_exit(patience), 0);
  const std::string written = file_bytes(path);
  std::remove(path.c_str());
  // The reply must follow the C line directly and end the file, with no line end after it.
  EXPECT_TRUE(loop_console_test::is_report(written, true, "12x")) << test_support::hex_dump(written);
  EXPECT_TRUE(settings_as_before(session));
}

}  // namespace
