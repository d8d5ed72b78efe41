// loop_dos_clock with redirected streams (no terminal). Started through
// test_support::run_program, so these runs also take another build's
// programs (BENCH_PROGRAM_DIR) under an emulator. On a pseudo-terminal:
// terminal_test.cpp.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>  // the lines with the readings
#include <string>

#include "cp866/cp866.h"  // start_word, end_word
#include "tests/support/process.h"

namespace {

using namespace std::chrono_literals;

const std::string program = test_support::program_path("loop_dos_clock");
const std::string start_label = std::string(cp866::start_word) + "    Time= ";
const std::string end_label = std::string(cp866::end_word) + "     Time= ";
const std::string reading = R"(\d{1,2} hour \d{1,2} minute \d{1,2}\.\d{1,2} second\r\n)";
const std::string report_tail =
    "\r\n\r\n"
    "T= [ -]\\d\\.\\d{14}E[+-]\\d{4} sec\r\n"
    "\r\n"
    "a=  1\\.35000000000000E\\+0008   k= 90000000\r\n"
    "\r\n"
    "Press Enter";

TEST(LoopDosClockProgram, WithoutATerminalWritesTheReportToStandardOutput) {
  struct Case {
    const char* name;
    std::string input;
    std::string after_prompt;
  };
  const Case cases[] = {
      {"a typed line", "any text\n", "any text\r\n"},
      {"only the first line", "ab\ncd\n", "ab\r\n"},
      {"a line ending in CR", "ab\r", "ab\r\n"},
      {"no input at all", "", ""},
  };
  for (const auto& c : cases) {
    const auto run = test_support::run_program(program, {}, c.input);
    EXPECT_EQ(run.exit, process::exited(0)) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    const std::regex whole(start_label + reading + end_label + reading + report_tail + c.after_prompt);
    EXPECT_TRUE(std::regex_match(run.out, whole)) << c.name << "\n" << test_support::hex_dump(run.out);
  }
}

// The line feed ends the read, not the end of the input: the pipe stays
// open until the program has ended.
TEST(LoopDosClockProgram, FromAPipeALineFeedEndsTheRead) {
  const auto run = test_support::run_program(program, {}, "ab\n", {.timeout = 30s, .keep_input_open = true});
  EXPECT_FALSE(run.timed_out) << "still waiting after the line feed";
  EXPECT_EQ(run.exit, process::exited(0));
  EXPECT_TRUE(run.out.ends_with("Press Enterab\r\n")) << test_support::hex_dump(run.out);
}

}  // namespace
