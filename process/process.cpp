#include "process/process.h"

#include <fcntl.h>         // open, fcntl, O_* flags
#include <poll.h>          // poll on the streams and the exit notice
#include <pty.h>           // forkpty
#include <sys/resource.h>  // struct rusage from wait4
#include <sys/syscall.h>   // SYS_pidfd_open
#include <sys/wait.h>      // wait4, waitpid and the status macros
#include <termios.h>       // struct winsize for forkpty
#include <unistd.h>        // fork, setsid, dup2, read, write

#include <algorithm>     // std::clamp, std::min
#include <array>         // read buffer, poll sets
#include <cerrno>        // errno
#include <csignal>       // kill, SIGKILL
#include <system_error>  // std::system_error

#include "process/ending_signals.h"  // children ended with the caller

namespace process {
namespace {

[[noreturn]] void throw_errno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

UniqueFd open_dev_null(int flags = O_RDONLY) {
  const int fd = open("/dev/null", flags | O_CLOEXEC);
  if (fd < 0) throw_errno("open /dev/null");
  return UniqueFd{fd};
}

// A file for a program's output, created or truncated; closed on exec, so
// that only the descriptor the child puts in place reaches the program.
UniqueFd open_output_file(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "open " + path);
  return UniqueFd{fd};
}

// In the child: makes descriptor `from` the standard stream `to`, open
// across exec (dup2 leaves a descriptor that already is `to` as it is).
void place_in_child(int from, int to) {
  if (from == to) {
    fcntl(to, F_SETFD, 0);
  } else {
    dup2(from, to);
  }
}

double seconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

double timeval_seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// A descriptor that becomes readable when the process ends (Linux 5.3 on),
// so its exit is seen at once rather than at the next poll; -1 when the
// kernel has none.
UniqueFd exit_notice(pid_t pid) {
#ifdef SYS_pidfd_open
  return UniqueFd{static_cast<int>(syscall(SYS_pidfd_open, pid, 0))};
#else
  static_cast<void>(pid);
  return UniqueFd{};
#endif
}

// Waits until `pid` has ended or `deadline` has come, woken at once by
// `notice` when that is open: the wait status and `usage` of the reaped
// process, or std::nullopt at the deadline.
std::optional<int> reap_until(pid_t pid, const UniqueFd& notice, Clock::time_point deadline, rusage& usage) {
  for (;;) {
    int status = 0;
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) {
      untrack(pid);
      return status;
    }
    if (done < 0 && errno != EINTR) throw_errno("wait4");
    const int left_ms = poll_ms_until(deadline);
    if (left_ms == 0) return std::nullopt;
    if (notice.is_open()) {
      pollfd ended{notice.get(), POLLIN, 0};
      poll(&ended, 1, left_ms);
    } else {
      poll(nullptr, 0, 1);
    }
  }
}

// Appends what `fd` has to `sink`, up to `most` bytes in all (the rest is
// read and counted in `dropped`); closes it at end of file or on error.
void read_available(UniqueFd& fd, std::string& sink, std::size_t most, std::size_t& dropped) {
  std::array<char, 65536> buffer;
  const ssize_t n = read(fd.get(), buffer.data(), buffer.size());
  if (n > 0) {
    const auto got = static_cast<std::size_t>(n);
    const std::size_t kept = std::min(got, most - std::min(most, sink.size()));
    sink.append(buffer.data(), kept);
    dropped += got - kept;
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    fd.reset();
  }
}

// Writes the next piece of `input` from `offset`; closes the pipe when all is
// written (unless it is kept open) or the reader has gone (EPIPE, since
// SIGPIPE is ignored).
void write_available(UniqueFd& fd, const std::string& input, std::size_t& offset, bool keep_open) {
  const std::size_t piece = std::min<std::size_t>(input.size() - offset, 65536);
  const ssize_t n = write(fd.get(), input.data() + offset, piece);
  if (n > 0) offset += static_cast<std::size_t>(n);
  if ((offset == input.size() && !keep_open) || (n < 0 && errno != EINTR && errno != EAGAIN)) fd.reset();
}

// The streams of one running child as seen from the caller.
struct ChildStreams {
  UniqueFd in, out, err;
  std::string input;
  std::size_t written = 0;
  bool keep_in_open = false;  // all written, stdin stays open until the end
};

enum class Exchanged { all_read, exited, deadline };

// Reads stdout and stderr and feeds stdin until both outputs end, or the
// program `pid` exits (when pid > 0; `notice` is its exit notice when open),
// or the deadline passes. Past the deadline, what is ready is still read
// once, so that output already in the pipes is never lost.
Exchanged exchange(ChildStreams& s, PipedRun& run, Clock::time_point deadline,
                   const std::function<void(pid_t)>& while_running, pid_t pid, const UniqueFd& notice,
                   std::size_t most) {
  while (s.out.is_open() || s.err.is_open()) {
    const int wait_ms = poll_ms_until(deadline);
    // Input kept open after all of it is written is not watched any more.
    const int feeding = s.written < s.input.size() ? s.in.get() : -1;
    const int watching = pid > 0 ? notice.get() : -1;
    std::array<pollfd, 4> fds{
        {{s.out.get(), POLLIN, 0}, {s.err.get(), POLLIN, 0}, {feeding, POLLOUT, 0}, {watching, POLLIN, 0}}};
    const bool glance = while_running || (pid > 0 && !notice.is_open());
    const int ready = poll(fds.data(), fds.size(), glance ? std::min(wait_ms, 20) : wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw_errno("poll");
    }
    if (while_running) while_running(pid);
    if (fds[0].revents != 0) read_available(s.out, run.out, most, run.dropped);
    if (fds[1].revents != 0) read_available(s.err, run.err, most, run.dropped);
    if ((fds[2].revents & (POLLERR | POLLHUP)) != 0) {
      s.in.reset();
    } else if ((fds[2].revents & POLLOUT) != 0) {
      write_available(s.in, s.input, s.written, s.keep_in_open);
    }
    if (pid > 0 && (fds[3].revents != 0 || (!notice.is_open() && has_ended(pid)))) return Exchanged::exited;
    if (wait_ms == 0) return Exchanged::deadline;
  }
  return Exchanged::all_read;
}

}  // namespace

bool has_ended(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

int poll_ms_until(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1'000'000));
}

void kill_group(pid_t pid) {
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);  // in case it left its group
}

void kill_and_reap(pid_t pid) {
  kill_group(pid);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  untrack(pid);
}

void terminate_and_reap(pid_t pid) {
  kill(pid, SIGTERM);
  kill(pid, SIGCONT);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  untrack(pid);
}

std::optional<int> reap_if_ended(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) != pid) return std::nullopt;
  untrack(pid);
  return status;
}

std::optional<int> wait_until_ended(pid_t pid, Clock::time_point deadline) {
  rusage usage{};
  return reap_until(pid, exit_notice(pid), deadline, usage);
}

Ending wait_for_end(pid_t pid, Clock::time_point started, Clock::time_point deadline) {
  Ending ending;
  const UniqueFd notice = exit_notice(pid);
  rusage usage{};
  std::optional<int> status = reap_until(pid, notice, deadline, usage);
  if (!status) {
    ending.timed_out = true;
    kill_group(pid);
    status = reap_until(pid, notice, Clock::time_point::max(), usage);
  }
  ending.usage.wall_ms = seconds_between(started, Clock::now()) * 1000;
  ending.usage.user_ms = timeval_seconds(usage.ru_utime) * 1000;
  ending.usage.system_ms = timeval_seconds(usage.ru_stime) * 1000;
  ending.usage.peak_rss_kib = usage.ru_maxrss;
  ending.wait_status = *status;
  return ending;
}

PipedRun run_piped(const ExecImage& image, const PipedOptions& options) {
  // Writing the input must not kill the caller when the program has gone.
  if (options.input) ignore_sigpipe();
  Pipe in = options.input ? make_pipe() : Pipe{open_dev_null(), UniqueFd{}};
  Pipe out = make_pipe();
  Pipe err = make_pipe();

  const Clock::time_point started = Clock::now();
  const Clock::time_point deadline = started + options.limit;
  pid_t pid = -1;
  {
    const HeldSignals held;
    pid = fork();
    if (pid < 0) throw_errno("fork");
    if (pid == 0) {
      if (options.own_session) setsid();
      dup2(in.read_end.get(), STDIN_FILENO);
      dup2(out.write_end.get(), STDOUT_FILENO);
      dup2(err.write_end.get(), STDERR_FILENO);
      image.exec_in_child();
    }
    track(pid, SIGKILL);
  }
  ChildStreams streams{std::move(in.write_end),
                       std::move(out.read_end),
                       std::move(err.read_end),
                       options.input.value_or(std::string{}),
                       0,
                       options.keep_input_open};
  in.read_end.reset();
  out.write_end.reset();
  err.write_end.reset();
  if (streams.in.is_open()) {
    fcntl(streams.in.get(), F_SETFL, O_NONBLOCK);
    if (streams.input.empty() && !streams.keep_in_open) streams.in.reset();
  }

  PipedRun run;
  // The program's end is its own exit: output still held open by a child
  // it left behind does not keep the run going.
  const UniqueFd notice = exit_notice(pid);
  const Exchanged first =
      exchange(streams, run, deadline, options.while_running, pid, notice, options.most_output);
  run.ending = wait_for_end(pid, started, first == Exchanged::deadline ? Clock::now() : deadline);
  // Whatever it left running in its group ends with it (the group's number
  // stays reserved while any member lives, so this reaches nobody else).
  if (options.own_session) kill(-pid, SIGKILL);
  // Whatever the group wrote before it died is still worth seeing.
  exchange(streams, run, Clock::now() + options.read_after_kill, {}, -1, notice, options.most_output);
  return run;
}

DetachedChild start_detached(const ExecImage& image, const DetachedOptions& options) {
  const UniqueFd dev_null = open_dev_null(O_RDWR);
  UniqueFd out_file, err_file;
  const auto target = [&dev_null](const OutputTo& output, UniqueFd& file) {
    if (output.path) {
      file = open_output_file(*output.path);
      return file.get();
    }
    return output.fd >= 0 ? output.fd : dev_null.get();
  };
  const int out = target(options.out, out_file);
  const int err = target(options.err, err_file);

  DetachedChild child;
  child.started = Clock::now();
  const HeldSignals held;
  child.pid = fork();
  if (child.pid < 0) throw_errno("fork");
  if (child.pid == 0) {
    if (options.own_session) setsid();
    place_in_child(dev_null.get(), STDIN_FILENO);
    place_in_child(out, STDOUT_FILENO);
    place_in_child(err, STDERR_FILENO);
    image.exec_in_child();
  }
  track(child.pid, options.end_with);
  return child;
}

void TerminalChild::release() {
  while (write(go.get(), "g", 1) < 0 && errno == EINTR) {
  }
  go.reset();
}

TerminalChild start_in_terminal(const ExecImage& image, const TerminalOptions& options) {
  const char* stdout_path = options.stdout_path ? options.stdout_path->c_str() : nullptr;
  Pipe go = make_pipe();
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.cols);

  TerminalChild child;
  child.started = Clock::now();
  int master = -1;
  const HeldSignals held;
  child.pid = forkpty(&master, nullptr, nullptr, &size);
  if (child.pid < 0) throw_errno("forkpty");
  if (child.pid == 0) {
    // Wait until the caller has looked at the terminal, redirect what the
    // options ask for, exec.
    go.write_end.reset();
    char byte;
    while (read(go.read_end.get(), &byte, 1) < 0 && errno == EINTR) {
    }
    if (options.stdin_from_dev_null) {
      const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (fd >= 0) dup2(fd, STDIN_FILENO);
    }
    if (stdout_path != nullptr) {
      const int fd = open(stdout_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0) {
        static const char message[] = "cannot open the file for standard output\n";
        write_all_in_child(STDERR_FILENO, message, sizeof message - 1);
        _exit(127);
      }
      dup2(fd, STDOUT_FILENO);
    }
    image.exec_in_child();
  }
  track(child.pid, SIGKILL);
  child.master.reset(master);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  go.read_end.reset();
  child.go = std::move(go.write_end);
  return child;
}

}  // namespace process
