#include "suite/system.h"

#include <glob.h>           // glob over the cpufreq folders
#include <poll.h>           // poll on the terminal
#include <sys/ioctl.h>      // TIOCGWINSZ
#include <sys/stat.h>       // stat: is it a regular file
#include <sys/utsname.h>    // uname for the kernel
#include <sys/wait.h>       // the status macros
#include <time.h>           // clock_gettime, localtime_r, strftime
#include <unistd.h>         // read and write on the terminal, access, readlink, sysconf

#include <algorithm>     // std::any_of, std::max
#include <cerrno>        // errno after failed calls
#include <cstdio>        // sscanf of the CPU lists
#include <cstdlib>       // getenv for COLUMNS
#include <fstream>       // reading /proc and /sys files
#include <sstream>       // slurping a file
#include <system_error>  // what the process harness throws when it cannot start a program

#include "process/process.h"  // starting programs, with pipes or on a terminal

namespace suite {

namespace {

// The environment of a started program: the runner's own with `added` in
// place of entries of the same names, LC_ALL=C, and a TERM when there is
// none, since the program may be handed a terminal.
std::vector<std::string> child_environment(const std::vector<std::string>& added = {}) {
  std::vector<std::string> changes = added;
  changes.emplace_back("LC_ALL=C");
  std::vector<std::string> entries = process::environment_with(changes);
  const bool has_term =
      std::any_of(entries.begin(), entries.end(), [](const std::string& e) { return e.starts_with("TERM="); });
  if (!has_term) entries.emplace_back("TERM=xterm");
  return entries;
}

// How the run ended, and the kernel's account of it.
void record_ending(const process::Ending& ending, ProcessResult& result) {
  result.usage.wall_seconds = ending.usage.wall_seconds;
  result.usage.user_seconds = ending.usage.user_seconds;
  result.usage.system_seconds = ending.usage.system_seconds;
  result.usage.peak_rss_kib = ending.usage.peak_rss_kib;
  if (ending.timed_out) {
    result.end = ProcessResult::End::timed_out;
  } else if (WIFEXITED(ending.wait_status)) {
    result.end = ProcessResult::End::exited;
    result.code = WEXITSTATUS(ending.wait_status);
  } else {
    result.end = ProcessResult::End::signalled;
    result.code = WTERMSIG(ending.wait_status);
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

ProcessResult piped(const std::string& path, std::chrono::milliseconds limit,
                    const std::vector<std::string>& added, RunningPeer* peer) {
  ProcessResult result;
  // The program runs with no arguments; one that cannot be executed ends
  // with status 127 and nothing written, as from a shell.
  const process::ExecImage image(path, {}, child_environment(added), process::ExecFailure::quiet);
  process::PipedOptions options;
  options.limit = limit;
  options.read_after_kill = std::chrono::milliseconds{0};
  if (peer != nullptr) options.while_running = [peer] { peer->on_running(); };
  try {
    process::PipedRun run = process::run_piped(image, options);
    result.output = std::move(run.out);
    result.errors = std::move(run.err);
    record_ending(run.ending, result);
  } catch (const std::system_error& e) {
    result.start_error = e.what();
  }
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
  const process::ExecImage image(path, {}, child_environment(), process::ExecFailure::quiet);
  process::TerminalOptions options;
  options.rows = rows;
  options.cols = cols;
  try {
    process::TerminalChild child = process::start_in_terminal(image, options);
    child.release();
    const auto deadline = child.started + limit;
    const int master = child.master.get();
    for (;;) {
      const int wait_ms = process::poll_ms_until(deadline);
      if (wait_ms == 0) break;  // wait_for_end stops it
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
    // Reaped (or, past the deadline, killed) while the terminal is still
    // open: closing it first would hang the program up, and a program still
    // running at the deadline would then read as ended by SIGHUP instead of
    // as timed out.
    record_ending(process::wait_for_end(child.pid, child.started, deadline), result);
    child.master.reset();
  } catch (const std::system_error& e) {
    result.start_error = e.what();
  }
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
