// The system command through the built command, on this machine: what it
// shows depends on the machine, so the tests check the shape that every
// machine's text has (each reading on its line, each piece of advice that
// ends in a colon followed by its commands, the lines within the width)
// rather than the readings themselves, which the fixture trees' goldens
// check.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include <chrono>   // the pty's timeout
#include <sstream>  // the text's lines
#include <string>   // the outputs
#include <vector>   // the lines

#include "suite_fixtures.h"
#include "tests/support/files.h"        // the CPUs the test may use
#include "tests/support/pty_session.h"  // the command on a terminal

namespace {

using testing::HasSubstr;

// The readings, in the order the command shows them; each value starts in
// the same column.
const std::vector<std::string> labels{"Clock now:", "Highest clock:", "Governor:",       "Boost:",
                                      "SMT:",       "Isolated CPUs:", "nohz_full CPUs:", "Virtual machine:"};
constexpr std::size_t value_column = 17;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Checks the shape of the text for lines of `width`: the readings in order,
// a note after a blank line, and under the readings only advice (indented to
// the values) and commands (two further), each advice that ends in a colon
// followed by a command, each command after such advice.
void expect_system_shape(const std::string& text, std::size_t width) {
  const std::vector<std::string> lines = lines_of(text);
  const std::string indent(value_column, ' ');
  std::size_t reading = 0;
  std::size_t line = 0;
  bool advice_asks_command = false, commands = false;
  for (; line < lines.size() && !lines[line].empty(); ++line) {
    const std::string& l = lines[line];
    SCOPED_TRACE(l);
    const bool command = l.starts_with(indent + "  ") && l[value_column + 2] != ' ';
    if (command) {
      EXPECT_TRUE(advice_asks_command) << "a command after advice that names none";
      commands = true;
      continue;
    }
    EXPECT_LE(l.size(), width);
    if (l.starts_with(indent)) {
      ASSERT_GT(reading, 0U) << "advice before any reading";
      advice_asks_command = l.ends_with(":");
      if (advice_asks_command) {
        ASSERT_LT(line + 1, lines.size());
        EXPECT_TRUE(lines[line + 1].starts_with(indent + "  ")) << "advice that asks a command has none";
      }
      continue;
    }
    ASSERT_LT(reading, labels.size()) << "a line that is no reading";
    EXPECT_TRUE(l.starts_with(labels[reading])) << "not " << labels[reading];
    EXPECT_NE(l[value_column], ' ');
    EXPECT_EQ(l.find_first_not_of(' ', labels[reading].size()), value_column);
    ++reading;
    advice_asks_command = false;
  }
  EXPECT_EQ(reading, labels.size());
  ASSERT_LT(line + 1, lines.size()) << "no note after the readings";
  EXPECT_EQ(lines.back().empty(), false);
  if (commands) {
    EXPECT_THAT(text, HasSubstr("The commands above are advice: they need root"));
  }
  for (++line; line < lines.size(); ++line) EXPECT_LE(lines[line].size(), width) << lines[line];
}

TEST(SuiteSystem, ShowsEveryReadingWithItsAdviceIn80ColumnsOffATerminal) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
  };
  const std::string cpu = std::to_string(test_support::allowed_cpus().front());
  const Case cases[] = {
      {{"system"}, {}},
      {{"system", "--pin", cpu}, {}},
      {{"system", "--pin=" + cpu}, {}},
      // The width of a terminal that is not the output's is not taken.
      {{"system"}, {"COLUMNS=40"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const auto result = suite_test::run_suite(c.arguments, suite_test::Display::as_is, c.environment);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    expect_system_shape(result.out, 80);
  }
}

TEST(SuiteSystem, OnATerminalFitsItsWidth) {
  test_support::PtyOptions options;
  options.cols = 50;
  test_support::PtySession session(suite_test::command_path(), {"system"}, options);
  ASSERT_EQ(session.wait_exit(std::chrono::seconds(30)), 0) << session.output();
  std::string text = session.output();
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
  expect_system_shape(text, 50);
}

TEST(SuiteSystem, RefusesWhatItCannotUse) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const Case cases[] = {
      {{"system", "--pin", "1023"},
       "cpubench: --pin: CPU 1023 is not one this suite may run on; it may use CPUs "},
      {{"system", "--pin", "x"}, "cpubench: system: --pin needs a CPU number from 0, not \"x\""},
      {{"system", "--repeat", "3"}, "cpubench: system: unknown option \"--repeat\""},
      {{"system", "now"}, "cpubench: system: unknown option \"now\""},
      {{"--pin", "0", "system"}, "cpubench: the command \"system\" comes first, before any option"},
  };
  const std::vector<int> cpus = test_support::allowed_cpus();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    if (c.arguments.back() == "1023" && cpus.back() == 1023) continue;  // a machine with every CPU allowed
    const auto result = suite_test::run_suite(c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, HasSubstr(c.error));
  }
}

}  // namespace
