// The console and text-screen programs with redirected streams and no
// controlling terminal: a standard output whose reader has gone must not
// kill them (status 0, no death by SIGPIPE), and arbitrary bytes on standard
// input, escape sequences cut short among them, must end them normally.
#include <fcntl.h>     // open /dev/null
#include <gtest/gtest.h>
#include <sys/wait.h>  // waitpid
#include <unistd.h>    // fork, pipe, setsid, dup2

#include <chrono>
#include <csignal>
#include <random>  // the noise
#include <string>
#include <thread>  // polling the child's end

#include "tests/support/child_exec.h"
#include "tests/support/process.h"
#include "process/wait_status.h"  // the one decoding of a wait status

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
  return process::decode_wait_status(status).shell_status();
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

// Bytes of every value but Ctrl-C (the Ctrl-Break key of two programs), in
// lines of any length, with escape sequences cut short among them.
std::string noise() {
  std::mt19937 random(20240611);
  std::string bytes;
  while (bytes.size() < 20000) {
    switch (random() % 8) {
      case 0:
        bytes += "\x1b[";
        break;
      case 1:
        bytes += std::string(random() % 300, 'x');
        break;
      case 2:
        bytes += "&H";
        break;
      default:
        const auto b = static_cast<char>(random() % 256);
        if (b != '\x03') bytes += b;
    }
  }
  return bytes;
}

TEST_P(RedirectedProgram, ArbitraryInputEndsItNormally) {
  test_support::RunOptions options;
  const auto run = test_support::run_program(test_support::program_path(GetParam()), {}, noise(), options);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 0) << "signal " << run.term_signal;
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(ConsolePrograms, RedirectedProgram, ::testing::ValuesIn(console_programs),
                         [](const auto& row) { return std::string(row.param); });

}  // namespace
