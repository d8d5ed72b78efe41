// The suite command: runs every console benchmark program, checks its report
// and compares the times (see --help).
#include <fcntl.h>  // fcntl, open of /dev/null

#include <iostream>  // the report and the progress line
#include <string>    // the arguments
#include <vector>    // the arguments

#include "process/ending_signals.h"
#include "suite/cli/app.h"

namespace {

// Opens /dev/null onto any of the standard descriptors that the suite was
// started without, so that no pipe or file it opens later takes that number
// (and is then closed or handed on as a program's standard stream by
// mistake). Returns whether standard output was closed.
bool fill_closed_standard_descriptors() {
  bool output_closed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    if (fd == 1) output_closed = true;
    // The lowest free number: this one, as the lower ones are open by now.
    static_cast<void>(open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY));
  }
  return output_closed;
}

}  // namespace

int main(int argc, char** argv) {
  const bool output_closed = fill_closed_standard_descriptors();
  // The table cannot reach a closed standard output: that is an error, not
  // a quiet success.
  if (output_closed) std::cout.setstate(std::ios::badbit);
  process::end_children_on_signals();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return suite::run_suite_command(arguments, std::cout, std::cerr);
}
