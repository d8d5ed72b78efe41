// Running subjects with redirected streams: input, output, status, timeout.
#include <gtest/gtest.h>

#include <csignal>  // SIGKILL, SIGTERM
#include <cstdlib>  // setenv
#include <string>   // large inputs

#include "process/find_program.h"
#include "process/wait_status.h"
#include "tests/support/process.h"

namespace {

using namespace std::chrono_literals;
using test_support::hex_dump;
using test_support::run_program;
using test_support::RunOptions;

TEST(RunProgram, FeedsInputAndCapturesTheStreamsApart) {
  // The "\r\n" must come back byte for byte, and a normal exit leaves term_signal at 0.
  const auto r = run_program("/bin/sh", {"-c", "cat; printf oops >&2; exit 3"}, "line one\r\n");
  EXPECT_EQ(r.out, "line one\r\n");
  EXPECT_EQ(r.err, "oops");
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.term_signal, 0);
  EXPECT_FALSE(r.timed_out);
}

TEST(RunProgram, NoInputMeansDevNull) {
  // readlink inherits the shell's stdin, so its own fd 0 shows what the child was given. cat then
  // ends at once, because /dev/null is at its end from the first read.
  const auto r = run_program("/bin/sh", {"-c", "[ \"$(readlink /proc/self/fd/0)\" = /dev/null ] && cat && echo done"},
                             std::nullopt);
  EXPECT_EQ(r.out, "done\n");
  EXPECT_EQ(r.exit_code, 0);
}

// A megabyte is more than a pipe holds by default, and tee sends it back twice. Writing all the
// input before reading any output would leave both sides blocked, so the harness has to feed and
// drain in turns.
TEST(RunProgram, MovesMegabytesBothWaysWithoutDeadlock) {
  const std::string input(1 << 20, 'x');
  const auto r = run_program("/bin/sh", {"-c", "tee /dev/stderr"}, input);
  EXPECT_EQ(r.out.size(), input.size());
  EXPECT_EQ(r.err.size(), input.size());
  EXPECT_EQ(r.exit_code, 0);
}

TEST(RunProgram, AChildThatStopsReadingDoesNotKillTheTest) {
  // head leaves after 3 bytes with most of the input unwritten. The next write meets a closed
  // pipe, whose SIGPIPE would by default end the test process itself.
  const auto r = run_program("/bin/sh", {"-c", "head -c 3"}, std::string(1 << 20, 'y'));
  EXPECT_EQ(r.out, "yyy");
  EXPECT_EQ(r.exit_code, 0);
}

TEST(RunProgram, TheChildGetsTheDefaultSigpipe) {
  // With SIGPIPE inherited as ignored, yes would complain of a broken pipe.
  const auto r = run_program("/bin/sh", {"-c", "yes | head -n 1"});
  EXPECT_EQ(r.out, "y\n");
  EXPECT_EQ(r.err, "");
}

TEST(RunProgram, KillsTheProcessGroupAtTheTimeout) {
  // The shell may run sleep as a child of its own, so the whole group has to be killed; a sleep
  // left behind would keep the output pipes open.
  const auto r = run_program("/bin/sh", {"-c", "sleep 10"}, std::string{}, RunOptions{.timeout = 300ms});
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.term_signal, SIGKILL);
  EXPECT_EQ(r.exit_code, -1);
}

TEST(RunProgram, ReportsTheSignalThatEndedTheChild) {
  // $$ is the shell's own process id, so the direct child dies by the signal; exit_code is -1
  // since there was no exit status.
  const auto r = run_program("/bin/sh", {"-c", "kill -TERM $$"});
  EXPECT_EQ(r.term_signal, SIGTERM);
  EXPECT_EQ(r.exit_code, -1);
  EXPECT_FALSE(r.timed_out);
}

TEST(RunProgram, AddsOverridesAndRemovesEnvironmentVariables) {
  // Set in the test's own environment first, so that the child would inherit it if the bare name
  // in env did not remove it.
  setenv("BENCH_DOOMED", "1", 1);
  // An entry is split at its first '=', which leaves "a=b" as the value, and an entry without '='
  // removes the variable. ${BENCH_DOOMED-unset} prints "unset" only for a variable that is absent,
  // not for an empty one.
  const auto r = run_program(
      "/bin/sh", {"-c", "printf '%s|%s|%s' \"$BENCH_NEW\" \"$HOME\" \"${BENCH_DOOMED-unset}\""}, std::string{},
      RunOptions{.env = {"BENCH_NEW=a=b", "HOME=/nowhere", "BENCH_DOOMED"}});
  EXPECT_EQ(r.out, "a=b|/nowhere|unset");
}

TEST(RunProgram, TheChildHasNoControllingTerminal) {
  // Opening /dev/tty fails without a controlling terminal. The exec stands in a subshell because a
  // failed redirection of exec may end the shell before it reaches echo.
  const auto r = run_program("/bin/sh", {"-c", "(exec 3</dev/tty) 2>/dev/null && echo tty || echo none"});
  EXPECT_EQ(r.out, "none\n");
}

TEST(RunProgram, AProgramThatCannotStartExitsWith127) {
  const auto r = run_program("/nonexistent/program");
  EXPECT_EQ(r.exit_code, 127);
  EXPECT_NE(r.err.find("/nonexistent/program"), std::string::npos);
}

TEST(ProgramPath, IsInTheBinaryDirectory) {
  EXPECT_EQ(test_support::program_path("subject"), std::string{BENCH_BIN_DIR} + "/subject");
}

TEST(HexDump, ShowsOffsetHexAndPrintableBytes) {
  // Each byte takes three columns, so the 7 bytes missing from a row of 16 are padded with 7 * 3 =
  // 21 spaces; the second row below lacks 15 and gets 45.
  EXPECT_EQ(hex_dump("Hello\r\n\x8d\x80"), "00000000  48 65 6c 6c 6f 0d 0a 8d 80" + std::string(21, ' ') +
                                            "  |Hello....|\n");
  EXPECT_EQ(hex_dump(std::string(17, 'a')),
            "00000000  61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61  |aaaaaaaaaaaaaaaa|\n"
            "00000010  61" + std::string(45, ' ') + "  |a|\n");
  EXPECT_EQ(hex_dump(""), "");
}

}  // namespace

// The one decoding of wait statuses, and the one PATH search.
TEST(WaitStatus, ExitCodesAndSignalsInOneConvention) {
  const auto exit3 = test_support::run_program("/bin/sh", {"-c", "exit 3"}, std::nullopt);
  EXPECT_EQ(exit3.exit_code, 3);
  // A raw wait status holds the exit code in its second byte and the ending signal in the low
  // bits, hence 3 << 8 here and the bare SIGKILL below.
  const process::Exit exited = process::decode_wait_status(3 << 8);
  EXPECT_TRUE(exited.exited_with(3));
  EXPECT_EQ(exited.shell_status(), 3);
  EXPECT_EQ(process::describe(exited), "exited with status 3");
  const process::Exit killed = process::decode_wait_status(SIGKILL);
  EXPECT_EQ(killed.kind, process::Exit::Kind::signalled);
  EXPECT_EQ(killed.shell_status(), 128 + SIGKILL);
  EXPECT_EQ(process::describe(killed).rfind("ended by signal 9", 0), 0u);
}

TEST(FindProgram, TakesTheFirstExecutableFileOnThePath) {
  // The missing folder and the empty entry are passed over, and /bin wins over /usr/bin by its
  // place in the list.
  EXPECT_EQ(process::find_program("sh", "/nonexistent::/bin:/usr/bin"), std::optional<std::string>("/bin/sh"));
  // A folder of that name or a file without the execute bit is passed over.
  EXPECT_EQ(process::find_program("tmp", "/"), std::nullopt);
  // /etc/passwd exists but is not executable, so the search goes on to the next folder.
  EXPECT_EQ(process::find_program("passwd", "/etc:/usr/bin"), std::optional<std::string>("/usr/bin/passwd"));
  EXPECT_EQ(process::find_program("no-such-program-here", "/bin:/usr/bin"), std::nullopt);
}
