// The suite command: runs every console benchmark program, checks its report
// and compares the times (see --help).
#include <iostream>  // the report and the progress line
#include <string>    // the arguments
#include <vector>    // the arguments

#include "suite/cli/app.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return suite::run_suite_command(arguments, std::cout, std::cerr);
}
