// Starting a program and seeing it to its end: with its standard streams on
// pipes, as the session leader of a pseudo-terminal of its own, or on its own
// with its outputs in files. The suite
// and the tests both start programs here; nothing else forks. Everything the
// child needs (argv, environment, paths, descriptors) is made before fork.
#pragma once

#include <sys/types.h>  // pid_t

#include <chrono>      // time limits
#include <csignal>     // SIGKILL, how a tracked child is ended
#include <functional>  // the call while the program runs
#include <optional>    // "no input at all", a status not yet known
#include <string>      // captured bytes, paths
#include <vector>      // descriptors the child keeps

#include "process/exec_image.h"
#include "process/unique_fd.h"
#include "process/usage.h"  // what the kernel counted for a run

namespace process {

using Clock = std::chrono::steady_clock;

// How a program ended.
struct Ending {
  int wait_status = 0;     // as waitpid gives it
  bool timed_out = false;  // its process group was killed at the time limit
  Usage usage{};
};

struct PipedOptions {
  // Standard input is a pipe fed with this and then closed, or /dev/null when
  // std::nullopt.
  std::optional<std::string> input{};
  // Standard input stays open after `input` is written, until the program
  // has ended, so that the program never sees the end of its input.
  bool keep_input_open = false;
  // After this long the program's process group is killed.
  std::chrono::milliseconds limit{std::chrono::seconds{120}};
  // The run ends when the program exits; its process group is then killed,
  // and output still on its way (from the program or what it left behind)
  // is read for this long, what is already in the pipes in any case.
  std::chrono::milliseconds read_after_kill{std::chrono::seconds{2}};
  // Bytes kept of each output; the rest is read and counted as dropped.
  std::size_t most_output = static_cast<std::size_t>(-1);
  // A session of its own: no controlling terminal (so /dev/tty cannot be
  // opened), and a process group that one kill reaches whole.
  bool own_session = true;
  // Called about every 20 ms while the program runs, when set, with its
  // process id.
  std::function<void(pid_t)> while_running{};
};

struct PipedRun {
  std::string out, err;     // every byte written to stdout and stderr, up to most_output each
  std::size_t dropped = 0;  // bytes beyond that
  Ending ending;
};

// Runs the program with its outputs captured. The run ends when the program
// has exited, or at the limit. Throws
// std::system_error when no pipe or process can be made.
PipedRun run_piped(const ExecImage& image, const PipedOptions& options);

struct TerminalOptions {
  int rows = 25, cols = 80;
  // Standard output goes to this file (created or truncated) instead of the
  // terminal; the terminal stays the controlling terminal and stderr.
  std::optional<std::string> stdout_path{};
  // Standard input is /dev/null instead of the terminal.
  bool stdin_from_dev_null = false;
};

// A program started on a new pseudo-terminal, held before exec until
// release(), so that the caller can look at the terminal as it was first.
struct TerminalChild {
  pid_t pid = -1;
  UniqueFd master;              // the caller's end of the terminal, closed on exec
  UniqueFd go;                  // written by release()
  Clock::time_point started{};  // just before the fork
  void release();
};

// Throws std::system_error when no terminal or process can be made.
TerminalChild start_in_terminal(const ExecImage& image, const TerminalOptions& options);

// Where an output stream of a program started by start_detached goes: into
// the file `path` (created or truncated) when it is set, else onto the
// caller's descriptor `fd` (which stays the caller's) when that is not -1,
// else to /dev/null.
struct OutputTo {
  std::optional<std::string> path{};
  int fd = -1;
};

struct DetachedOptions {
  OutputTo out{}, err{};
  // A session of its own, as in PipedOptions.
  bool own_session = true;
  // What its process group gets when the caller is ended by a signal (see
  // ending_signals.h): SIGKILL, or SIGTERM for a server that tidies up.
  int end_with = SIGKILL;
};

// A program running on its own, with nothing of the caller's to serve.
struct DetachedChild {
  pid_t pid = -1;
  Clock::time_point started{};  // just before the fork
};

// Starts the program with standard input from /dev/null and its outputs
// where the options say, and returns at once; the caller sees it to its end
// (wait_until_ended, wait_for_end, kill_and_reap). Throws std::system_error
// when an output file cannot be opened or no process can be made.
DetachedChild start_detached(const ExecImage& image, const DetachedOptions& options);

// Asks `pid` to end with SIGTERM and reaps it; a stopped process is
// continued, so that it takes the signal.
void terminate_and_reap(pid_t pid);

// Whether `pid` has ended, leaving it to be reaped (so that wait4 still
// gives its figures).
bool has_ended(pid_t pid);

// The wait status of `pid` if it has ended (and is now reaped).
std::optional<int> reap_if_ended(pid_t pid);

// Waits until `pid` has ended (and reaps it) or `deadline` has come: its wait
// status, or std::nullopt while it still runs.
std::optional<int> wait_until_ended(pid_t pid, Clock::time_point deadline);

// Waits for `pid` until `deadline` and reaps it with wait4; kills its process
// group at the deadline. `started` is the moment just before the fork.
Ending wait_for_end(pid_t pid, Clock::time_point started, Clock::time_point deadline);

// Kills the process group of `pid`, and `pid` itself in case it left it.
void kill_group(pid_t pid);

// Kills the process group of `pid` and reaps `pid`.
void kill_and_reap(pid_t pid);

// Milliseconds left until `deadline` for poll, at least 0.
int poll_ms_until(Clock::time_point deadline);

}  // namespace process
