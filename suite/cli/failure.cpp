/*
 * Turns the failures of a run into messages on the error stream and into a single exit status;
 * several kinds share a status, and precedence decides between different ones.
 */
#include "suite/cli/failure.h"

#include <algorithm>  // std::min over the statuses
#include <ostream>    // standard error

#include "suite/catalog/build_info.h"  // the command's name
#include "suite/cli/app.h"             // the exit statuses

namespace suite {

namespace {

int exit_status_of(Failure::Kind kind) {
  switch (kind) {
    case Failure::Kind::command_line:
    case Failure::Kind::unusable:
    case Failure::Kind::compared_nothing:
      return exit_usage;
    case Failure::Kind::program_failed:
    case Failure::Kind::not_written:
      return exit_failed;
    case Failure::Kind::slower:
      return exit_slower;
    case Failure::Kind::nothing_measured:
      return exit_nothing_measured;
  }
  return exit_failed;
}

// The order in which exit statuses win when several apply.
int precedence(int status) {
  // The lower rank wins. The statuses' own values cannot serve, as exit_usage is 2 yet beats
  // exit_failed, which is 1.
  switch (status) {
    case exit_usage:
      return 0;
    case exit_failed:
      return 1;
    case exit_slower:
      return 2;
    default:
      return 3;
  }
}

}  // namespace

void print_failures(std::ostream& err, const std::vector<Failure>& failures) {
  for (const Failure& failure : failures) {
    // A failure without a message prints nothing but still counts towards the exit status.
    if (failure.message.empty()) continue;
    err << command_name << ": " << failure.message << "\n";
    if (failure.kind == Failure::Kind::command_line)
      err << "Try '" << command_name << " --help' for the options.\n";
  }
  err << std::flush;
}

int exit_status_of(const std::vector<Failure>& failures) {
  int status = exit_ok;
  for (const Failure& failure : failures) {
    const int next = exit_status_of(failure.kind);
    // exit_ok needs its own test because precedence ranks it 3, level with exit_nothing_measured,
    // which could then never replace it.
    if (status == exit_ok || precedence(next) < precedence(status)) status = next;
  }
  return status;
}

}  // namespace suite
