#include "suite/system.h"

#include <fcntl.h>     // open, O_* flags
#include <glob.h>      // glob over the cpufreq folders
#include <poll.h>      // poll on the captured streams
#include <pty.h>       // forkpty
#include <signal.h>    // kill, SIGKILL
#include <sys/ioctl.h>     // TIOCGWINSZ
#include <sys/resource.h>  // struct rusage from wait4
#include <sys/stat.h>      // stat: is it a regular file
#include <sys/syscall.h>   // SYS_pidfd_open
#include <sys/utsname.h>   // uname for the kernel
#include <sys/wait.h>      // wait4 and the status macros
#include <termios.h>   // struct winsize for forkpty
#include <time.h>      // clock_gettime, localtime_r, strftime
#include <unistd.h>    // fork, exec, pipes, access, readlink, sysconf

#include <algorithm>   // std::max, std::min
#include <array>       // the pair of pipes
#include <cstdlib>     // getenv for COLUMNS
#include <cerrno>      // errno after failed calls
#include <cstdio>      // sscanf of the CPU lists
#include <cstring>     // strerror
#include <fstream>     // reading /proc and /sys files
#include <sstream>     // slurping a file

extern char** environ;

namespace suite {

namespace {

using Clock = std::chrono::steady_clock;

// The environment of a started program: the runner's own with LC_ALL=C, and a
// TERM when there is none, since the program may be handed a terminal.
struct ChildEnvironment {
  std::vector<std::string> entries;
  std::vector<char*> pointers;

  explicit ChildEnvironment(const std::vector<std::string>& added = {}) {
    bool has_term = false;
    const auto replaced = [&](std::string_view entry) {
      for (const std::string& a : added) {
        if (entry.starts_with(a.substr(0, a.find('=') + 1))) return true;
      }
      return false;
    };
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
      const std::string_view entry(*e);
      if (entry.starts_with("LC_ALL=") || replaced(entry)) continue;
      if (entry.starts_with("TERM=")) has_term = true;
      entries.emplace_back(entry);
    }
    entries.insert(entries.end(), added.begin(), added.end());
    entries.emplace_back("LC_ALL=C");
    if (!has_term) entries.emplace_back("TERM=xterm");
    for (std::string& entry : entries) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
  }
};

// In the child: run the program or leave with status 127, as a shell does.
[[noreturn]] void exec_program(const std::string& path, ChildEnvironment& environment) {
  std::string argument0 = path;
  char* argv[] = {argument0.data(), nullptr};
  execve(path.c_str(), argv, environment.pointers.data());
  _exit(127);
}

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

double seconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

double timeval_seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// A descriptor that becomes readable when the process ends (Linux 5.3 on),
// so its exit is seen at once rather than at the next poll; -1 when the
// kernel has none.
int exit_notice(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  static_cast<void>(pid);
  return -1;
#endif
}

// Waits for the child until the deadline and reaps it with wait4, which
// gives the kernel's account of its run; kills its process group at the
// deadline. `started` is the moment just before the fork. Every way of
// starting a program ends here, so each run is measured the same way.
void collect_child(pid_t pid, Clock::time_point started, Clock::time_point deadline, ProcessResult& result) {
  const int notice = exit_notice(pid);
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) {
      const Clock::time_point ended = Clock::now();
      if (notice >= 0) close(notice);
      result.usage.wall_seconds = seconds_between(started, ended);
      result.usage.user_seconds = timeval_seconds(usage.ru_utime);
      result.usage.system_seconds = timeval_seconds(usage.ru_stime);
      result.usage.peak_rss_kib = usage.ru_maxrss;
      if (result.end == ProcessResult::End::timed_out) return;
      if (WIFEXITED(status)) {
        result.end = ProcessResult::End::exited;
        result.code = WEXITSTATUS(status);
      } else {
        result.end = ProcessResult::End::signalled;
        result.code = WTERMSIG(status);
      }
      return;
    }
    if (done < 0 && errno != EINTR) {
      if (notice >= 0) close(notice);
      result.end = ProcessResult::End::failed_to_start;
      result.start_error = std::string("wait4: ") + std::strerror(errno);
      return;
    }
    if (result.end != ProcessResult::End::timed_out && remaining_ms(deadline) == 0) {
      result.end = ProcessResult::End::timed_out;
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
    }
    if (notice >= 0) {
      pollfd ended{notice, POLLIN, 0};
      const int wait_ms = result.end == ProcessResult::End::timed_out ? 5 : std::max(1, remaining_ms(deadline));
      poll(&ended, 1, wait_ms);
    } else {
      poll(nullptr, 0, 1);
    }
  }
}

// Reads what is there on fd into text; false at end of stream or error.
bool read_available(int fd, std::string& text) {
  char buffer[4096];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    text.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

void kill_group(pid_t pid) {
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
}

}  // namespace

namespace {

ProcessResult piped(const std::string& path, std::chrono::milliseconds limit,
                    const std::vector<std::string>& added, RunningPeer* peer) {
  ProcessResult result;
  ChildEnvironment environment(added);
  std::array<int, 2> out{-1, -1};
  std::array<int, 2> err{-1, -1};
  if (pipe2(out.data(), O_CLOEXEC) != 0 || pipe2(err.data(), O_CLOEXEC) != 0) {
    result.start_error = std::string("pipe: ") + std::strerror(errno);
    return result;
  }
  const auto started = Clock::now();
  const auto deadline = started + limit;
  const pid_t pid = fork();
  if (pid < 0) {
    result.start_error = std::string("fork: ") + std::strerror(errno);
    for (const int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    return result;
  }
  if (pid == 0) {
    // A session of its own: no controlling terminal, as with its streams
    // redirected in a pipeline, and a group that one kill reaches whole.
    setsid();
    const int null_input = open("/dev/null", O_RDONLY);
    dup2(null_input, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    exec_program(path, environment);
  }
  close(out[1]);
  close(err[1]);
  std::array<pollfd, 2> streams{pollfd{out[0], POLLIN, 0}, pollfd{err[0], POLLIN, 0}};
  std::array<std::string*, 2> texts{&result.output, &result.errors};
  int open_streams = 2;
  while (open_streams > 0) {
    const int wait_ms = remaining_ms(deadline);
    if (wait_ms == 0) {
      result.end = ProcessResult::End::timed_out;
      kill_group(pid);
      break;
    }
    if (poll(streams.data(), streams.size(), peer != nullptr ? std::min(wait_ms, 20) : wait_ms) < 0 &&
        errno != EINTR) {
      break;
    }
    if (peer != nullptr) peer->on_running();
    for (std::size_t i = 0; i < streams.size(); ++i) {
      if (streams[i].fd >= 0 && streams[i].revents != 0 && !read_available(streams[i].fd, *texts[i])) {
        close(streams[i].fd);
        streams[i].fd = -1;
        --open_streams;
      }
    }
  }
  for (const pollfd& stream : streams) {
    if (stream.fd >= 0) close(stream.fd);
  }
  collect_child(pid, started, deadline, result);
  return result;
}

}  // namespace

ProcessResult run_piped(const std::string& path, std::chrono::milliseconds limit) {
  return piped(path, limit, {}, nullptr);
}

ProcessResult run_piped_watched(const std::string& path, std::chrono::milliseconds limit,
                                const std::vector<std::string>& environment, RunningPeer& peer) {
  return piped(path, limit, environment, &peer);
}

ProcessResult run_in_terminal(const std::string& path, std::chrono::milliseconds limit,
                              TerminalPeer& peer, int rows, int cols) {
  ProcessResult result;
  ChildEnvironment environment;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  const auto started = Clock::now();
  const auto deadline = started + limit;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) {
    result.start_error = std::string("forkpty: ") + std::strerror(errno);
    return result;
  }
  if (pid == 0) exec_program(path, environment);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  for (;;) {
    const int wait_ms = remaining_ms(deadline);
    if (wait_ms == 0) {
      result.end = ProcessResult::End::timed_out;
      kill_group(pid);
      break;
    }
    pollfd terminal{master, POLLIN, 0};
    if (poll(&terminal, 1, wait_ms) < 0 && errno != EINTR) break;
    if (terminal.revents == 0) continue;
    std::string chunk;
    // Linux reports EIO on the master once the last holder of the terminal
    // has gone: the program has ended.
    if (!read_available(master, chunk)) break;
    result.output += chunk;
    const std::string answer = peer.on_output(chunk);
    for (std::size_t sent = 0; sent < answer.size();) {
      const ssize_t n = write(master, answer.data() + sent, answer.size() - sent);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
  }
  close(master);
  collect_child(pid, started, deadline, result);
  return result;
}

bool is_executable_file(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string own_folder() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  const std::string path(buffer, static_cast<std::size_t>(n));
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::optional<std::string> read_text_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return text.str();
}

std::vector<std::string> cpu_governors() {
  std::vector<std::string> governors;
  glob_t found{};
  if (glob("/sys/devices/system/cpu/cpu[0-9]*/cpufreq/scaling_governor", 0, nullptr, &found) == 0) {
    for (std::size_t i = 0; i < found.gl_pathc; ++i) {
      if (auto text = read_text_file(found.gl_pathv[i])) governors.push_back(*text);
    }
  }
  globfree(&found);
  return governors;
}

unsigned online_cpu_count() {
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<unsigned>(count) : 1U;
}

std::string local_date_time() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  char text[64];
  strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
  return text;
}

bool is_terminal(int fd) { return isatty(fd) == 1; }

int terminal_columns(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    const int value = std::atoi(columns);
    if (value > 0) return value;
  }
  return 0;
}

std::optional<LoadAverage> load_average() {
  const auto text = read_text_file("/proc/loadavg");
  if (!text) return std::nullopt;
  LoadAverage load;
  std::istringstream fields(*text);
  if (!(fields >> load.one >> load.five >> load.fifteen)) return std::nullopt;
  return load;
}

std::string kernel_text() {
  utsname names{};
  if (uname(&names) != 0) return "unknown";
  return std::string(names.sysname) + " " + names.release + " " + names.machine;
}

std::vector<CacheInfo> cpu_caches() {
  std::vector<CacheInfo> caches;
  const std::string folder = "/sys/devices/system/cpu/cpu0/cache/index";
  for (int index = 0;; ++index) {
    const std::string base = folder + std::to_string(index) + "/";
    const auto level = read_text_file(base + "level");
    const auto type = read_text_file(base + "type");
    const auto size = read_text_file(base + "size");
    if (!level || !type || !size) break;
    CacheInfo cache;
    cache.level = std::atoi(level->c_str());
    cache.type = type->substr(0, type->find_first_of("\r\n"));
    cache.size_kib = std::atol(size->c_str());  // "48K"
    if (size->find('M') != std::string::npos) cache.size_kib *= 1024;
    // "0-7", "0,8" or "3": count the CPUs in the list.
    if (const auto shared = read_text_file(base + "shared_cpu_list")) {
      int count = 0;
      std::istringstream ranges(*shared);
      std::string range;
      while (std::getline(ranges, range, ',')) {
        int low = 0, high = 0;
        const char* text = range.c_str();
        if (std::sscanf(text, "%d-%d", &low, &high) == 2) count += high - low + 1;
        else if (std::sscanf(text, "%d", &low) == 1) ++count;
      }
      cache.shared_by = std::max(count, 1);
    }
    caches.push_back(cache);
  }
  return caches;
}

}  // namespace suite
