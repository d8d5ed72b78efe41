// Whether a program at a terminal waits for input, seen from outside through
// /proc: the system call it sleeps in, the bytes its reads have taken and how
// often it has gone to sleep. A test that checks that a program did NOT end
// waits for these signs that it could have, instead of for a fixed time.
#pragma once

#include <sys/types.h>  // pid_t

#include <chrono>    // waiting limits
#include <cstdint>   // counters
#include <optional>  // a process that is gone
#include <vector>    // child processes

#include "tests/support/pty_session.h"

namespace test_support {

// One look at a process.
struct ProcessLook {
  // Asleep in a system call that waits for input: read, poll, ppoll, select
  // or pselect6; read's descriptor is kept, -1 for the others.
  bool waits_for_input = false;
  long read_fd = -1;
  std::uint64_t bytes_read = 0;  // what all its reads have returned so far
  std::uint64_t sleeps = 0;      // how often it has gone to sleep of itself
};

// The look, or nullopt when the process has ended (also when it is a zombie
// not yet reaped). Throws std::runtime_error when /proc does not tell.
std::optional<ProcessLook> look_at(pid_t pid);

// The processes whose parent is `pid`.
std::vector<pid_t> children_of(pid_t pid);

// Reads the session's output until `pid` has been seen asleep waiting for
// input in `count` separate sleeps, i.e. it has gone back to its wait
// count - 1 times after a wait ended. False when the process ends first or
// at the limit.
bool wait_for_input_waits(PtySession& session, pid_t pid, int count, std::chrono::milliseconds limit);

// Reads the session's output until the reads of `pid` have returned at
// least `bytes` bytes in all, and then it is seen asleep in a read on `fd`
// again: it has taken the input and wants more. False when the process ends
// first or at the limit.
bool wait_for_read_and_wait(PtySession& session, pid_t pid, std::uint64_t bytes, int fd,
                            std::chrono::milliseconds limit);

}  // namespace test_support
