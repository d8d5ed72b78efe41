// MOLDRAK and loop_dos_single in a pipeline, with no terminal at all. Started
// through test_support::run_program, so these runs also take another build's
// programs (BENCH_PROGRAM_DIR) under an emulator.
#include <gtest/gtest.h>

#include <regex>  // the elapsed time varies
#include <string>

#include "tests/seconds_timer/elapsed_text.h"
#include "tests/support/process.h"

namespace {

using seconds_timer_test::elapsed_text;

// In a pipeline there is no terminal: the bytes go to standard output as they
// are, and the end of the input ends the wait.
TEST(ProgramsInAPipeline, WriteCodePage866BytesAndEndAtTheEndOfInput) {
  struct Case {
    const char* program;
    std::string input;
    std::string pattern;
  };
  const std::string end_bytes = "\x8D\x80\x97\x80\x8B\x8E\r\n\x8A\x8E\x8D\x85\x96 - " + elapsed_text + "\r\n";
  const Case cases[] = {
      {"MOLDRAK", "7\n", end_bytes + "\\? 7"},
      {"MOLDRAK", "x\n", "[^]*\r\n\\? x\r\nRedo from start\r\n\\? "},
      {"MOLDRAK", "", "[^]*\r\n\\? "},
      {"loop_dos_single", "", end_bytes + "\\? "},
      {"loop_dos_single", "abc\n", "[^]*\r\n\\? abc"},
  };
  for (const auto& c : cases) {
    const auto result = test_support::run_program(test_support::program_path(c.program), {}, c.input);
    EXPECT_EQ(result.exit, process::exited(0)) << c.program << result.err;
    EXPECT_TRUE(std::regex_match(result.out, std::regex(c.pattern, std::regex::ECMAScript)))
        << c.program << "\n"
        << test_support::hex_dump(result.out);
  }
}

}  // namespace
