// The suite's outputs and its comparisons as a user meets them: an output
// aimed at the store or at another output, or at a path that cannot take
// it, is refused before anything runs or is written; history --html - keeps
// the page alone on standard output; a comparison that compares nothing
// fails instead of passing the gate; the suite's own results files import
// whatever times it kept; the progress line on a terminal that cannot
// redraw, and the earlier run's host on the "Compared:" line.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>
#include <unistd.h>  // link, symlink

#include <chrono>      // the patience for a run on a terminal
#include <filesystem>  // the store, the fixtures and the outputs
#include <functional>  // what else a refusal leaves as it was
#include <optional>    // chattr, if installed
#include <string>      // paths and texts
#include <vector>      // the cases

#include <nlohmann/json.hpp>  // results files changed by the tests

#include "process/find_program.h"  // chattr, where the file system takes it
#include "suite_fixtures.h"
#include "tests/support/files.h"
#include "tests/support/pty_session.h"  // the progress line on a terminal

namespace {

using suite_test::CommandResult;
using suite_test::Display;
using suite_test::FixtureFolder;
using test_support::read_file;
using test_support::write_file;
using testing::HasSubstr;
using testing::Not;
using Json = nlohmann::json;

CommandResult run_suite(const std::vector<std::string>& arguments) {
  return suite_test::run_suite(arguments, Display::none);
}

// A fib_console_stream fixture that notes each start in "<itself>.ran".
std::string noting_fib_stream() {
  return "echo $$ >>\"$0.ran\"\n" + suite_test::good_fixture("fib_console_stream");
}

// A folder of fixtures whose fib_console_stream notes its runs, and a store
// in it that holds one run of it (@1).
struct StoreWithARun {
  FixtureFolder fixtures;
  std::string store = fixtures.path() + "/S";

  StoreWithARun() {
    const CommandResult made =
        run_suite({"--programs", fixtures.path(), "--only", "fib_console_stream", "--store", store});
    EXPECT_EQ(made.status, 0) << made.err;
    fixtures.replace("fib_console_stream", noting_fib_stream());
  }
  std::vector<std::string> run(std::vector<std::string> more) const {
    std::vector<std::string> arguments{"--programs", fixtures.path(), "--only", "fib_console_stream"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  }
  bool program_ran() const { return std::filesystem::exists(fixtures.file("fib_console_stream.ran")); }
};

// A command refused before anything runs or is written: its arguments and
// what the refusal says.
struct Refusal {
  std::vector<std::string> arguments;
  std::string reason;
};

// Runs each command and checks that it exits with status 2 and its reason,
// with nothing on standard output and no program run; `also` checks what
// else must have stayed as it was.
void expect_refused(
    const StoreWithARun& s, const std::vector<Refusal>& refusals, const std::function<void()>& also = [] {}) {
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(testing::PrintToString(r.arguments));
    const CommandResult result = run_suite(r.arguments);
    EXPECT_EQ(result.status, 2) << result.out << result.err;
    EXPECT_THAT(result.err, HasSubstr("cpubench: "));
    EXPECT_THAT(result.err, HasSubstr(r.reason));
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(s.program_ran());
    also();
  }
}

// ---------------------------------------------------------------------------
// Outputs that collide with the store or with each other.

TEST(OutputCollisions, AnOutputOnTheStoreOrItsFilesOrAnotherOutputIsRefusedBeforeAnythingIsWritten) {
  const StoreWithARun s;
  const std::string f = s.fixtures.path();
  ASSERT_EQ(symlink(s.store.c_str(), (f + "/link").c_str()), 0);
  ASSERT_EQ(link(s.store.c_str(), (f + "/hard").c_str()), 0);
  const std::string before = read_file(s.store);
  const std::vector<Refusal> cases{
      {s.run({"--store", s.store, "--json", s.store}), "--json " + s.store + " names the results store"},
      {s.run({"--store", s.store, "--csv", f + "/./S"}), "names the results store"},
      {s.run({"--store", s.store, "--svg", f + "/link"}), "names the results store"},
      {s.run({"--store", s.store, "--html", f + "/hard"}), "names the results store"},
      {s.run({"--store", s.store, "--json", s.store + "-wal"}), "names the -wal file of the results store"},
      {s.run({"--store", s.store, "--markdown", f + "/S-journal"}), "names the -journal file"},
      {s.run({"--store", f + "/link", "--json", f + "/S-shm"}), "names the -shm file"},
      // With --no-store the default store is still not written over.
      {s.run({"--no-store", "--json", suite_test::data_home() + "/cpu-bench-suite/results.sqlite"}),
       "names the results store"},
      {s.run({"--no-store", "--json", f + "/a", "--csv", f + "/a"}),
       "--json " + f + "/a and --csv " + f + "/a name one file"},
      {s.run({"--no-store", "--json", f + "/a", "--svg",
              f + "/../" + std::filesystem::path(f).filename().string() + "/a"}),
       "name one file"},
      {{"export", "1", "--store", s.store, "--json", s.store}, "export: --json " + s.store + " names the"},
      {{"export", "1", "--store", s.store, "--json", f + "/S-wal"}, "names the -wal file"},
      {{"history", "--store", s.store, "--html", s.store}, "history: --html " + s.store + " names the"},
      {{"history", "fib_console_stream", "--store", s.store, "--html", f + "/link"},
       "names the results store"},
  };
  expect_refused(s, cases, [&] {
    EXPECT_TRUE(read_file(s.store) == before) << "the store changed";
    EXPECT_FALSE(std::filesystem::exists(f + "/a"));
    EXPECT_FALSE(std::filesystem::exists(suite_test::data_home() + "/cpu-bench-suite/results.sqlite"));
    EXPECT_TRUE(std::filesystem::is_symlink(f + "/link"));
  });
  // The store still gives back its run.
  const CommandResult exported = run_suite({"export", "1", "--store", s.store});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(Json::parse(exported.out)["results"][0]["program"], "fib_console_stream");
}

// ---------------------------------------------------------------------------
// Output paths that cannot be written, found before anything runs.

TEST(OutputPaths, APathThatCannotTakeTheFileIsRefusedWithStatusTwoBeforeAnythingRuns) {
  const StoreWithARun s;
  const std::string f = s.fixtures.path();
  const std::string long_name = f + "/" + std::string(300, 'n') + ".json";
  const std::vector<Refusal> cases{
      {s.run({"--no-store", "--json", long_name}), ": File name too long"},
      {s.run({"--store", s.store, "--csv", long_name}), ": File name too long"},
      {{"export", "1", "--store", s.store, "--json", "/nonexistent/dir/x.json"},
       "export: cannot write /nonexistent/dir/x.json: No such file or directory"},
      {{"export", "1", "--store", s.store, "--json", long_name}, ": File name too long"},
      {{"history", "--store", s.store, "--html", "/nonexistent/dir/x.html"},
       "history: cannot write /nonexistent/dir/x.html: No such file or directory"},
  };
  expect_refused(s, cases);
}

TEST(OutputPaths, AnImmutableFileIsRefusedBeforeAnythingRunsAndStaysAsItWas) {
  const StoreWithARun s;
  const std::string path = s.fixtures.path() + "/kept.json";
  write_file(path, "kept");
  const std::optional<std::string> chattr = process::find_program("chattr");
  if (!chattr || suite_test::run_command(*chattr, {"+i", path}).status != 0) {
    GTEST_SKIP() << "files cannot be marked immutable here (no chattr, or chattr +i failed)";
  }
  const CommandResult run = run_suite(s.run({"--no-store", "--json", path}));
  const CommandResult exported = run_suite({"export", "1", "--store", s.store, "--json", path});
  suite_test::run_command(*chattr, {"-i", path});
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_THAT(run.err, HasSubstr("cannot write " + path + ": Operation not permitted (the file is marked"));
  EXPECT_FALSE(s.program_ran());
  EXPECT_EQ(exported.status, 2) << exported.err;
  EXPECT_THAT(exported.err, HasSubstr("Operation not permitted"));
  EXPECT_EQ(read_file(path), "kept");
}

// ---------------------------------------------------------------------------
// history --html -: the page alone on standard output.

TEST(HistoryPage, WithDashThePageGoesToStandardOutputAndTheListingToStandardError) {
  const StoreWithARun s;
  for (const std::vector<std::string>& listing :
       {std::vector<std::string>{"history"}, std::vector<std::string>{"history", "fib_console_stream"}}) {
    std::vector<std::string> arguments = listing;
    arguments.insert(arguments.end(), {"--store", s.store, "--html", "-"});
    const CommandResult result = run_suite(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with("<!DOCTYPE html>")) << result.out.substr(0, 200);
    EXPECT_THAT(result.err, HasSubstr("@1 "));
    EXPECT_THAT(result.out, Not(HasSubstr("@1 ")));
    EXPECT_THAT(result.err, Not(HasSubstr("<!DOCTYPE")));
  }
}

// ---------------------------------------------------------------------------
// A comparison that compares nothing.

// The results of one fib_console_stream run in the store's folder, as JSON.
Json results_of(const StoreWithARun& s, const std::string& name) {
  const std::string path = s.fixtures.path() + "/" + name;
  const CommandResult made = run_suite(s.run({"--no-store", "--json", path}));
  EXPECT_EQ(made.status, 0) << made.err;
  std::filesystem::remove(s.fixtures.file("fib_console_stream.ran"));
  return Json::parse(read_file(path));
}

TEST(CompareGate, AnEarlierRunThatHoldsNoneOfTheProgramsOrIsDatedLaterIsRefusedBeforeAnythingRuns) {
  const StoreWithARun s;
  const std::string f = s.fixtures.path();
  Json future = results_of(s, "future.json");
  future["context"]["date"] = "2999-01-01 00:00:00 +0000";
  write_file(f + "/future.json", future.dump(2));
  // The earlier run's fib_console_stream failed there.
  s.fixtures.replace("fib_console_stream", "exit 3\n");
  EXPECT_EQ(run_suite(s.run({"--no-store", "--json", f + "/failed.json"})).status, 1);
  s.fixtures.replace("fib_console_stream", noting_fib_stream());
  const std::vector<Refusal> cases{
      {{"--programs", f, "--only", "fib_console_print", "--store", s.store, "--compare", "last",
        "--fail-if-slower", "0"},
       "--compare @1: it holds no measured run of the programs chosen now"},
      {s.run({"--no-store", "--compare", f + "/failed.json", "--fail-if-slower", "0"}),
       "failed.json: it holds no measured run"},
      {s.run({"--no-store", "--compare", f + "/future.json", "--fail-if-slower", "0"}),
       "future.json: it is dated 2999-01-01 00:00:00 +0000, later than now"},
      {s.run({"--no-store", "--compare", f + "/future.json"}), "later than now"},
  };
  expect_refused(s, cases);
}

TEST(CompareGate, AComparisonLeftWithNothingByThisRunsFailuresFailsTheGateWithStatusTwo) {
  const StoreWithARun s;
  const std::string f = s.fixtures.path();
  results_of(s, "earlier.json");
  // Now fib_console_stream fails and fib_console_print, not in the earlier
  // run, passes: nothing is compared, and the gate does not pass.
  s.fixtures.replace("fib_console_stream", "exit 3\n");
  const CommandResult result =
      run_suite({"--programs", f, "--only", "fib_console_stream", "fib_console_print", "--no-store",
                 "--compare", f + "/earlier.json", "--fail-if-slower", "0"});
  EXPECT_EQ(result.status, 2) << result.out << result.err;
  EXPECT_THAT(result.err, HasSubstr("earlier.json: no program measured now was measured in it"));
  EXPECT_THAT(result.out, HasSubstr("fib_console_print"));  // the run is still reported
}

// ---------------------------------------------------------------------------
// The suite's own results files, and what the comparison says of them.

TEST(ResultsFileTimes, TheSuitesOwnFileWithAZeroTimeImportsAndImpossibleTimesAreRefused) {
  struct Case {
    const char* name;
    double time_ms;
    double step_ms;
    int status;
    const char* said;
  };
  const FixtureFolder fixtures;
  // A clock of 1 ms steps prints 0 for a fast pass of 15,000,001 loops: the
  // suite keeps that run.
  std::string zero = suite_test::good_fixture("loop_console_plain");
  zero.replace(zero.find(" 812 msec"), 9, " 0 msec");
  fixtures.replace("loop_console_plain", zero);
  const std::string own = fixtures.path() + "/own.json";
  ASSERT_EQ(
      run_suite({"--programs", fixtures.path(), "--only", "loop_console_plain", "--no-store", "--json", own})
          .status,
      0);
  const Json file = Json::parse(read_file(own));
  ASSERT_EQ(file["results"][0]["times_ms"][0], 0);
  const double step_ms = file["results"][0]["step_ms"];
  const Case cases[] = {
      {"as written", 0, step_ms, 0, "stored as @1"},
      {"negative", -6, step_ms, 2, "\"times_ms\" holds a negative time"},
      {"zero at a fine step", 0, 1e-6, 2, "\"times_ms\": the time 0 ms cannot be true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json changed = file;
    changed["results"][0]["times_ms"][0] = c.time_ms;
    changed["results"][0]["median_ms"] = c.time_ms;
    changed["results"][0]["mean_ms"] = c.time_ms;
    changed["results"][0]["min_ms"] = c.time_ms;
    changed["results"][0]["max_ms"] = c.time_ms;
    changed["results"][0]["step_ms"] = c.step_ms;
    const std::string path = fixtures.path() + "/changed.json";
    write_file(path, c.time_ms == 0 && c.step_ms == step_ms ? read_file(own) : changed.dump(2));
    const std::string store = fixtures.path() + "/" + c.name + ".db";
    const CommandResult imported = run_suite({"import", path, "--store", store});
    EXPECT_EQ(imported.status, c.status) << imported.out << imported.err;
    EXPECT_THAT(imported.out + imported.err, HasSubstr(c.said));
    const CommandResult compared = run_suite(
        {"--programs", fixtures.path(), "--only", "loop_console_plain", "--no-store", "--compare", path});
    EXPECT_EQ(compared.status == 2, c.status == 2) << compared.err;
  }
}

TEST(ComparedLine, NamesTheEarlierRunsHost) {
  const FixtureFolder fixtures;
  const std::string earlier = fixtures.path() + "/earlier.json";
  ASSERT_EQ(run_suite({"--programs", fixtures.path(), "--only", "fib_console_stream", "--no-store", "--json",
                       earlier})
                .status,
            0);
  Json file = Json::parse(read_file(earlier));
  file["context"]["host"] = "bench-host-7";
  write_file(earlier, file.dump(2));
  const CommandResult result = run_suite(
      {"--programs", fixtures.path(), "--only", "fib_console_stream", "--no-store", "--compare", earlier});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("Compared: [1] " + earlier + ": host bench-host-7, "));
}

// ---------------------------------------------------------------------------
// The progress line on a terminal.

TEST(ProgressLine, ATerminalThatCannotRedrawGetsOneLinePerRunAndNoErase) {
  struct Case {
    const char* term;  // nullptr: TERM unset
    bool redrawn;
  };
  const FixtureFolder fixtures;
  const Case cases[] = {{"xterm", true}, {"dumb", false}, {"", false}, {nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term == nullptr ? "unset" : c.term);
    test_support::PtyOptions options;
    options.env = suite_test::no_display_environment();
    options.env.push_back(suite_test::data_home_environment());
    options.env.push_back(c.term == nullptr ? std::string("TERM") : std::string("TERM=") + c.term);
    test_support::PtySession session(suite_test::command_path(),
                                     {"--programs", fixtures.path(), "--only", "fib_console_stream",
                                      "fib_console_print", "--repeat", "2", "--no-store"},
                                     options);
    ASSERT_EQ(session.wait_exit(std::chrono::seconds(60)), 0) << session.output();
    const std::string& output = session.output();
    EXPECT_EQ(output.find("\x1b[K") != std::string::npos, c.redrawn) << output;
    if (!c.redrawn) {
      // One line per run, counted over the suite's four runs.
      EXPECT_THAT(output, HasSubstr("cpubench: run 1 of 4, fib_console_"));
      EXPECT_THAT(output, HasSubstr(" ...\r\ncpubench: run 2 of 4, fib_console_"));
      EXPECT_THAT(output, HasSubstr(" ...\r\ncpubench: run 4 of 4, fib_console_"));
    }
  }
}

}  // namespace
