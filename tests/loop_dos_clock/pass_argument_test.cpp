// loop_dos_clock's pass function as the compiler left it: stopped at under
// gdb, it must get the program's own J on every call.
#include <gtest/gtest.h>

#include <regex>  // the J lines of gdb's output
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

const std::string program = test_support::program_path("loop_dos_clock");

// The program's own J reaches the pass function: 0 on the first call, 5 on
// the calls after it (the first three are looked at). The function is named
// as the symbol table names it, with its return type and parameter, so that
// a build without debug information (Release) is stopped in it too.
TEST(LoopDosClockProgram, PassFunctionGetsJ) {
  const auto run = test_support::run_program(
      "gdb",
      {"-batch", "-nx", "-ex", "break 'int workloads::pass_function<workloads::rows::loop_dos_clock>(int)'",
       "-ex", "run < /dev/null > /dev/null", "-ex", "printf \"J=%d\\n\", $edi", "-ex", "continue", "-ex",
       "printf \"J=%d\\n\", $edi", "-ex", "continue", "-ex", "printf \"J=%d\\n\", $edi", "-ex", "kill",
       program},
      std::nullopt);
  if (run.exit == process::exited(127)) GTEST_SKIP() << "gdb is not installed";
  std::vector<std::string> seen;
  const std::regex j_line(R"(J=(-?\d+))");
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), j_line); it != std::sregex_iterator();
       ++it) {
    seen.push_back((*it)[1].str());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"0", "5", "5"})) << run.out << run.err;
}

}  // namespace
