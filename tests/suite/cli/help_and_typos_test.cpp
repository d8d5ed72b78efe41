// The command's help as people look for it (per command, "help COMMAND",
// -V), the names near a mistyped option or command, --quiet, and the CPUs
// that --pin may use; all through the built command.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include <string>  // the outputs
#include <vector>  // the arguments

#include "suite_fixtures.h"
#include "tests/support/files.h"  // the CPUs the test may use

namespace {

using suite_test::FixtureFolder;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

using suite_test::run_suite_without_display;

TEST(SuiteHelp, EachCommandShowsItsOwnOptionsAndExamples) {
  struct Case {
    std::string command;
    std::string synopsis;
    std::vector<std::string> shown;  // its options and an example
    std::string not_shown;           // an option of the run of the programs
  };
  const Case cases[] = {
      {"history",
       "Usage: cpubench history [options] [PROGRAM...]\n",
       {"--limit N", "--since DATE", "--json FILE", "--csv FILE", "--html FILE",
        "Examples:\n  cpubench history"},
       "--repeat"},
      {"machines",
       "Usage: cpubench machines [options] [PROGRAM...]\n",
       {"--baseline MACHINE", "--json FILE", "--csv FILE", "Examples:\n  cpubench machines"},
       "--only"},
      {"export", "Usage: cpubench export [options] ID...\n", {"--json FILE", "cpubench export 12"}, "--csv"},
      {"system",
       "Usage: cpubench system [options]\n",
       {"--pin CPU", "Examples:\n  cpubench system ", "\n  cpubench system --pin 3 "},
       "--repeat"},
      {"import",
       "Usage: cpubench import [options] FILE...\n",
       {"--store STORE", "cpubench import lab3.json"},
       "--repeat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const auto asked = run_suite_without_display({"help", c.command});
    const auto option = run_suite_without_display({c.command, "--help"});
    EXPECT_EQ(asked.status, 0) << asked.err;
    EXPECT_EQ(asked.err, "");
    EXPECT_EQ(asked.out, option.out);
    EXPECT_EQ(option.status, 0) << option.err;
    EXPECT_THAT(asked.out, StartsWith(c.synopsis));
    for (const std::string& shown : c.shown) EXPECT_THAT(asked.out, HasSubstr(shown));
    EXPECT_THAT(asked.out, Not(HasSubstr(c.not_shown)));
  }
  // "help" alone is --help, and -V is --version.
  EXPECT_EQ(run_suite_without_display({"help"}).out, run_suite_without_display({"--help"}).out);
  const auto version = run_suite_without_display({"-V"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, run_suite_without_display({"--version"}).out);
  EXPECT_THAT(version.out, StartsWith("cpubench (cpu-bench-suite) "));
}

// A mistyped option or command is refused (status 2, nothing run) with the
// names near it, found by edit distance as --only finds program names.
TEST(SuiteHelp, AMistypedOptionOrCommandGetsTheNamesNearIt) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;  // the whole message
  };
  const Case cases[] = {
      {{"--repat", "3"}, "cpubench: unknown option \"--repat\"; did you mean --repeat?\n"},
      {{"--Repeat=3"}, "cpubench: unknown option \"--Repeat=3\"; did you mean --repeat?\n"},
      {{"histroy"}, "cpubench: unknown command \"histroy\"; did you mean history?\n"},
      {{"machine"}, "cpubench: unknown command \"machine\"; did you mean machines?\n"},
      {{"history", "--limt", "3"}, "cpubench: history: unknown option \"--limt\"; did you mean --limit?\n"},
      {{"-v"}, "cpubench: unknown option \"-v\"; did you mean -V?\n"},
      {{"help", "histroy"}, "cpubench: help: no command is called \"histroy\"; did you mean history?\n"},
      {{"--zzzzzzzz"}, "cpubench: unknown option \"--zzzzzzzz\"\n"},
      {{"-x"}, "cpubench: unknown option \"-x\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const auto result = run_suite_without_display(c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // The message, then where the options are listed.
    EXPECT_EQ(result.err, c.error + "Try 'cpubench --help' for the options.\n");
  }
}

TEST(SuiteHelp, QuietKeepsTheTableAndErrorsButNoProgressOrNotes) {
  const FixtureFolder fixtures;
  const std::string store = fixtures.path() + "/results.sqlite";
  const std::vector<std::string> run{
      "--programs", fixtures.path(), "--only", "fib_console_stream", "--repeat", "2", "--store", store};
  const auto loud = run_suite_without_display(run);
  ASSERT_EQ(loud.status, 0) << loud.err;
  ASSERT_THAT(loud.err, HasSubstr("saved as @1"));
  std::vector<std::string> quiet_run = run;
  quiet_run.push_back("--quiet");
  const auto quiet = run_suite_without_display(quiet_run);
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
  EXPECT_THAT(quiet.out, HasSubstr("fib_console_stream"));
  // Errors stay: a failed program's reason and an output that cannot be
  // written.
  fixtures.replace("fib_console_stream", "exit 3\n");
  const auto failed = run_suite_without_display(
      {"--programs", fixtures.path(), "--only", "fib_console_stream", "-q", "--no-store"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_THAT(failed.out, HasSubstr("Failed"));
  const auto unwritable =
      run_suite_without_display({"--programs", fixtures.path(), "-q", "--json", "/nonexistent/a.json"});
  EXPECT_EQ(unwritable.status, 2);
  EXPECT_THAT(unwritable.err, HasSubstr("cannot write /nonexistent/a.json"));
}

TEST(SuiteHelp, PinNamesTheCpusItMayUse) {
  const std::vector<int> cpus = test_support::allowed_cpus();
  ASSERT_FALSE(cpus.empty());
  const FixtureFolder fixtures;
  const auto result =
      run_suite_without_display({"--programs", fixtures.path(), "--pin", "1023", "--no-store"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_THAT(result.err, HasSubstr("--pin: CPU 1023 is not one this suite may run on; it may use CPUs " +
                                    std::to_string(cpus.front())));
  // The last one it names is the last one allowed.
  EXPECT_THAT(result.err, testing::EndsWith(std::to_string(cpus.back()) + "\n"));
}

}  // namespace
