#include "terminal/terminal.h"

#include <signal.h>   // sigaction, raise
#include <termios.h>  // tcgetattr, tcsetattr
#include <unistd.h>   // isatty

#include <cstdlib>           // std::atexit
#include <initializer_list>  // the list of signals

namespace terminal {

namespace {

// The one saved terminal. Plain globals of signal-safe types, because the
// signal handlers read them.
volatile sig_atomic_t saved_fd = -1;
termios saved_settings{};
termios raw_settings{};

void restore_at_exit() { restore_terminal_now(); }

// Takes the signal's default action now (dying or stopping), from inside its
// own handler: the default is put back and the signal unblocked first.
void raise_with_default_action(int sig) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(sig, &fallback, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(sig);
}

void die_of(int sig) {
  restore_terminal_now();
  raise_with_default_action(sig);
}

void stop_on_tstp(int) {
  const int fd = saved_fd;
  if (fd >= 0) tcsetattr(fd, TCSANOW, &saved_settings);
  raise_with_default_action(SIGTSTP);
  // Running again: take the raw mode up again and re-arm this handler.
  if (fd >= 0 && saved_fd == fd) tcsetattr(fd, TCSANOW, &raw_settings);
  install_terminal_restore_handlers();
}

}  // namespace

void install_signal_handler(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(sig, &action, nullptr);
}

void restore_terminal_now() {
  const int fd = saved_fd;
  if (fd >= 0) tcsetattr(fd, TCSANOW, &saved_settings);
}

void install_terminal_restore_handlers() {
  static bool exit_hook = false;
  if (!exit_hook) {
    std::atexit(restore_at_exit);
    exit_hook = true;
  }
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction current {};
    sigaction(sig, nullptr, &current);
    // A signal the shell told us to ignore (a background job) stays ignored,
    // and one the program handles itself keeps its handler, also when this
    // runs again after SIGCONT.
    const bool untouched = current.sa_handler == SIG_DFL && (current.sa_flags & SA_SIGINFO) == 0;
    if (untouched || current.sa_handler == die_of) install_signal_handler(sig, die_of);
  }
  install_signal_handler(SIGTSTP, stop_on_tstp);
}

RawMode::RawMode(int fd, RawModeOptions options) : fd_(fd) {
  if (saved_fd >= 0 || isatty(fd) == 0) return;
  termios found{};
  if (tcgetattr(fd, &found) != 0) return;
  saved_settings = found;
  termios raw = found;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  if (!options.keys_raise_signals) raw.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw_settings = raw;
  saved_fd = fd;
  install_terminal_restore_handlers();
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    saved_fd = -1;
    return;
  }
  active_ = true;
}

RawMode::~RawMode() { restore(); }

bool RawMode::active() const { return active_; }

void RawMode::restore() {
  if (!active_) return;
  tcsetattr(fd_, TCSANOW, &saved_settings);
  saved_fd = -1;
  active_ = false;
}

void RawMode::set_keys_raise_signals(bool on) {
  if (!active_) return;
  if (on) {
    raw_settings.c_lflag |= ISIG;
  } else {
    raw_settings.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  }
  tcsetattr(fd_, TCSANOW, &raw_settings);
}

}  // namespace terminal
