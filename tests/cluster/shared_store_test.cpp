// The suite command against a shared store on a real PostgreSQL server that
// each test starts: a run saved, listed and exported as with a file, the
// store named by CPUBENCH_STORE, a reader that may only read, a server that
// refuses or cannot be reached (refused before any program runs), ten
// suites saving at once, a suite killed during its save (no part of its run
// stays), a server lost during the run (the run kept in the
// local store, then pushed), no password anywhere, and a fleet of identical
// machines with one slowed among them (machines --peers).
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include <signal.h>  // kill

#include <chrono>      // the bounded waits
#include <cstdlib>     // setenv of the test's own password file
#include <filesystem>  // the test's files
#include <fstream>     // the results file
#include <sstream>     // a file read whole
#include <thread>      // suites at once

#include "suite/store/postgres.h"
#include "tests/suite/stored_results.h"  // the fleet with one slowed machine
#include "tests/suite/suite_fixtures.h"
#include "tests/support/postgres_server.h"

namespace {

using namespace std::chrono_literals;
using suite_test::CommandResult;
using suite_test::FixtureFolder;
using suite_test::run_suite;
using test_support::PostgresServer;
using testing::HasSubstr;
using testing::Not;

std::string read_whole(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Waits, up to a generous bound, for `path` to appear.
bool appears(const std::filesystem::path& path) {
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Waits, up to a generous bound, until `holds` says yes.
template <class Check>
bool comes_true(Check holds) {
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The process ids of this process's children (each of its threads') that
// run the suite command.
std::vector<pid_t> suites_started() {
  std::vector<pid_t> pids;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream list(task.path() / "children");
    for (pid_t pid = 0; list >> pid;) {
      std::string name;
      std::ifstream("/proc/" + std::to_string(pid) + "/comm") >> name;
      if (name == "cpubench") pids.push_back(pid);
    }
  }
  return pids;
}

class SharedStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = test_support::postgres_missing(); !why.empty()) GTEST_SKIP() << why;
    server_ = std::make_unique<PostgresServer>();
    // Apart from the server's folder, so that it outlives the server.
    local_ = std::filesystem::path(fixtures_.path()) / "local-data";
  }

  // A quick run on the fixtures (one program, `runs` runs) into `store`.
  std::vector<std::string> quick_run(const std::string& store, std::vector<std::string> more = {},
                                     const std::string& runs = "3") const {
    std::vector<std::string> arguments{
        "--programs", fixtures_.path(), "--only", "fib_console_stream", "--repeat", runs, "--store", store};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  }

  // The command with the server's password file, and a local data folder
  // of this test's own.
  CommandResult suite(const std::vector<std::string>& arguments,
                      std::vector<std::string> changes = {}) const {
    changes.insert(changes.begin(), {"PGPASSFILE=" + server_->password_file().string(), "PGPASSWORD",
                                     "PGSERVICE", "XDG_DATA_HOME=" + local_.string()});
    return run_suite(arguments, suite_test::Display::as_is, changes);
  }

  // The program makes `started`, then waits for `go_on` (a minute at most)
  // before it does as the real one does.
  void wait_in_program(const std::filesystem::path& started, const std::filesystem::path& go_on) const {
    fixtures_.replace("fib_console_stream", "touch '" + started.string() + "'\ni=0\nwhile [ ! -e '" +
                                                go_on.string() +
                                                "' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n" +
                                                suite_test::good_fixture("fib_console_stream"));
  }

  std::string stored_runs() const {
    return server_->query(server_->admin(), "SELECT count(*) FROM suite_runs");
  }

  std::unique_ptr<PostgresServer> server_;
  FixtureFolder fixtures_;
  std::filesystem::path local_;
};

TEST_F(SharedStoreTest, RunIsSavedListedAndExportedAsWithAFileAndNoPasswordAppears) {
  const std::string address = server_->address(server_->writer());
  const auto json = server_->folder() / "run.json";
  std::vector<CommandResult> results;
  const auto& run = results.emplace_back(suite(quick_run(address, {"--json", json.string()})));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("cpubench: saved as @1 in " + address + "\n"));
  EXPECT_EQ(stored_runs(), "1");

  // CPUBENCH_STORE names the store; --store overrides it.
  const std::vector<std::string> from_environment{"CPUBENCH_STORE=" + address};
  const auto& listed = results.emplace_back(suite({"history"}, from_environment));
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_THAT(listed.out, HasSubstr("@1 "));
  const auto& overridden = results.emplace_back(
      suite({"history", "--store", (server_->folder() / "x.sqlite").string()}, from_environment));
  EXPECT_THAT(overridden.out, Not(HasSubstr("@1 ")));

  const auto& program = results.emplace_back(suite({"history", "fib_console_stream"}, from_environment));
  EXPECT_EQ(program.status, 0) << program.err;
  EXPECT_THAT(program.out, HasSubstr("fib_console_stream"));
  const auto page = server_->folder() / "history.html";
  const auto& html = results.emplace_back(suite({"history", "--html", page.string()}, from_environment));
  EXPECT_EQ(html.status, 0) << html.err;
  EXPECT_THAT(read_whole(page), HasSubstr("fib_console_stream"));

  const auto& exported = results.emplace_back(suite({"export", "1"}, from_environment));
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out, read_whole(json));
  const auto& imported = results.emplace_back(suite({"import", json.string()}, from_environment));
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_THAT(imported.out, HasSubstr("already stored as @1"));
  EXPECT_EQ(stored_runs(), "1");

  const auto& machines = results.emplace_back(suite({"machines"}, from_environment));
  EXPECT_EQ(machines.status, 0) << machines.err;
  EXPECT_THAT(machines.out, HasSubstr("fib_console_stream"));
  for (const char* compared : {"@1", "last"}) {
    const auto& compare = results.emplace_back(suite(quick_run(address, {"--compare", compared})));
    EXPECT_EQ(compare.status, 0) << compared << ": " << compare.err;
    EXPECT_THAT(compare.out, HasSubstr("Compared: [1] @")) << compared;
  }

  const std::string password = server_->writer().password;
  for (const CommandResult& result : results) {
    EXPECT_THAT(result.out + result.err, Not(HasSubstr(password)));
  }
  EXPECT_THAT(read_whole(json), Not(HasSubstr(password)));
  EXPECT_THAT(server_->dump(), Not(HasSubstr(password)));
}

TEST_F(SharedStoreTest, ReaderMayListAndExportButNotRunASuite) {
  ASSERT_EQ(suite(quick_run(server_->address(server_->writer()))).status, 0);
  const std::string reader = server_->address(server_->reader());
  for (const std::vector<std::string>& command : {std::vector<std::string>{"history"},
                                                  {"history", "fib_console_stream"},
                                                  {"machines"},
                                                  {"export", "1"}}) {
    std::vector<std::string> arguments = command;
    arguments.insert(arguments.end(), {"--store", reader});
    const CommandResult read = suite(arguments);
    EXPECT_EQ(read.status, 0) << command.front() << ": " << read.err;
    EXPECT_FALSE(read.out.empty()) << command.front();
  }
  const CommandResult run = suite(quick_run(reader));
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr(reader));
  EXPECT_THAT(run.err, HasSubstr("permission denied"));
  EXPECT_THAT(run.err, Not(HasSubstr("cpubench: [1/")));  // no program started
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(stored_runs(), "1");
}

TEST_F(SharedStoreTest, ServerThatRefusesOrCannotBeReachedIsNamedBeforeAnyProgramRuns) {
  const std::string writer = server_->address(server_->writer());
  const std::string elsewhere = "postgresql://" + server_->writer().name +
                                "@/cpubench?host=" + (server_->folder() / "nowhere").string() +
                                "&port=" + std::to_string(server_->port());
  struct Case {
    std::string name, address, password_file, reason;
  };
  const std::vector<Case> cases{
      {"wrong password", writer, server_->password_file_with(server_->writer(), "not-the-password").string(),
       "password authentication failed"},
      {"unreachable", elsewhere, server_->password_file().string(), "No such file or directory"},
  };
  for (const Case& c : cases) {
    const CommandResult run = suite(quick_run(c.address), {"PGPASSFILE=" + c.password_file});
    EXPECT_EQ(run.status, 2) << c.name << ": " << run.err;
    EXPECT_THAT(run.err, HasSubstr(c.address)) << c.name;
    EXPECT_THAT(run.err, HasSubstr(c.reason)) << c.name;
    EXPECT_THAT(run.err, Not(HasSubstr("cpubench: [1/"))) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
  }
  // Nothing was made on the server.
  EXPECT_EQ(server_->query(server_->admin(), "SELECT to_regclass('suite_runs') IS NULL"), "t");
}

TEST_F(SharedStoreTest, TenSuitesSavingAtOnceAllLand) {
  const std::string address = server_->address(server_->writer());
  std::vector<CommandResult> results(10);
  {
    std::vector<std::jthread> suites;
    for (CommandResult& result : results) suites.emplace_back([&] { result = suite(quick_run(address)); });
  }
  for (const CommandResult& result : results) EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(stored_runs(), "10");
  EXPECT_EQ(server_->query(server_->admin(), "SELECT count(*) FROM program_runs"), "30");
}

TEST_F(SharedStoreTest, SuiteKilledDuringASaveLeavesNoPartOfItsRun) {
  const auto started = std::filesystem::path(fixtures_.path()) / "started";
  const auto go_on = std::filesystem::path(fixtures_.path()) / "go-on";
  wait_in_program(started, go_on);
  const std::string address = server_->address(server_->writer());
  setenv("PGPASSFILE", server_->password_file().c_str(), 1);
  suite::store::PostgresDatabase admin(server_->address(server_->admin()));
  const std::int64_t admin_session = admin.integer("SELECT pg_backend_pid()");
  const auto waiting_saves = [&] {
    return server_->query(server_->admin(),
                          "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'cpubench' "
                          "AND wait_event_type = 'Lock'");
  };
  CommandResult run;
  {
    std::jthread suite_thread([&] { run = suite(quick_run(address, {}, "1")); });
    ASSERT_TRUE(appears(started));
    // The save's rows of the run's programs wait for this lock, after its
    // row of the run went in.
    admin.execute("BEGIN; LOCK TABLE program_runs IN ACCESS EXCLUSIVE MODE");
    std::ofstream(go_on).put('\n');
    ASSERT_TRUE(comes_true([&] { return waiting_saves() == "1"; }));
    const std::vector<pid_t> suites = suites_started();
    ASSERT_EQ(suites.size(), 1u);
    kill(suites.front(), SIGKILL);
  }
  EXPECT_EQ(run.status, 128 + SIGKILL);
  admin.execute("ROLLBACK");
  ASSERT_TRUE(comes_true([&] {
    return server_->query(
               server_->admin(),
               "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'cpubench' AND pid <> $1",
               {std::to_string(admin_session)}) == "0";
  }));
  for (const char* table : {"suite_runs", "program_results", "program_runs"}) {
    EXPECT_EQ(server_->query(server_->admin(), std::string("SELECT count(*) FROM ") + table), "0") << table;
  }
  // The next suite saves its run whole.
  ASSERT_EQ(suite(quick_run(address)).status, 0);
  EXPECT_EQ(stored_runs(), "1");
  EXPECT_EQ(server_->query(server_->admin(), "SELECT count(*) FROM program_runs"), "3");
}

TEST_F(SharedStoreTest, ServerLostDuringTheRunKeepsTheRunLocallyAndPushSendsIt) {
  // The program says that it runs, then waits for the test to stop the
  // server.
  const auto started = std::filesystem::path(fixtures_.path()) / "started";
  const auto go_on = std::filesystem::path(fixtures_.path()) / "go-on";
  wait_in_program(started, go_on);
  const std::string address = server_->address(server_->writer());
  CommandResult run;
  {
    std::jthread suite_thread([&] { run = suite(quick_run(address, {}, "1")); });
    ASSERT_TRUE(appears(started));
    server_->stop();
    std::ofstream(go_on).put('\n');
  }
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_THAT(run.out, HasSubstr("fib_console_stream"));  // the table
  EXPECT_THAT(run.err, HasSubstr("the run was not saved in the shared store"));
  const std::string local = (local_ / "cpu-bench-suite" / "results.sqlite").string();
  EXPECT_THAT(run.err, HasSubstr("it is kept in the local store " + local + " as @1"));

  // A new server takes the kept run, once.
  server_ = std::make_unique<PostgresServer>();
  const std::string shared = server_->address(server_->writer());
  for (const char* said : {"@1: stored as @1", "@1: already stored as @1"}) {
    const CommandResult pushed = suite({"push", "--store", shared});
    EXPECT_EQ(pushed.status, 0) << pushed.err;
    EXPECT_THAT(pushed.out + pushed.err, Not(HasSubstr(server_->writer().password)));
    EXPECT_THAT(pushed.out, HasSubstr(said));
  }
  EXPECT_EQ(stored_runs(), "1");
}

TEST_F(SharedStoreTest, PeersNameTheSlowedMachineOfAFleetAsWithAFile) {
  std::vector<std::string> import{"import", "--store", server_->address(server_->writer())};
  for (const std::string& file : suite_test::fleet_files(fixtures_.path())) import.push_back(file);
  const CommandResult imported = suite(import);
  ASSERT_EQ(imported.status, 0) << imported.err;
  // A role that may only read sees the fleet too.
  const CommandResult listed = suite({"machines", "--peers", "--store", server_->address(server_->reader())});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, suite_test::fleet_peers_text);
}

}  // namespace
