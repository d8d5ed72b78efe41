// Why the suite command ends other than well. Every stage of the command
// reports what went wrong as a Failure; the command prints each one's
// message once, as "cpubench: MESSAGE", and takes its exit status from them.
#pragma once

#include <iosfwd>  // standard error
#include <string>  // the message
#include <vector>  // the failures of one run

namespace suite {

struct Failure {
  enum class Kind {
    command_line,      // bad options; the message ends with the hint to --help
    unusable,          // a file, folder or output path or the store found unusable before any program ran
    program_failed,    // a program failed; the table says why
    not_written,       // an output or the store could not be written
    slower,            // --fail-if-slower: slower than an earlier run
    nothing_measured,  // every program asked for was skipped
    compared_nothing,  // --compare: no program measured now was measured in the earlier run
  };
  Kind kind;
  std::string message;  // empty: the failure has been shown already, or needs no words
};

// Prints the messages of `failures` on `err`, in order.
void print_failures(std::ostream& err, const std::vector<Failure>& failures);

// The exit status of a command that ended with `failures` (see ExitStatus).
int exit_status_of(const std::vector<Failure>& failures);

}  // namespace suite
