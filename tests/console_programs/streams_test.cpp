// The console and text-screen programs with redirected streams and no
// controlling terminal: a standard output whose reader has gone must not
// kill them (status 0, no death by SIGPIPE). Arbitrary bytes on standard
// input are in arbitrary_input_test.cpp.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>

#include "process/process.h"      // starting a program with its output on a pipe
#include "process/unique_fd.h"    // the pipe
#include "process/wait_status.h"  // how it ended
#include "tests/support/process.h"

namespace {

using namespace std::chrono_literals;

const char* const console_programs[] = {"loop_console_plain",      "loop_console_counted",
                                        "loop_console_whole_pass", "fib_console_stream",
                                        "fib_console_print",       "MOLDRAK",
                                        "loop_dos_single",         "loop_dos_clock"};

// Runs `program` in a session of its own with standard input and standard
// error /dev/null and standard output a pipe whose read end is already
// closed; it is killed if it has not ended within the limit.
process::Ending ending_with_reader_gone(const std::string& program) {
  process::Pipe pipe = process::make_pipe();
  pipe.read_end.reset();
  const process::ExecImage image(program, {}, process::environment_with({}));
  process::DetachedOptions options;
  options.out.fd = pipe.write_end.get();
  const process::DetachedChild child = process::start_detached(image, options);
  pipe.write_end.reset();
  return process::wait_for_end(child.pid, child.started, child.started + 120s);
}

class RedirectedProgram : public ::testing::TestWithParam<const char*> {};

TEST_P(RedirectedProgram, OutputToAPipeWhoseReaderHasGoneEndsNormally) {
  const process::Ending ending = ending_with_reader_gone(test_support::program_path(GetParam()));
  EXPECT_FALSE(ending.timed_out);
  EXPECT_EQ(process::decode_wait_status(ending.wait_status), process::exited(0));
}

INSTANTIATE_TEST_SUITE_P(ConsolePrograms, RedirectedProgram, ::testing::ValuesIn(console_programs),
                         [](const auto& row) { return std::string(row.param); });

}  // namespace
