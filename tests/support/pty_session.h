// Running a program under a pseudo-terminal of its own, as a user at a
// terminal meets it: keys are typed, the screen is read, the terminal
// settings can be checked before, during and after the run.
#pragma once

#include <sys/types.h>  // pid_t
#include <termios.h>    // struct termios

#include <chrono>       // timeouts
#include <optional>     // exit status not yet known
#include <string>       // output bytes
#include <string_view>  // typed bytes, needles
#include <vector>       // arguments, environment

#include "tests/support/screen.h"
#include "tests/support/unique_fd.h"

namespace test_support {

struct PtyOptions {
  int rows = 25, cols = 80;
  // Standard output goes to this file (created or truncated) instead of the
  // terminal; the terminal stays the controlling terminal and stderr.
  std::optional<std::string> stdout_path{};
  // Standard input is /dev/null instead of the terminal.
  bool stdin_from_dev_null = false;
  // LC_ALL of the child; std::nullopt removes LC_ALL from its environment.
  std::optional<std::string> lc_all = std::string{"C.UTF-8"};
  // Applied last, as in RunOptions::env ("NAME=value", or "NAME" to remove).
  std::vector<std::string> env{};
  // Write back ESC [ row ; col R with the screen's cursor position whenever
  // the program asks with ESC [ 6 n, as a real terminal does.
  bool answer_cursor_query = true;
};

class PtySession {
 public:
  // Starts `path` (searched in PATH when it has no '/') with `args`. Throws
  // std::system_error when no terminal or process can be made; a program
  // that cannot be executed ends with status 127.
  explicit PtySession(const std::string& path, const std::vector<std::string>& args = {},
                      PtyOptions options = {});
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;
  // Kills a child that still runs (its whole process group) and reaps it.
  ~PtySession();

  // Writes `bytes` to the terminal as typed keys.
  void type(std::string_view bytes);
  // Reads output until `needle` occurs anywhere in all raw output so far.
  bool wait_for(std::string_view needle, std::chrono::milliseconds timeout);
  // Reads output until the screen's text() contains `utf8_text`.
  bool wait_for_screen(std::string_view utf8_text, std::chrono::milliseconds timeout);
  // Reads whatever comes for `duration`.
  void pump(std::chrono::milliseconds duration);
  // Waits for the child to end, reading its output meanwhile: the exit
  // status, or 128 + the signal that killed it; nullopt at the timeout.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout);

  void signal(int sig);
  pid_t pid() const { return pid_; }
  // Sets the terminal size (TIOCSWINSZ, which sends SIGWINCH) and resizes the
  // screen model with it.
  void resize(int rows, int cols);

  const std::string& output() const { return output_; }
  const TerminalModel& screen() const { return screen_; }

  // The terminal settings now (readable also after the child has ended), and
  // as they were before the program started.
  termios slave_termios() const;
  const termios& termios_at_start() const { return termios_at_start_; }

 private:
  using Clock = std::chrono::steady_clock;

  // Reads one chunk of output if some comes before `deadline`; false if none.
  bool read_until(Clock::time_point deadline);
  // Reads until nothing more comes for a short while.
  void drain();
  void answer_cursor_query(int row, int col);
  bool reap_if_ended();

  UniqueFd master_, slave_;
  pid_t pid_ = -1;
  std::optional<int> exit_status_;
  termios termios_at_start_{};
  std::string output_;
  TerminalModel screen_;
  std::string unsent_answers_;  // cursor reports not yet written back
};

// Whether two terminal settings agree in every flag, control character and
// speed.
bool same_termios(const termios& a, const termios& b);
// The fields in which `before` and `after` differ, one line each with the
// flags set and cleared by name; "" when they agree.
std::string termios_diff(const termios& before, const termios& after);

}  // namespace test_support
