#include "process/ending_signals.h"

#include <signal.h>    // sigaction, sigprocmask, kill
#include <sys/wait.h>  // waitpid
#include <time.h>      // nanosleep
#include <unistd.h>    // write, getpid

#include <algorithm>  // std::min
#include <array>      // the slots
#include <atomic>     // lock-free slots, safe to read in a handler
#include <cstring>    // std::memcpy

namespace process {

namespace {

struct Slot {
  std::atomic<pid_t> pid{0};
  std::atomic<int> signal{0};
};
std::array<Slot, 32> tracked;

std::atomic<int> ending_fd{-1};
char ending_bytes[64];
std::atomic<std::size_t> ending_size{0};
std::atomic<pid_t> handler_owner{0};

constexpr std::array<int, 3> ending_signals{SIGTERM, SIGHUP, SIGINT};

sigset_t ending_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : ending_signals) sigaddset(&set, s);
  return set;
}

void pause_10ms() {
  timespec t{0, 10'000'000};
  nanosleep(&t, nullptr);
}

// Only async-signal-safe calls from here on.
void end_everything(int signal) {
  if (getpid() != handler_owner.load()) {
    // A child between fork and exec: it ends alone.
    _exit(128 + signal);
  }
  for (Slot& slot : tracked) {
    const pid_t pid = slot.pid.load();
    if (pid <= 0) continue;
    const int with = slot.signal.load();
    kill(-pid, with);
    kill(pid, with);
    if (with != SIGKILL) {
      // A server given the chance to tidy up gets a second to use it.
      for (int i = 0; i < 100 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) pause_10ms();
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
    }
    waitpid(pid, nullptr, WNOHANG);
  }
  const int fd = ending_fd.load();
  if (fd >= 0) {
    const ssize_t ignored = write(fd, ending_bytes, ending_size.load());
    static_cast<void>(ignored);
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  const sigset_t set = ending_set();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}

}  // namespace

void end_children_on_signals() {
  handler_owner = getpid();
  struct sigaction action {};
  action.sa_handler = end_everything;
  // The other ending signals wait while one is handled.
  action.sa_mask = ending_set();
  for (const int s : ending_signals) sigaction(s, &action, nullptr);
}

void on_ending_write(int fd, std::string_view bytes) {
  const HeldSignals held;
  const std::size_t size = std::min(bytes.size(), sizeof ending_bytes - 1);
  std::memcpy(ending_bytes, bytes.data(), size);
  ending_size = size;
  ending_fd = fd;
}

void track(pid_t pid, int signal) {
  for (Slot& slot : tracked) {
    pid_t free = 0;
    if (slot.pid.compare_exchange_strong(free, pid)) {
      slot.signal = signal;
      return;
    }
  }
}

void untrack(pid_t pid) {
  for (Slot& slot : tracked) {
    pid_t mine = pid;
    if (slot.pid.compare_exchange_strong(mine, 0)) return;
  }
}

HeldSignals::HeldSignals() {
  static_assert(sizeof saved_ >= sizeof(sigset_t));
  const sigset_t set = ending_set();
  sigset_t old;
  sigprocmask(SIG_BLOCK, &set, &old);
  std::memcpy(saved_, &old, sizeof old);
}

HeldSignals::~HeldSignals() {
  sigset_t old;
  std::memcpy(&old, saved_, sizeof old);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace process
