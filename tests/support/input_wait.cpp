#include "tests/support/input_wait.h"

#include <dirent.h>       // the list of processes
#include <sys/syscall.h>  // SYS_read and the other waits' numbers

#include <cerrno>     // errno of a file that is gone
#include <cstdlib>    // std::strtol
#include <cstring>    // std::strerror
#include <fstream>    // the files under /proc
#include <sstream>    // their fields
#include <stdexcept>  // std::runtime_error
#include <string>

namespace test_support {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string proc_file(pid_t pid, const char* name) { return "/proc/" + std::to_string(pid) + "/" + name; }

// The state letter and the parent from /proc/<pid>/stat; nullopt when the
// process is gone. The name in parentheses may hold blanks and ')'.
struct StatFields {
  char state = '?';
  pid_t parent = 0;
};
std::optional<StatFields> stat_of(pid_t pid) {
  std::ifstream in(proc_file(pid, "stat"));
  std::string text;
  if (!std::getline(in, text)) return std::nullopt;
  const std::size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream rest(text.substr(name_end + 1));
  StatFields fields;
  rest >> fields.state >> fields.parent;
  if (!rest) return std::nullopt;
  return fields;
}

// The number after "name" in a file of "name value" lines.
std::optional<std::uint64_t> field_of(const std::string& path, const std::string& name) {
  std::ifstream in(path);
  for (std::string key; in >> key;) {
    std::uint64_t value = 0;
    if (key == name) {
      if (in >> value) return value;
      return std::nullopt;
    }
    std::string skip;
    std::getline(in, skip);
  }
  return std::nullopt;
}

bool is_input_wait(long number) {
  switch (number) {
    case SYS_read:
#ifdef SYS_poll
    case SYS_poll:
#endif
#ifdef SYS_select
    case SYS_select:
#endif
    case SYS_ppoll:
    case SYS_pselect6:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void cannot_tell(pid_t pid, const char* what) {
  throw std::runtime_error("cannot read " + proc_file(pid, what) + ": " + std::strerror(errno));
}

}  // namespace

std::optional<ProcessLook> look_at(pid_t pid) {
  const auto stat = stat_of(pid);
  if (!stat || stat->state == 'Z' || stat->state == 'X') return std::nullopt;
  ProcessLook look;
  // First what the reads have returned, then the call it is in: a read seen
  // asleep after a count has begun after the reads that the count holds.
  const auto bytes = field_of(proc_file(pid, "io"), "rchar:");
  const auto sleeps = field_of(proc_file(pid, "status"), "voluntary_ctxt_switches:");
  std::ifstream syscall_file(proc_file(pid, "syscall"));
  std::string call;
  if (!(syscall_file >> call)) {
    if (!stat_of(pid)) return std::nullopt;
    cannot_tell(pid, "syscall");
  }
  if (!bytes || !sleeps) {
    if (!stat_of(pid)) return std::nullopt;
    cannot_tell(pid, !bytes ? "io" : "status");
  }
  look.bytes_read = *bytes;
  look.sleeps = *sleeps;
  // "running", or the number and the arguments of the call it sleeps in
  // ("-1" when it sleeps outside any call).
  if (call != "running") {
    const long number = std::stol(call);
    std::string first_argument;
    syscall_file >> first_argument;
    look.waits_for_input = is_input_wait(number);
    if (number == SYS_read && !first_argument.empty()) look.read_fd = std::stol(first_argument, nullptr, 16);
  }
  return look;
}

std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> children;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return children;
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long candidate = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0') continue;
    const auto stat = stat_of(static_cast<pid_t>(candidate));
    if (stat && stat->parent == pid) children.push_back(static_cast<pid_t>(candidate));
  }
  closedir(proc);
  return children;
}

bool wait_for_input_waits(PtySession& session, pid_t pid, int count, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  std::optional<std::uint64_t> last_sleep;
  int seen = 0;
  for (;;) {
    const auto look = look_at(pid);
    if (!look) return false;
    // The count of sleeps tells one sleep from the next.
    if (look->waits_for_input && look->sleeps != last_sleep) {
      last_sleep = look->sleeps;
      if (++seen >= count) return true;
    }
    if (Clock::now() >= deadline) return false;
    session.pump(2ms);
  }
}

bool wait_for_read_and_wait(PtySession& session, pid_t pid, std::uint64_t bytes, int fd,
                            std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const auto look = look_at(pid);
    if (!look) return false;
    if (look->bytes_read >= bytes && look->waits_for_input && look->read_fd == fd) return true;
    if (Clock::now() >= deadline) return false;
    session.pump(2ms);
  }
}

}  // namespace test_support
