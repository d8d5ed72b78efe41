// Programs under a pseudo-terminal: typing, the screen, terminal settings,
// cursor queries, redirections, size and exit status.
#include <gtest/gtest.h>
#include <unistd.h>  // getpid: temporary files of this run alone

#include <cerrno>   // ESRCH
#include <csignal>  // SIGTERM, kill
#include <fstream>  // the redirected stdout
#include <sstream>  // reading it whole
#include <string>   // scripts

#include "tests/support/pty_session.h"
#include "tests/support/temp_path.h"

namespace {

using namespace std::chrono_literals;
using test_support::PtyOptions;
using test_support::PtySession;
using test_support::same_termios;
using test_support::termios_diff;

TEST(PtySession, NoticesWhenTheProgramLeavesTheTerminalRaw) {
  // The shell ends without restoring the settings, which is the state that the comparison below
  // has to notice.
  PtySession s("/bin/sh", {"-c", "stty raw -echo; printf ready"});
  ASSERT_EQ(s.wait_exit(10s), 0) << s.output();
  EXPECT_NE(s.output().find("ready"), std::string::npos);
  // Read before the program ran, and still readable after it ended.
  const termios before = s.termios_at_start();
  const termios after = s.slave_termios();
  EXPECT_TRUE((before.c_lflag & ICANON) && (before.c_lflag & ECHO));
  EXPECT_TRUE(same_termios(before, before));
  EXPECT_EQ(termios_diff(before, before), "");
  EXPECT_FALSE(same_termios(before, after));
  // The difference is text for failure messages: it names the field, the direction of the change
  // and the flags, and is empty for equal settings.
  const std::string diff = termios_diff(before, after);
  EXPECT_NE(diff.find("c_lflag"), std::string::npos) << diff;
  EXPECT_NE(diff.find("cleared"), std::string::npos) << diff;
  EXPECT_NE(diff.find(" ICANON"), std::string::npos) << diff;
  EXPECT_NE(diff.find(" ECHO"), std::string::npos) << diff;
}

TEST(PtySession, AnswersACursorQueryWithTheScreenPosition) {
  // The script puts the cursor at row 3, column 5 and asks for its position. The answer ESC[3;5R
  // is 6 bytes long, which is what dd reads. Raw mode is needed because the answer has no newline,
  // and a terminal in line mode would hold it back. tr turns the escape byte into a visible E.
  PtySession s("/bin/sh",
               {"-c",
                "stty raw -echo; printf '\\033[3;5H\\033[6n';"
                "ans=$(dd bs=1 count=6 2>/dev/null); printf '\\r\\nGOT:%s:' \"$ans\" | tr '\\033' E"});
  EXPECT_TRUE(s.wait_for("GOT:E[3;5R:", 10s)) << s.output();
  EXPECT_EQ(s.wait_exit(10s), 0);
  EXPECT_EQ(s.screen().cursor_queries(), 1);
}

TEST(PtySession, LeavesTheCursorQueryUnansweredWhenAsked) {
  // The read gives up after 0.3 s of silence; nothing may have come by then.
  PtySession s("/bin/sh",
               {"-c",
                "stty raw -echo min 0 time 3; printf '\\033[6n'; ans=$(dd bs=1 count=1 2>/dev/null);"
                "printf 'GOT:%s:' \"$ans\""},
               PtyOptions{.answer_cursor_query = false});
  EXPECT_TRUE(s.wait_for("GOT::", 10s)) << s.output();
  // A query is counted even when it gets no answer.
  EXPECT_EQ(s.screen().cursor_queries(), 1);
}

TEST(PtySession, TypedKeysReachTheProgramAndTheScreenShowsUtf8) {
  PtySession s("/bin/sh", {"-c", "read line; printf 'Привет %s\\r\\n' \"$line\""});
  s.type("мир\n");
  EXPECT_TRUE(s.wait_for_screen("Привет мир", 10s)) << s.output();
  EXPECT_EQ(s.wait_exit(10s), 0);
  // Row 0 is the echo of the typed line, row 1 the program's answer, and its line end leaves the
  // cursor on row 2.
  EXPECT_EQ(s.screen().line(0), "мир");  // the terminal's echo
  EXPECT_EQ(s.screen().line(1), "Привет мир");
  EXPECT_EQ(s.screen().cursor_row(), 2);
}

TEST(PtySession, SetsLcAllAndExtraVariables) {
  // The "-unset" form tells a variable that is absent from one that is empty. With lc_all as
  // nullopt the child must see no LC_ALL at all.
  const std::string script = "printf '[%s][%s]' \"${LC_ALL-unset}\" \"${EXTRA-unset}\"";
  PtySession by_default("/bin/sh", {"-c", script}, PtyOptions{.env = {"EXTRA=1"}});
  EXPECT_EQ(by_default.wait_exit(10s), 0);
  EXPECT_EQ(by_default.output(), "[C.UTF-8][1]");
  PtySession without("/bin/sh", {"-c", script}, PtyOptions{.lc_all = std::nullopt});
  EXPECT_EQ(without.wait_exit(10s), 0);
  EXPECT_EQ(without.output(), "[unset][unset]");
}

TEST(PtySession, RedirectsStdoutToAFileAndStdinFromDevNull) {
  const std::string path = test_support::unique_temp_path("pty_session_stdout", ".txt");
  // Only stdin and stdout are redirected. stderr stays on the terminal, and /dev/tty still opens
  // because the session keeps its controlling terminal.
  PtySession s("/bin/sh",
               {"-c",
                "echo to-file; [ -t 0 ] || echo stdin-not-a-tty >&2; [ -t 2 ] && echo stderr-on-tty >&2;"
                "(exec 3</dev/tty) && echo has-tty >&2"},
               PtyOptions{.stdout_path = path, .stdin_from_dev_null = true});
  // Waiting for the exit comes first, so that the file is complete when it is read.
  EXPECT_EQ(s.wait_exit(10s), 0);
  std::ostringstream file;
  file << std::ifstream(path).rdbuf();
  EXPECT_EQ(file.str(), "to-file\n");
  // The terminal turns each "\n" into "\r\n" on output; the file above got the plain newline.
  EXPECT_EQ(s.output(), "stdin-not-a-tty\r\nstderr-on-tty\r\nhas-tty\r\n");
  std::remove(path.c_str());
}

TEST(PtySession, ResizeChangesTheTerminalAndTheScreen) {
  // The read holds the script between the two measurements. Without it the second stty could run
  // before the resize; waiting for "25 80" likewise keeps the resize from overtaking the first
  // one.
  PtySession s("/bin/sh", {"-c", "stty size; read x; stty size"});
  EXPECT_TRUE(s.wait_for("25 80", 10s)) << s.output();
  s.resize(30, 100);
  s.type("\n");
  EXPECT_TRUE(s.wait_for("30 100", 10s)) << s.output();
  EXPECT_EQ(s.screen().rows(), 30);
  EXPECT_EQ(s.screen().cols(), 100);
}

TEST(PtySession, ReportsTimeoutThenTheSignalThatEndedTheChild) {
  // exec makes sleep the session's own process, so the signal reaches it directly.
  PtySession s("/bin/sh", {"-c", "exec sleep 10"});
  // A wait that times out leaves the child running and can be repeated; the second one gives 128 +
  // 15 = 143.
  EXPECT_EQ(s.wait_exit(100ms), std::nullopt);
  s.signal(SIGTERM);
  EXPECT_EQ(s.wait_exit(10s), 128 + SIGTERM);
}

TEST(PtySession, DestructorKillsAChildStillRunning) {
  pid_t pid = 0;
  {
    PtySession s("/bin/sh", {"-c", "exec sleep 10"});
    pid = s.pid();
  }
  // Signal 0 only asks whether the process exists. A killed child that was not yet waited for
  // would still be found, so ESRCH shows that the destructor also reaped it.
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST(PtySession, AProgramThatCannotStartEndsWith127) {
  PtySession s("/nonexistent/program");
  // The failure to start is reported like a shell's "command not found", with the reason written
  // to the terminal.
  EXPECT_EQ(s.wait_exit(10s), 127);
  EXPECT_NE(s.output().find("cannot start /nonexistent/program"), std::string::npos) << s.output();
}

}  // namespace
