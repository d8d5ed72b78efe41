// The shells' completion scripts that the build writes, used as the shells
// use them: bash calling the completion function with the words of a line,
// fish completing a line with `complete -C`, zsh reading its script.
#include <gmock/gmock.h>  // ElementsAre
#include <gtest/gtest.h>

#include <algorithm>   // the offered words sorted
#include <cstdlib>     // getenv of PATH
#include <filesystem>  // the marker that nothing ran
#include <optional>    // a shell that is not installed
#include <sstream>     // the offered words, a line each
#include <string>      // the words
#include <vector>      // the lines of a case

#include "process/find_program.h"  // the shells on PATH
#include "stored_results.h"
#include "suite_fixtures.h"
#include "tests/support/files.h"  // the results files to import, the zsh script

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

// The scripts as the build wrote them: bash, zsh, fish (the order of the
// build's list).
std::vector<std::string> script_paths() {
  std::vector<std::string> paths;
  std::istringstream list(BENCH_COMPLETIONS);
  for (std::string path; std::getline(list, path, '|');) paths.push_back(path);
  return paths;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The environment of a shell that completes: the built command first on
// PATH (the scripts ask `cpubench completion ids` for the stored runs), and
// a data folder of the test's own.
std::vector<std::string> completing_environment(const std::string& data_folder) {
  return {"PATH=" + std::string(BENCH_BIN_DIR) + ":" + std::getenv("PATH"), "XDG_DATA_HOME=" + data_folder};
}

// What bash's completion function offers for the line of `words`, the last
// one being completed.
std::vector<std::string> bash_offers(const std::vector<std::string>& words, const std::string& data_folder) {
  std::vector<std::string> arguments{
      "--norc", "-c",
      "source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _cpubench; "
      "printf '%s\\n' \"${COMPREPLY[@]}\"",
      "bash", script_paths().at(0)};
  arguments.insert(arguments.end(), words.begin(), words.end());
  const auto result = suite_test::run_command("/bin/bash", arguments, suite_test::Display::as_is,
                                              completing_environment(data_folder));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  std::vector<std::string> offered = lines_of(result.out);
  std::erase(offered, "");
  return offered;
}

// Two stored runs in a data folder of the test's own: ids 1 and 2.
void store_two_runs(const std::string& data_folder) {
  const std::string file = data_folder + "/lab.json";
  for (const char* date : {"2024-05-01 10:00:00 +0200", "2024-05-02 10:00:00 +0200"}) {
    test_support::write_file(file, suite_test::results_file({"lab1", "CPU A", 4, "", "abc1234", date},
                                                            {{"fib_console_stream", {100, 101, 102}}}));
    const auto imported =
        suite_test::run_command(suite_test::command_path(), {"import", file}, suite_test::Display::as_is,
                                {"XDG_DATA_HOME=" + data_folder});
    ASSERT_EQ(imported.status, 0) << imported.err;
  }
}

TEST(SuiteCompletion, BashCompletesOptionsProgramsCommandsAndStoredIds) {
  const suite_test::FixtureFolder data;
  store_two_runs(data.path());
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> offered;
  };
  const Case cases[] = {
      {{"cpubench", "--rep"}, {"--repeat"}},
      {{"cpubench", "--only", "MOL"}, {"MOLDRAK"}},
      {{"cpubench", "--only", "fib_console_stream", "Tar"}, {"Tarvik_1", "Tarvik_2", "Tarvik_3"}},
      {{"cpubench", "--repeat", "3", "--only", "loop_dos_c"}, {"loop_dos_clock"}},
      {{"cpubench", "--display", ""}, {"auto", "private", "none"}},
      {{"cpubench", "--repeat", ""}, {}},
      {{"cpubench", "his"}, {"history"}},
      {{"cpubench", "history", "--l"}, {"--limit"}},
      {{"cpubench", "history", "fib_console_p"}, {"fib_console_print"}},
      {{"cpubench", "history", "--rep"}, {}},
      {{"cpubench", "machines", "--base"}, {"--baseline"}},
      {{"cpubench", "sys"}, {"system"}},
      {{"cpubench", "system", "--p"}, {"--pin"}},
      {{"cpubench", "help", "ma"}, {"machines"}},
      {{"cpubench", "export", ""}, {"2", "1"}},
      {{"cpubench", "-"}, {}},  // checked below: every option of the run
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.back().empty() ? c.words[c.words.size() - 2] + " _" : c.words.back());
    const std::vector<std::string> offered = bash_offers(c.words, data.path());
    if (c.words.back() == "-") {
      EXPECT_THAT(offered, testing::IsSupersetOf({"--repeat", "--only", "--quiet", "-q", "-V", "--version"}));
      continue;
    }
    EXPECT_THAT(offered, ElementsAreArray(c.offered));
  }
}

// The words on the line are compared, never run: a value that would run a
// command if it were expanded leaves no trace.
TEST(SuiteCompletion, BashRunsNothingOfTheWordsItCompletes) {
  const suite_test::FixtureFolder data;
  const std::string marker = data.path() + "/ran";
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"cpubench", "--json", "$(touch " + marker + ")"},
           {"cpubench", "--only", "`touch " + marker + "`"},
           {"cpubench", "--programs", "$(touch " + marker + ")"},
           {"cpubench", "export", "$(touch " + marker + ")"},
           {"cpubench", "$(touch " + marker + ")", ""},
       }) {
    bash_offers(words, data.path());  // returns once bash has completed the line
    EXPECT_FALSE(std::filesystem::exists(marker)) << words[1];
  }
  // The function is registered for the command.
  const auto registered = suite_test::run_command(
      "/bin/bash", {"--norc", "-c", "source \"$1\"; complete -p cpubench", "bash", script_paths().at(0)});
  EXPECT_EQ(registered.out, "complete -F _cpubench cpubench\n");
}

TEST(SuiteCompletion, FishCompletesTheSameLines) {
  const std::optional<std::string> fish = process::find_program("fish");
  if (!fish) GTEST_SKIP() << "fish is not on PATH (Debian package fish)";
  const suite_test::FixtureFolder data;
  store_two_runs(data.path());
  struct Case {
    std::string line;
    std::vector<std::string> offered;  // the words, without their descriptions
  };
  const Case cases[] = {
      {"cpubench --rep", {"--repeat"}}, {"cpubench --only MOL", {"MOLDRAK"}},
      {"cpubench his", {"history"}},    {"cpubench history --lim", {"--limit"}},
      {"cpubench export ", {"1", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> environment = completing_environment(data.path());
    environment.push_back("HOME=" + data.path());
    const auto result = suite_test::run_command(
        *fish, {"--no-config", "-c", "source $argv[1]; complete -C $argv[2]", script_paths().at(2), c.line},
        suite_test::Display::as_is, environment);
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<std::string> offered;
    for (const std::string& line : lines_of(result.out)) offered.push_back(line.substr(0, line.find('\t')));
    std::sort(offered.begin(), offered.end());
    EXPECT_THAT(offered, ElementsAreArray(c.offered));
  }
}

TEST(SuiteCompletion, ZshReadsItsScriptWhichNamesEveryCommand) {
  const std::optional<std::string> zsh = process::find_program("zsh");
  if (!zsh) GTEST_SKIP() << "zsh is not on PATH (Debian package zsh)";
  const auto checked = suite_test::run_command(*zsh, {"-n", script_paths().at(1)});
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(checked.err, "");
  const std::string script = test_support::read_file(script_paths().at(1));
  EXPECT_THAT(script, testing::StartsWith("#compdef cpubench\n"));
  for (const char* word :
       {"'--repeat=[", "'*--only=[", " MOLDRAK ", "history)", "'--limit=[", "'*:ID:_cpubench_ids'"})
    EXPECT_THAT(script, HasSubstr(word));
}

}  // namespace
