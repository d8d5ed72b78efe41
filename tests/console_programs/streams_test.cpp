// The console and text-screen programs with redirected streams and no
// controlling terminal: a standard output whose reader has gone must not
// kill them (status 0, no death by SIGPIPE). Arbitrary bytes on standard
// input are in arbitrary_input_test.cpp.
#include <fcntl.h>     // open /dev/null
#include <gtest/gtest.h>
#include <sys/wait.h>  // waitpid
#include <unistd.h>    // fork, pipe, setsid, dup2

#include <chrono>
#include <csignal>
#include <string>
#include <thread>  // polling the child's end

#include "tests/support/child_exec.h"
#include "tests/support/process.h"

namespace {

using namespace std::chrono_literals;

const char* const console_programs[] = {"loop_console_plain", "loop_console_counted", "loop_console_whole_pass",
                                        "fib_console_stream", "fib_console_print",    "MOLDRAK",
                                        "loop_dos_single",    "loop_dos_clock"};

// How a child ended: the exit status, or 128 + the signal; -1 if it did not
// end within the limit (it is killed then).
int status_of(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(10ms);
  }
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Runs `program` in a session of its own with standard input /dev/null and
// standard output a pipe whose read end is already closed.
int status_with_reader_gone(const std::string& program) {
  int ends[2];
  if (pipe(ends) != 0) return -2;
  close(ends[0]);
  const test_support::ExecImage image(program, {}, test_support::merged_environment({}));
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(ends[1], 1);
    dup2(null, 2);
    image.exec_in_child();
  }
  close(ends[1]);
  return status_of(pid, 120s);
}

class RedirectedProgram : public ::testing::TestWithParam<const char*> {};

TEST_P(RedirectedProgram, OutputToAPipeWhoseReaderHasGoneEndsNormally) {
  EXPECT_EQ(status_with_reader_gone(test_support::program_path(GetParam())), 0);
}

INSTANTIATE_TEST_SUITE_P(ConsolePrograms, RedirectedProgram, ::testing::ValuesIn(console_programs),
                         [](const auto& row) { return std::string(row.param); });

}  // namespace
