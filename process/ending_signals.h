// The caller's children ended with it: when the caller is asked to end
// (SIGTERM, SIGHUP, SIGINT), the process groups it has started and not yet
// reaped are ended first, so that no program or server outlives it, and the
// caller then ends by the same signal, as its parent expects.
#pragma once

#include <sys/types.h>  // pid_t

#include <string_view>  // the bytes that put the terminal back

namespace process {

// Installs the handlers of SIGTERM, SIGHUP and SIGINT in this process.
void end_children_on_signals();

// Bytes written to `fd` by the handler before the process ends (the
// progress line's erasure on a terminal); fd -1 writes nothing. At most 63
// bytes are kept.
void on_ending_write(int fd, std::string_view bytes);

// Registers the process group of `pid` to be ended by `signal` (SIGKILL, or
// SIGTERM for a server that tidies up after itself) when the caller is
// ended; untrack() when it has been reaped. Tracks up to 32 at a time.
void track(pid_t pid, int signal);
void untrack(pid_t pid);

// Holds the ending signals back for its lifetime, so that a child forked
// meanwhile is tracked before a handler can run; the child lets them
// through again when it execs (ExecImage::exec_in_child).
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  unsigned long long saved_[16];  // a sigset_t, kept opaque
};

}  // namespace process
