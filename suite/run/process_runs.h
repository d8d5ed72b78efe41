// Starting a program as the runner does, through process/: with its input at
// its end and its output captured, or under a pseudo-terminal of its own,
// held to a time limit and measured by the kernel.
#pragma once

#include <chrono>       // time limits
#include <optional>     // the CPU to run on
#include <string>       // captured bytes, paths
#include <string_view>  // bytes from a terminal
#include <vector>       // environment entries

#include "process/usage.h"  // the kernel's account of the run

namespace suite {

// How a started program ended.
struct ProcessResult {
  enum class End {
    exited,           // code holds the exit status
    signalled,        // code holds the signal number
    timed_out,        // killed by the runner at the time limit
    failed_to_start,  // start_error says why
  };
  End end = End::failed_to_start;
  int code = 0;
  std::string output;       // standard output (pipe) or everything shown (terminal)
  std::string errors;       // standard error (pipe only)
  std::string start_error;  // why it did not start
  // Bytes written beyond the most_kept_output of each stream, read and
  // thrown away: no report of the programs comes near that.
  std::size_t dropped = 0;
  // The kernel's account of the run, taken from outside the program: the
  // wall time from just before the start to the reaping of its exit on the
  // monotonic clock, and from wait4's resource usage the user and system
  // CPU time of the process and the children it waited for, and its peak
  // resident memory. All zero when it did not start.
  process::Usage usage{};
};

// The bytes of a program's output kept (of each stream when piped).
inline constexpr std::size_t most_kept_output = 1 << 20;

// Runs `path` with no arguments in a session of its own (so with no
// controlling terminal), standard input from /dev/null and standard output and
// error captured; kills its process group after `limit`.
// With a `cpu`, the program runs on that CPU alone (its affinity set before
// it starts); so for every run below.
ProcessResult run_piped(const std::string& path, std::chrono::milliseconds limit, std::optional<int> cpu);

// What watches a program started by run_piped_watched while it runs, as its
// user at a screen would: called about every 20 ms until the program ends,
// with its process id, which is also the id of its session.
class RunningPeer {
 public:
  virtual ~RunningPeer() = default;
  virtual void on_running(int pid) = 0;
};

// run_piped with `environment` ("DISPLAY=:5") added to the program's
// environment, in place of the runner's entries of the same names, and the
// peer called while the program runs.
ProcessResult run_piped_watched(const std::string& path, std::chrono::milliseconds limit,
                                const std::vector<std::string>& environment, RunningPeer& peer,
                                std::optional<int> cpu);

// What sits at the other end of a program's terminal: it is shown every byte
// the program writes and answers with bytes to type.
class TerminalPeer {
 public:
  virtual ~TerminalPeer() = default;
  virtual std::string on_output(std::string_view bytes) = 0;
};

// Runs `path` with no arguments as the session leader of a new
// pseudo-terminal of rows x cols, so /dev/tty is that terminal; the peer sees
// its output and types its answers. Kills it after `limit`.
ProcessResult run_in_terminal(const std::string& path, std::chrono::milliseconds limit, TerminalPeer& peer,
                              int rows, int cols, std::optional<int> cpu);

// Both runs give the program LC_ALL=C, so programs that adapt their output to
// a UTF-8 locale write their plain bytes.

// Whether `path` names a file the runner may execute.
bool is_executable_file(const std::string& path);

// The folder that holds the running executable, or "." when unknown.
std::string own_folder();

}  // namespace suite
