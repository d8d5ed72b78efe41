// The three programs with redirected streams: the exact bytes of the
// report, exit status 0, and a closing input that takes any text.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/loop_console/report_bytes.h"
#include "tests/support/process.h"

namespace {

using test_support::hex_dump;
using test_support::program_path;
using test_support::run_program;

struct Program {
  const char* name;
  bool prints_counter;
};

constexpr Program programs[] = {
    {"loop_console_plain", false},
    {"loop_console_counted", true},
    {"loop_console_whole_pass", true},
};

void expect_report_only(const Program& p, const test_support::RunResult& run, const std::string& what) {
  EXPECT_FALSE(run.timed_out) << p.name << ", " << what;
  EXPECT_EQ(run.exit, process::exited(0)) << p.name << ", " << what << "\n" << run.err;
  EXPECT_TRUE(loop_console_test::is_report(run.out, p.prints_counter)) << p.name << ", " << what << "\n"
                                                                       << hex_dump(run.out);
  EXPECT_EQ(run.err, "") << p.name << ", " << what;
}

TEST(Redirected, EachProgramWritesExactlyItsReportAtEndOfInput) {
  for (const auto& p : programs) {
    expect_report_only(p, run_program(program_path(p.name), {}, std::string{}), "empty input");
    expect_report_only(p, run_program(program_path(p.name), {}, std::nullopt), "input from /dev/null");
  }
}

TEST(Redirected, ArgumentsAreIgnored) {
  const Program& p = programs[1];
  expect_report_only(p, run_program(program_path(p.name), {"--help", "-x", "5"}, "1\n"), "arguments");
}

struct InputCase {
  const char* name;
  std::string input;
};

std::string every_byte_value() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// The long line is built with append, not operator+: GCC 12 with link-time
// optimisation reports a false overflow (stringop-overflow) inside operator+
// on a string this long.
TEST(Redirected, AnyReplyEndsTheProgramNormally) {
  const InputCase cases[] = {
      {"a number", "42\r\n"},
      {"an empty line", "\r\n"},
      {"a line of letters", "abcdef\n"},
      {"a number too large for 32 bits", "99999999999999999999999\n"},
      {"a floating-point number far out of range", "1.5e999999\n"},
      {"a line without its end", "12"},
      {"a line of 100,000 characters", std::string(100'000, '7').append("\n")},
      {"100,000 characters without a line end", std::string(100'000, 'x')},
      {"every byte value 0x00 to 0xFF", every_byte_value()},
      {"every byte value without the line ends",
       [] {
         std::string bytes;
         for (int b = 0; b < 256; ++b) {
           if (b != ',' && b != '\n' && b != '\r') bytes += static_cast<char>(b);
         }
         return bytes;
       }()},
  };
  for (const auto& c : cases) {
    expect_report_only(programs[0], run_program(program_path(programs[0].name), {}, c.input), c.name);
  }
}

struct StopCase {
  const char* name;
  std::string input;
  std::string left_over;
};

TEST(Redirected, TheReplyEndsAtTheFirstCommaOrLineEnd) {
  // The program and cat share one input file: what the program leaves, cat
  // prints, so it shows where the closing input stopped reading.
  const StopCase cases[] = {
      {"comma", "12,rest\nmore", "rest\nmore"},
      {"line feed", "12\nnext", "next"},
      {"carriage return", "12\r\nnext", "\nnext"},
      {"comma before the line end", "a,b,c\n", "b,c\n"},
  };
  // The program's words follow the script's name: its path, after the
  // emulator's words when the programs are another processor's.
  std::vector<std::string> shell_args = {"-c", "\"$@\" >/dev/null && cat", "sh"};
  for (auto& word : test_support::emulated_command(program_path(programs[0].name), {}))
    shell_args.push_back(word);
  for (const auto& c : cases) {
    const auto run = run_program("/bin/sh", shell_args, c.input);
    EXPECT_EQ(run.exit, process::exited(0)) << c.name << "\n" << run.err;
    EXPECT_EQ(run.out, c.left_over) << c.name;
  }
}

}  // namespace
