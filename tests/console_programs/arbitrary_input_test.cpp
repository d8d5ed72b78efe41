// The console and text-screen programs with redirected streams: arbitrary
// bytes on standard input, escape sequences cut short among them, must end
// them normally. Started through test_support::run_program, so these runs
// also take another build's programs (BENCH_PROGRAM_DIR) under an emulator.
#include <gtest/gtest.h>

#include <random>  // the noise
#include <string>

#include "tests/support/process.h"

namespace {

const char* const console_programs[] = {"loop_console_plain",      "loop_console_counted",
                                        "loop_console_whole_pass", "fib_console_stream",
                                        "fib_console_print",       "MOLDRAK",
                                        "loop_dos_single",         "loop_dos_clock"};

class RedirectedProgram : public ::testing::TestWithParam<const char*> {};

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
  EXPECT_EQ(run.exit, process::exited(0));
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(ConsolePrograms, RedirectedProgram, ::testing::ValuesIn(console_programs),
                         [](const auto& row) { return std::string(row.param); });

}  // namespace
