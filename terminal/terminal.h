// Terminal modes. While a program reads keys the terminal is in
// non-canonical mode without echo; the settings found before are always put
// back: when the mode ends, at normal exit, and on SIGINT, SIGTERM, SIGHUP and
// SIGQUIT (restore, then die of the same signal, so the shell sees the usual
// status). Ctrl-Z restores the terminal before the program stops and takes the
// raw mode up again on SIGCONT.
//
// Only one terminal is in raw mode at a time (a program has one keyboard), so
// the saved settings live in one process-wide slot that the signal handlers
// can reach.
#pragma once

namespace terminal {

struct RawModeOptions {
  // Keep ISIG, so that Ctrl-C, Ctrl-\ and Ctrl-Z still raise their signals.
  // Off, they arrive as the bytes 0x03, 0x1C and 0x1A.
  bool keys_raise_signals = true;
};

class RawMode {
 public:
  // Switches fd to raw mode if it is a terminal; does nothing otherwise.
  explicit RawMode(int fd, RawModeOptions options = {});
  ~RawMode();
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

  // Whether the terminal is in raw mode now.
  bool active() const;
  // Puts the settings found back; safe to call twice.
  void restore();
  // Changes whether keys raise signals while the mode lasts.
  void set_keys_raise_signals(bool on);

 private:
  int fd_;
  bool active_ = false;
};

// Installs the restore-and-die handlers for SIGINT, SIGTERM, SIGHUP and
// SIGQUIT, and the restore-and-stop handler for SIGTSTP. RawMode calls it; a
// program that handles SIGINT itself installs its own handler afterwards.
void install_terminal_restore_handlers();

// Installs `handler` for `sig`, blocking no other signal while it runs, and
// without SA_RESTART: the signal wakes a waiting poll() or read(), so the
// program sees at once what the handler noted.
void install_signal_handler(int sig, void (*handler)(int));

// Puts back whatever terminal settings a RawMode saved, from any context
// (async-signal-safe). Does nothing when no RawMode is active.
void restore_terminal_now();

}  // namespace terminal
