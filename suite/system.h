// Everything the runner asks of the operating system, behind one small
// interface: starting a program with its input at its end and its output
// captured, or under a pseudo-terminal of its own; and reading what the
// system tells about itself (/proc, /sys, the clock, the runner's own place).
// Nothing else in the suite makes a system call, so the logic can be tested
// with plain data.
#pragma once

#include <chrono>       // time limits
#include <optional>     // files that may be missing
#include <string>       // captured bytes, paths
#include <string_view>  // bytes from a terminal
#include <vector>       // governor readings

namespace suite {

// What the kernel counted for one finished process.
struct ProcessUsage {
  double wall_seconds = 0;
  double user_seconds = 0;
  double system_seconds = 0;
  long peak_rss_kib = 0;  // the largest resident set, in KiB
};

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
  // The kernel's account of the run, taken from outside the program: the
  // wall time from just before the start to the reaping of its exit on the
  // monotonic clock, and from wait4's resource usage the user and system
  // CPU time of the process and the children it waited for, and its peak
  // resident memory. All zero when it did not start.
  ProcessUsage usage{};
};

// Runs `path` with no arguments in a session of its own (so with no
// controlling terminal), standard input from /dev/null and standard output and
// error captured; kills its process group after `limit`.
ProcessResult run_piped(const std::string& path, std::chrono::milliseconds limit);

// What watches a program started by run_piped_watched while it runs, as its
// user at a screen would: called about every 20 ms until the program ends.
class RunningPeer {
 public:
  virtual ~RunningPeer() = default;
  virtual void on_running() = 0;
};

// run_piped with `environment` ("DISPLAY=:5") added to the program's
// environment, in place of the runner's entries of the same names, and the
// peer called while the program runs.
ProcessResult run_piped_watched(const std::string& path, std::chrono::milliseconds limit,
                                const std::vector<std::string>& environment, RunningPeer& peer);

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
ProcessResult run_in_terminal(const std::string& path, std::chrono::milliseconds limit,
                              TerminalPeer& peer, int rows, int cols);

// Both runs give the program LC_ALL=C, so programs that adapt their output to
// a UTF-8 locale write their plain bytes.

// Whether `path` names a file the runner may execute.
bool is_executable_file(const std::string& path);

// The folder that holds the running executable, or "." when unknown.
std::string own_folder();

// The contents of a text file, if it can be read.
std::optional<std::string> read_text_file(const std::string& path);

// The contents of every cpu*/cpufreq/scaling_governor file, one per CPU that
// shows one.
std::vector<std::string> cpu_governors();

// The number of online CPUs.
unsigned online_cpu_count();

// The local date and time as "2024-05-01 10:15:42 +0200".
std::string local_date_time();

// Whether the descriptor is a terminal (the progress line redraws itself there).
bool is_terminal(int fd);

// The width of the terminal on `fd` (TIOCGWINSZ), else the COLUMNS variable,
// else 0 when neither is known.
int terminal_columns(int fd);

// The 1-, 5- and 15-minute load averages (/proc/loadavg), if it can be read.
struct LoadAverage {
  double one = 0, five = 0, fifteen = 0;
};
std::optional<LoadAverage> load_average();

// The kernel's name, release and machine ("Linux 6.1.0-18-amd64 x86_64").
std::string kernel_text();

// The caches of the first CPU, one per cache index, as /sys shows them.
struct CacheInfo {
  int level = 0;
  std::string type;        // "Data", "Instruction", "Unified"
  long size_kib = 0;
  int shared_by = 1;       // CPUs sharing it
};
std::vector<CacheInfo> cpu_caches();

}  // namespace suite
