// Every console and text-screen program under a pseudo-terminal, ended by a
// signal while it waits at its closing wait: SIGTERM, SIGHUP and SIGQUIT end
// it by that signal; SIGINT does too, except where Ctrl-C is the text
// screen's Ctrl-Break (loop_dos_single ends with status 0 writing nothing
// more, loop_dos_clock writes "^C" and ends with 255). In every case the
// terminal's settings are exactly as they were before the program started.
#include <gtest/gtest.h>
#include <sys/resource.h>  // no core files from SIGQUIT

#include <csignal>
#include <ostream>  // PrintTo
#include <string>
#include <tuple>

#include "tests/support/process.h"
#include "tests/support/pty_session.h"

namespace {

using namespace std::chrono_literals;
using test_support::PtySession;

constexpr auto patience = 120s;

// What SIGINT does to a program at its closing wait.
enum class OnSigint {
  dies,           // ends by SIGINT, as from any other signal
  ends_silently,  // Ctrl-Break: status 0, nothing more written
  answers_ctrl_c  // Ctrl-Break: "^C", line end, status 255
};

struct WaitingProgram {
  const char* name;
  // The last line written before the closing wait (how it ends), its row on
  // a fresh terminal, and whether the wait begins at the start of the row
  // after it (else right after it).
  const char* last_line;
  int last_row;
  bool on_the_next_row;
  OnSigint on_sigint;
};

void PrintTo(const WaitingProgram& program, std::ostream* out) { *out << program.name; }

struct Signal {
  const char* name;
  int number;
};

void PrintTo(const Signal& s, std::ostream* out) { *out << s.name; }

const WaitingProgram programs[] = {
    {"loop_console_plain", "K= 90000000", 3, true, OnSigint::dies},
    {"loop_console_counted", "C= 15000001", 4, true, OnSigint::dies},
    {"loop_console_whole_pass", "C= 15000001", 4, true, OnSigint::dies},
    {"fib_console_stream", "", 1, true, OnSigint::dies},  // the elapsed milliseconds, whatever they are
    {"fib_console_print", " ms", 1, true, OnSigint::dies},
    {"MOLDRAK", "?", 2, false, OnSigint::dies},
    {"loop_dos_single", "?", 2, false, OnSigint::ends_silently},
    {"loop_dos_clock", "Press Enter", 8, false, OnSigint::answers_ctrl_c},
};

const Signal signals[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGQUIT", SIGQUIT}};

// Whether the program has written everything before its closing wait: the
// cursor stands where the wait begins, after the line that comes last.
bool reached_wait(const PtySession& session, const WaitingProgram& program) {
  const auto& screen = session.screen();
  const std::string last = screen.line(program.last_row);
  if (last.empty() || !last.ends_with(program.last_line)) return false;
  if (program.on_the_next_row) return screen.cursor_row() == program.last_row + 1 && screen.cursor_col() == 0;
  return screen.cursor_row() == program.last_row && screen.cursor_col() >= static_cast<int>(last.size());
}

bool wait_until_waiting(PtySession& session, const WaitingProgram& program) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!reached_wait(session, program)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    session.pump(20ms);
  }
  // Let it settle in the wait itself; the outcome is the same either way.
  session.pump(100ms);
  return true;
}

class SignalAtTheClosingWait : public ::testing::TestWithParam<std::tuple<WaitingProgram, Signal>> {
 protected:
  // SIGQUIT's default action writes a core file; none is wanted here.
  static void SetUpTestSuite() {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
  }
};

TEST_P(SignalAtTheClosingWait, EndsAsItShouldAndLeavesTheTerminalAsItFoundIt) {
  const auto& [program, sig] = GetParam();
  PtySession session(test_support::program_path(program.name));
  ASSERT_TRUE(wait_until_waiting(session, program)) << session.screen().text();
  const std::size_t written_before = session.output().size();

  session.signal(sig.number);
  const auto status = session.wait_exit(patience);
  const std::string written_after = session.output().substr(written_before);

  if (sig.number != SIGINT || program.on_sigint == OnSigint::dies) {
    EXPECT_EQ(status, 128 + sig.number);
    EXPECT_EQ(written_after, "");
  } else if (program.on_sigint == OnSigint::ends_silently) {
    EXPECT_EQ(status, 0);
    EXPECT_EQ(written_after, "");
  } else {
    EXPECT_EQ(status, 255);
    EXPECT_EQ(session.screen().lines().back(), "Press Enter^C");
    EXPECT_EQ(session.screen().cursor_col(), 0);
  }
  EXPECT_EQ(test_support::termios_diff(session.termios_at_start(), session.slave_termios()), "");
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, SignalAtTheClosingWait,
                         ::testing::Combine(::testing::ValuesIn(programs), ::testing::ValuesIn(signals)),
                         [](const auto& row) {
                           return std::string(std::get<0>(row.param).name) + "_" +
                                  std::get<1>(row.param).name;
                         });

}  // namespace
