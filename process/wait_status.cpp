/*
 * Turns the status word of an ended process into an Exit, and an Exit into words for messages and
 * streams.
 */
#include "process/wait_status.h"

#include <sys/wait.h>  // WIFEXITED, WEXITSTATUS, WTERMSIG

#include <cstring>  // strsignal
#include <ostream>  // operator<<

namespace process {

Exit decode_wait_status(int wait_status) {
  if (WIFSIGNALED(wait_status)) return Exit{Exit::Kind::signalled, WTERMSIG(wait_status)};
  // Whatever no signal ended is taken as an exit, so the status of a merely stopped process must
  // not come here.
  return Exit{Exit::Kind::exited, WEXITSTATUS(wait_status)};
}

std::string describe(const Exit& exit) {
  if (exit.kind == Exit::Kind::exited) return "exited with status " + std::to_string(exit.code);
  const char* name = strsignal(exit.code);
  return "ended by signal " + std::to_string(exit.code) +
         (name != nullptr ? std::string(" (") + name + ")" : "");
}

std::ostream& operator<<(std::ostream& out, const Exit& exit) { return out << describe(exit); }

}  // namespace process
