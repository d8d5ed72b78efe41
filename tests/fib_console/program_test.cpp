// The two built programs as a user meets them with redirected streams.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>  // program names

#include "tests/support/process.h"

namespace {

using test_support::hex_dump;
using test_support::program_path;
using ::testing::MatchesRegex;

struct ProgramCase {
  const char* name;
  // The whole output: the result line and the elapsed line with any number.
  const char* output_pattern;
};

// GoogleTest prints a parameter through this operator, so a failing row shows the program's name
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const ProgramCase& c) { return os << c.name; }

class FibonacciProgram : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(FibonacciProgram, WritesTheTwoLinesAndEndsAtTheEndOfInput) {
  // The checks on this result are EXPECT, not ASSERT, so a single failure still reports status,
  // output and error text together.
  const auto run = test_support::run_program(program_path(GetParam().name));
  EXPECT_EQ(run.exit, process::exited(0)) << run.err;
  EXPECT_FALSE(run.timed_out);
  EXPECT_THAT(run.out, MatchesRegex(GetParam().output_pattern)) << hex_dump(run.out);
  EXPECT_EQ(run.err, "");
}

TEST_P(FibonacciProgram, EndsWithStandardInputFromDevNull) {
  // The empty braces only fill the second parameter, so that nullopt can replace the default third
  // argument the test above relies on.
  const auto run = test_support::run_program(program_path(GetParam().name), {}, std::nullopt);
  EXPECT_EQ(run.exit, process::exited(0)) << run.err;
  EXPECT_THAT(run.out, MatchesRegex(GetParam().output_pattern)) << hex_dump(run.out);
}

// The print row's blank before the digits fits elapsed times below 2^31 ms; from 2147483648 on,
// the number starts with a minus and would not match.
INSTANTIATE_TEST_SUITE_P(Programs, FibonacciProgram,
                         ::testing::Values(ProgramCase{"fib_console_stream", "102334155\r\n[0-9]+\r\n"},
                                           ProgramCase{"fib_console_print", " 102334155\r\n [0-9]+ ms\r\n"}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
