// How a finished process ended, decoded once from the status that waitpid
// gives, in one convention for the whole project.
#pragma once

#include <iosfwd>  // printing one
#include <string>  // the description

namespace process {

struct Exit {
  enum class Kind { exited, signalled };
  Kind kind = Kind::exited;
  // The exit code (0 to 255) when it exited, the signal number when a signal
  // ended it.
  int code = 0;

  bool exited_with(int status) const { return kind == Kind::exited && code == status; }
  // The status a shell reports for it: the exit code, or 128 + the signal.
  int shell_status() const { return kind == Kind::exited ? code : 128 + code; }

  bool operator==(const Exit&) const = default;
};

// How a process that exited with `code`, or one that `signal` ended, ended.
inline Exit exited(int code) { return Exit{Exit::Kind::exited, code}; }
inline Exit signalled(int signal) { return Exit{Exit::Kind::signalled, signal}; }

// Decodes a status as waitpid gives it for a process that has ended.
Exit decode_wait_status(int wait_status);

// "exited with status 3", "ended by signal 11 (Segmentation fault)".
std::string describe(const Exit& exit);

// Writes describe(exit), so that a failed comparison in a test says how the
// program ended.
std::ostream& operator<<(std::ostream& out, const Exit& exit);

}  // namespace process
