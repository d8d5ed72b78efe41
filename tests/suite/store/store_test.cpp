// The results store as its user meets it: the suite command run on the
// fixture programs against real SQLite files in a temporary folder, and the
// files looked into with SQLite afterwards.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>
#include <signal.h>  // SIGKILL
#include <sqlite3.h>
#include <sys/stat.h>  // chmod
#include <unistd.h>    // mkdtemp, geteuid

#include <chrono>      // the deadlines of the waits for a sign
#include <filesystem>  // the store's folder
#include <fstream>     // results files
#include <optional>    // the suites' ends
#include <sstream>     // reading files
#include <thread>      // the pause between looks for a sign
#include <tuple>       // the clock columns with their readings

#include <nlohmann/json.hpp>  // results files changed by the tests

#include "process/process.h"      // the suites started and killed by the test
#include "process/wait_status.h"  // their exit status
#include "stored_results.h"
#include "suite/output/json.h"
#include "suite/store/views.h"
#include "suite_fixtures.h"
#include "tests/support/files.h"
#include "tests/support/pty_session.h"  // the listings on a terminal

namespace {

using test_support::read_file;
using test_support::write_file;

using suite_test::Display;
using suite_test::FixtureFolder;
using testing::HasSubstr;
using testing::Not;

// The suite as in a user's shell without a display, so that the windowed
// programs (which have no fixtures) are skipped.
suite_test::CommandResult run_suite(const std::vector<std::string>& arguments) {
  // Calls elsewhere in this file that pass a Display reach suite_test::run_suite without naming
  // its namespace: this function takes one argument, and the other is found through the type of
  // Display.
  return suite_test::run_suite(arguments, Display::none);
}

// Line ends are dropped and empty lines kept: "a\n\nb\n" gives "a", "" and "b". A last line
// without its line end counts too, and a carriage return stays on its line, which matters for
// output from a terminal.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// A temporary folder for the stores of one test.
class TempFolder {
 public:
  // mkdtemp writes the chosen name over the X's in place, so it needs a buffer that may be
  // changed; path_ then takes a copy of the result.
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "suite-store-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  // The owner's rights are put back first, because a folder that may not be written cannot be
  // emptied. Errors go into a code that nobody reads, as the throwing forms could throw out of a
  // destructor.
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the folder while the original still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // Joins the name to the folder and creates nothing, so a test can name a store that does not
  // exist yet.
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The test's own look into a store file, read only.
class Look {
 public:
  // Opened for reading, a store that is not there is a failure and is not created by the look
  // itself. SQLite gives a handle even when the opening fails, so its message can be read here and
  // the destructor can close it.
  explicit Look(const std::filesystem::path& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(db_);
    }
  }
  // sqlite3_close refuses a connection with open statements; text() finalizes the ones it
  // prepares, so none is left here.
  ~Look() { sqlite3_close(db_); }
  Look(const Look&) = delete;
  Look& operator=(const Look&) = delete;

  // The first column of the first row, as text.
  std::string text(const std::string& sql) const {
    sqlite3_stmt* statement = nullptr;
    // An SQL error comes back as text, so the comparison in the test fails and shows SQLite's
    // message.
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      return std::string("error: ") + sqlite3_errmsg(db_);
    }
    std::string value;
    // No row, a NULL and an empty string all give "". Queries that must tell them apart turn NULL
    // into a word with quote() or coalesce().
    if (sqlite3_step(statement) == SQLITE_ROW) {
      const auto* bytes = sqlite3_column_text(statement, 0);
      // Copied now, since the bytes belong to the statement and are gone once it is finalized.
      if (bytes != nullptr) value = reinterpret_cast<const char*>(bytes);
    }
    sqlite3_finalize(statement);
    return value;
  }
  // Meant for queries that give a number: an empty result or an "error: ..." text makes stoll
  // throw, which GoogleTest reports as a failure of the test.
  long long number(const std::string& sql) const { return std::stoll(text(sql)); }

 private:
  sqlite3* db_ = nullptr;
};

// The job step columns of the stored run `id`, each as SQL quotes it:
// "'lab' 'cpu' '42' '0' 'n7'", "NULL NULL NULL NULL NULL" outside a job.
std::string slurm_columns(const std::filesystem::path& store, int id) {
  // quote() gives the word NULL for a null column. Joined bare, a single null column would make
  // the whole text null, since || with NULL is NULL; and an empty string, shown as '', has to stay
  // distinct from it.
  return Look(store).text(
      "SELECT quote(slurm_cluster) || ' ' || quote(slurm_partition) || ' ' || quote(slurm_job) || ' ' || "
      "quote(slurm_step) || ' ' || quote(slurm_node) FROM suite_runs WHERE id = " +
      std::to_string(id));
}

// Opens the file to write and creates it if need be, so it serves both to build stores by hand and
// to alter those the suite made. The SQL may hold several statements; sqlite3_exec runs them in
// order and stops at the first error.
void run_sql(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  // The message is allocated by SQLite and freed with its own function, which accepts the null
  // left by a success.
  sqlite3_free(message);
  sqlite3_close(db);
}

// A quick run on the fixtures: one program, three runs.
std::vector<std::string> quick_run(const FixtureFolder& fixtures, const std::filesystem::path& store,
                                   std::vector<std::string> more = {}) {
  // The places in this list matter: AStoreThatMayOnlyBeReadIsReadAndNeverCalledDamaged erases
  // --store and its value by their positions 6 and 7. New options belong at the end, where `more`
  // is added.
  std::vector<std::string> arguments{
      "--programs", fixtures.path(), "--only",      "fib_console_stream", "--repeat",
      "3",          "--store",       store.string()};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// Every run in the store holds all of its programs and all of their runs,
// as its results file lists them; and the file is sound.
void expect_whole_runs(const std::filesystem::path& store) {
  const Look look(store);
  // integrity_check also compares each index with its table, which quick_check leaves out.
  EXPECT_EQ(look.text("PRAGMA integrity_check"), "ok");
  // Counts the runs whose program rows differ in number from the "results" array of the JSON
  // stored with them, so a run saved in part makes the count more than 0.
  EXPECT_EQ(look.number("SELECT count(*) FROM suite_runs r WHERE "
                        "(SELECT count(*) FROM program_results p WHERE p.run_id = r.id) != "
                        "json_array_length(r.results_json, '$.results')"),
            0);
  // The same one level down: a program that passed must have as many rows of times as its suite
  // run had repeats. Failed programs are exempt, as they may have stopped early.
  EXPECT_EQ(look.number("SELECT count(*) FROM program_results p WHERE p.ok = 1 AND "
                        "(SELECT count(*) FROM program_runs x WHERE x.result_id = p.id) != "
                        "(SELECT repeat FROM suite_runs r WHERE r.id = p.run_id)"),
            0);
}

// A results file of another machine: one program with these times.
std::string machine_file(const std::string& host, const std::string& cpu, const std::vector<double>& times_ms,
                         const std::string& date, const std::string& flags = "",
                         const std::string& commit = "abc1234") {
  // The core count is fixed at 4, which the listings show as "(4 cores)". The date comes before
  // flags and commit in the parameters but last in the machine's fields, so the order changes
  // here.
  return suite_test::results_file({host, cpu, 4, flags, commit, date}, {{"fib_console_stream", times_ms}});
}

// Waits (up to a minute) until `ready` holds, looking every 10 ms.
bool wait_for(const std::function<bool()>& ready) {
  // The steady clock keeps the deadline right if the system's time is set meanwhile. `ready` is
  // asked before the deadline is looked at, so it runs at least once, and false means that the
  // time ran out.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Starts the suite and returns at once, for the tests that kill it or run two together. The caller
// has to reap the child, by waiting for it or by kill_and_reap.
process::DetachedChild start_suite(const std::vector<std::string>& arguments,
                                   const std::filesystem::path& out) {
  std::vector<std::string> environment = suite_test::no_display_environment();
  // The data folder of the tests, so that a suite started here keeps off the user's own store.
  environment.push_back(suite_test::data_home_environment());
  const process::ExecImage image(suite_test::command_path(), arguments,
                                 process::environment_with(environment), process::ExecFailure::quiet);
  process::DetachedOptions options;
  options.out.path = out.string();
  // Errors go to a file beside the output, named with .err added; the test of two suites reads it
  // under that name.
  options.err.path = out.string() + ".err";
  return process::start_detached(image, options);
}

// The reaping calls give the raw status of the wait, which is decoded here before a test compares
// it with an exit status.
int shell_status(int wait_status) { return process::decode_wait_status(wait_status).shell_status(); }

TEST(StoreRuns, EachRunIsSavedAndListedNewestFirstWithItsHistory) {
  const FixtureFolder fixtures;
  const TempFolder folder;
  const auto store = folder / "results.sqlite";
  // Three values for each of the two runs: the first has the median 510, the second 620. Every
  // time of the second is above every time of the first, which the verdict "slower" below needs.
  fixtures.replace("fib_console_stream", suite_test::fib_stream_printing({500, 520, 510, 600, 640, 620}));
  const auto first = run_suite(quick_run(fixtures, store));
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_THAT(first.err, HasSubstr("cpubench: saved as @1 in " + store.string() + "\n"));
  const auto second = run_suite(quick_run(fixtures, store));
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_THAT(second.err, HasSubstr("cpubench: saved as @2 in "));

  const auto listed = run_suite({"history", "--store", store.string()});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const auto lines = lines_of(listed.out);
  // The header and one line for each run.
  ASSERT_EQ(lines.size(), 3U) << listed.out;
  EXPECT_TRUE(lines[0].starts_with("run  date ")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("@2  ")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("@1  ")) << lines[2];
  EXPECT_THAT(lines[1], HasSubstr("1 program"));
  EXPECT_THAT(lines[1], Not(HasSubstr("failed")));

  const auto history = run_suite({"history", "fib_console_stream", "--store", store.string()});
  ASSERT_EQ(history.status, 0) << history.err;
  EXPECT_THAT(history.out, HasSubstr("fib_console_stream:\n"));
  EXPECT_THAT(history.out, HasSubstr("trend \u2581\u2588\n"));  // 510 then 620
  EXPECT_THAT(history.out, HasSubstr("510.0"));
  // (620 - 510) / 510 = 0.2157, shown as +21.6%.
  EXPECT_THAT(history.out, HasSubstr("620.0  +21.6%  slower\n"));

  // The same medians as a trend chart on a page, one point per stored run.
  const auto page_file = folder / "history.html";
  const auto charted =
      run_suite({"history", "fib_console_stream", "--store", store.string(), "--html", page_file.string()});
  ASSERT_EQ(charted.status, 0) << charted.err;
  const std::string page = read_file(page_file);
  EXPECT_THAT(page, HasSubstr("<figure class=\"plot trend\" data-program=\"fib_console_stream\">"));
  EXPECT_THAT(page, HasSubstr("<li class=\"series-key\">"));
  EXPECT_THAT(page, HasSubstr("@1"));
  EXPECT_THAT(page, HasSubstr("@2"));
  EXPECT_THAT(page, HasSubstr("510"));
  EXPECT_THAT(page, HasSubstr("620"));
  EXPECT_THAT(page, Not(HasSubstr("<script")));

  const Look look(store);
  // Two suite runs of one program with three times each.
  EXPECT_EQ(look.number("SELECT count(*) FROM program_runs"), 6);
  // Ordered by rowid, so this checks that the times were stored in the order they were measured
  // and not sorted for the median.
  EXPECT_EQ(look.text("SELECT group_concat(ms) FROM (SELECT ms FROM program_runs ORDER BY rowid)"),
            "500.0,520.0,510.0,600.0,640.0,620.0");
  // The WAL mode is written in the database file itself, so this separate connection sees what the
  // suite set.
  EXPECT_EQ(look.text("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(look.text("PRAGMA user_version"), std::to_string(suite::store::schema_version));
  EXPECT_THAT(look.text("SELECT options FROM suite_runs WHERE id = 1"),
              HasSubstr("--only fib_console_stream"));
}

// The machine's state of a run, as its results file has it, is in the run's
// columns: whatever this machine shows, each reading is null exactly where
// the file's is, and the same where it is not.
TEST(StoreRuns, TheMachinesStateIsKeptInItsColumnsAsTheResultsFileHasIt) {
  const FixtureFolder fixtures;
  const TempFolder folder;
  const auto store = folder / "results.sqlite";
  const auto file = folder / "run.json";
  // One run writes both the results file and the store, so the two describe the same moment and
  // can be compared value by value, even for readings such as the clock that change from run to
  // run.
  ASSERT_EQ(run_suite(quick_run(fixtures, store, {"--json", file.string()})).status, 0);
  const auto machine = nlohmann::json::parse(read_file(file))["context"]["machine"];
  const Look look(store);
  // Reads a column as text with the word null for NULL, which Look::text alone would give as an
  // empty string.
  const auto column = [&](const std::string& name) {
    return look.text("SELECT coalesce(CAST(" + name + " AS TEXT), 'null') FROM suite_runs WHERE id = 1");
  };
  // The file has a list of numbers and the column a text, so the list goes through the suite's own
  // cpu_list_text before the comparison. An empty list is not null and has to stay apart from a
  // missing reading.
  const auto cpu_list = [](const nlohmann::json& cpus) {
    if (cpus.is_null()) return std::string("null");
    std::vector<int> numbers;
    for (const auto& cpu : cpus) numbers.push_back(cpu.get<int>());
    return suite::cpu_list_text(numbers);
  };
  // SQLite has no boolean type, so true and false are compared as 1 and 0.
  const auto flag = [](const nlohmann::json& value) {
    return value.is_null() ? std::string("null") : std::string(value.get<bool>() ? "1" : "0");
  };
  EXPECT_EQ(column("smt"), machine["smt"].is_null() ? "null" : machine["smt"].get<std::string>());
  EXPECT_EQ(column("isolated_cpus"), cpu_list(machine["isolated"]));
  EXPECT_EQ(column("nohz_full_cpus"), cpu_list(machine["nohz_full"]));
  EXPECT_EQ(column("boost"), flag(machine["boost"]));
  EXPECT_EQ(column("virtual_machine"), flag(machine["virtual_machine"]));
  // Each entry names a column, the member of the file that it comes from and the place in that
  // member's array: clock_mhz holds the low clock at 0 and the high one at 1.
  for (const auto& [name, reading, end] :
       {std::tuple{"clock_low_mhz", "clock_mhz", 0}, std::tuple{"clock_high_mhz", "clock_mhz", 1},
        std::tuple{"max_clock_mhz", "max_clock_mhz", 1}}) {
    SCOPED_TRACE(name);
    if (machine[reading].is_null()) {
      EXPECT_EQ(column(name), "null");
    } else {
      // Compared as numbers, since SQLite and JSON may write the same value differently.
      EXPECT_DOUBLE_EQ(std::stod(column(name)), machine[reading][end].get<double>());
    }
  }
}

TEST(StoreRuns, TheMachineIsTheNodeInASlurmJobAndMachineNamesItAnywhere) {
  const FixtureFolder fixtures;
  // Each case: the environment, the options, the machine's name, and the job
  // step as the results file, the report and the store's columns keep it
  // (none outside a job).
  struct Case {
    std::vector<std::string> environment, arguments;
    std::string machine, slurm_member, context_line, columns;
  };
  const std::vector<std::string> in_job{"SLURM_CLUSTER_NAME=lab", "SLURM_JOB_PARTITION=cpu",
                                        "SLURM_JOB_ID=42", "SLURM_STEP_ID=0", "SLURMD_NODENAME=n7"};
  const std::string member =
      "\"slurm\": {\"cluster\": \"lab\", \"partition\": \"cpu\", \"job\": \"42\", \"step\": \"0\", \"node\": "
      "\"n7\"}\n";
  const std::string line = "Cluster:  cluster lab, partition cpu, job 42, step 0, node n7\n";
  // An entry with "=" sets a variable and one without takes it out of the environment, so that a
  // job in which the tests themselves run does not show through. In the third case the job has an
  // id and a node but no more: the fields that are missing are empty strings. In the last there is
  // no job id, so there is no job, and all five columns are NULL.
  const std::vector<Case> cases{
      {in_job, {}, "n7", member, line, "'lab' 'cpu' '42' '0' 'n7'"},
      {in_job, {"--machine", "lab-9"}, "lab-9", member, line, "'lab' 'cpu' '42' '0' 'n7'"},
      {{"SLURM_JOB_ID=43", "SLURMD_NODENAME=n8", "SLURM_CLUSTER_NAME", "SLURM_JOB_PARTITION",
        "SLURM_STEP_ID"},
       {},
       "n8",
       "\"slurm\": {\"cluster\": \"\", \"partition\": \"\", \"job\": \"43\", \"step\": \"\", \"node\": "
       "\"n8\"}\n",
       "Cluster:  job 43, node n8\n",
       "'' '' '43' '' 'n8'"},
      {{"SLURM_JOB_ID", "SLURMD_NODENAME"},
       {"--machine", "lab-9"},
       "lab-9",
       "",
       "",
       "NULL NULL NULL NULL NULL"},
  };
  for (const Case& c : cases) {
    // A new store for each case, so that its run is @1.
    const TempFolder folder;
    const auto store = folder / "results.sqlite";
    // The display is left as it is, and the case's changes are what the suite sees of a job.
    const auto run = run_suite(quick_run(fixtures, store, c.arguments), Display::as_is, c.environment);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto exported = run_suite({"export", "1", "--store", store.string()});
    EXPECT_THAT(exported.out, HasSubstr("\"host\": \"" + c.machine + "\"")) << c.machine;
    // Outside a job the member and the line are left out altogether rather than shown empty.
    if (c.slurm_member.empty()) {
      EXPECT_THAT(exported.out, Not(HasSubstr("\"slurm\"")));
      EXPECT_THAT(run.out, Not(HasSubstr("Cluster:")));
    } else {
      EXPECT_THAT(exported.out, HasSubstr(c.slurm_member)) << c.machine;
      EXPECT_THAT(run.out, HasSubstr(c.context_line)) << c.machine;
    }
    EXPECT_EQ(slurm_columns(store, 1), c.columns) << c.machine;
  }
}

TEST(StoreRuns, NoStoreKeepsNothingAndTheDefaultStoreIsInTheDataFolder) {
  const FixtureFolder fixtures;
  const auto default_store =
      std::filesystem::path(suite_test::data_home()) / "cpu-bench-suite/results.sqlite";
  std::error_code ignored;
  // The data folder is shared by the tests of this program, so a default store left by another is
  // removed; that it may not exist is no error. Without this the check for its absence and the
  // count of 1 below would depend on the order of the tests.
  std::filesystem::remove(default_store, ignored);
  const auto kept = run_suite({"--programs", fixtures.path(), "--only", "fib_console_print", "--no-store"});
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_THAT(kept.err, Not(HasSubstr("saved")));
  // With --no-store not even an empty store is made.
  EXPECT_FALSE(std::filesystem::exists(default_store));

  const auto saved = run_suite({"--programs", fixtures.path(), "--only", "fib_console_print"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_THAT(saved.err, HasSubstr(" in " + default_store.string() + "\n"));
  EXPECT_EQ(Look(default_store).number("SELECT count(*) FROM suite_runs"), 1);
}

TEST(StoreRuns, ExportGivesBackWhatJsonWroteByteForByte) {
  const FixtureFolder fixtures;
  const TempFolder folder;
  const auto store = folder / "results.sqlite";
  // Two runs of all the fixtures, @1 with its results in a.json and @2 in b.json. Whole files are
  // compared below, so a difference in one byte of layout fails the test.
  for (const char* name : {"a.json", "b.json"}) {
    const auto run = run_suite({"--programs", fixtures.path(), "--repeat", "2", "--store", store.string(),
                                "--json", (folder / name).string()});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  // An id is taken with the @ and without it, as the next command shows.
  const auto to_stdout = run_suite({"export", "@1", "--store", store.string()});
  ASSERT_EQ(to_stdout.status, 0) << to_stdout.err;
  EXPECT_EQ(to_stdout.out, read_file(folder / "a.json"));

  const auto to_file =
      run_suite({"export", "2", "--store", store.string(), "--json", (folder / "out.json").string()});
  ASSERT_EQ(to_file.status, 0) << to_file.err;
  EXPECT_EQ(read_file(folder / "out.json"), read_file(folder / "b.json"));

  const auto several =
      run_suite({"export", "1", "@2", "--store", store.string(), "--json", (folder / "both.json").string()});
  ASSERT_EQ(several.status, 0) << several.err;
  // Several runs cannot share one file, so each id goes into the name before its ending: both.json
  // becomes both-1.json and both-2.json.
  EXPECT_EQ(read_file(folder / "both-1.json"), read_file(folder / "a.json"));
  EXPECT_EQ(read_file(folder / "both-2.json"), read_file(folder / "b.json"));

  // A stored run is a baseline as a file is.
  const auto compared = run_suite(quick_run(fixtures, store, {"--compare", "@1", "last", "--no-store"}));
  EXPECT_EQ(compared.status, 2) << compared.err;  // --store and --no-store together
  // "last" is settled before this run is saved, so it is @2 and not the run now being made.
  const auto baseline = run_suite(quick_run(fixtures, store, {"--compare", "@1", "last"}));
  ASSERT_EQ(baseline.status, 0) << baseline.err;
  EXPECT_THAT(baseline.out, HasSubstr("[1] @1: "));
  EXPECT_THAT(baseline.out, HasSubstr("[2] @2: "));

  struct Bad {
    std::vector<std::string> arguments;
    int status;
    std::string error;
  };
  // Each of these must end with status 2. /dev/full is refused for being no regular file, before a
  // write to it could fail, and an unknown run given to --compare is reported like one given to
  // export.
  const Bad bad[] = {
      {{"export", "9", "--store", store.string()}, 2, "no run @9 in the results store"},
      {{"export", "x1", "--store", store.string()}, 2, "is not a stored run's id"},
      {{"export", "--store", store.string()}, 2, "export needs ID..."},
      {{"export", "1", "--store", store.string(), "--json", "/dev/full"},
       2,
       "cannot write /dev/full: not a regular file"},
      {quick_run(fixtures, store, {"--compare", "@99"}), 2, "--compare: @99: no run @99"},
  };
  for (const Bad& b : bad) {
    const auto result = run_suite(b.arguments);
    EXPECT_EQ(result.status, b.status) << b.error;
    EXPECT_THAT(result.err, HasSubstr(b.error));
  }
}

TEST(StoreImports, OtherMachinesSideBySideAndAFileStoredOnce) {
  const TempFolder folder;
  const auto store = folder / "results.sqlite";
  // lab1 is described by two files, of which the older is imported last, and lab3.json has no
  // host. So the order by date differs from the order of the ids, and one machine has to be named
  // by its CPU.
  write_file(folder / "lab1.json",
             machine_file("lab1", "CPU One", {400, 410, 420}, "2024-05-01 10:00:00 +0200"));
  write_file(folder / "lab2.json", machine_file("lab2", "CPU Two", {800, 810}, "2024-05-02 10:00:00 +0200"));
  write_file(folder / "lab3.json", machine_file("", "CPU Three", {1234.5}, "2024-05-03 10:00:00 +0200"));
  write_file(folder / "lab1-older.json",
             machine_file("lab1", "CPU One", {900, 900, 900}, "2024-04-01 10:00:00 +0200"));
  const std::vector<std::string> files{(folder / "lab1.json").string(), (folder / "lab2.json").string(),
                                       (folder / "lab3.json").string(),
                                       (folder / "lab1-older.json").string()};

  std::vector<std::string> arguments{"import", "--store", store.string()};
  arguments.insert(arguments.end(), files.begin(), files.end());
  const auto first = run_suite(arguments);
  ASSERT_EQ(first.status, 0) << first.err;
  // One command takes several files and reports each on a line of its own, with ids in the order
  // given.
  EXPECT_EQ(first.out, files[0] + ": stored as @1\n" + files[1] + ": stored as @2\n" + files[2] +
                           ": stored as @3\n" + files[3] + ": stored as @4\n");
  const auto again = run_suite({"import", files[1], "--store", store.string()});
  ASSERT_EQ(again.status, 0) << again.err;
  // The file is recognized and its first id named; this is a success, and the count below shows
  // that no row was added.
  EXPECT_EQ(again.out, files[1] + ": already stored as @2\n");
  EXPECT_EQ(Look(store).number("SELECT count(*) FROM suite_runs"), 4);

  // Newest first by when they ran, whatever the order of their import.
  const auto listed = run_suite({"history", "--store", store.string()});
  const auto lines = lines_of(listed.out);
  ASSERT_EQ(lines.size(), 5U) << listed.out;
  EXPECT_TRUE(lines[1].starts_with("@3   2024-05-03")) << lines[1];
  EXPECT_TRUE(lines[4].starts_with("@4   2024-04-01")) << lines[4];
  // The source of a run is listed with the path as it was given to import.
  EXPECT_THAT(lines[1], HasSubstr("(import " + files[2] + ")"));

  const auto exported = run_suite({"export", "2", "--store", store.string()});
  EXPECT_EQ(exported.out, read_file(folder / "lab2.json"));

  // Each machine's latest median, the older run of lab1 left out.
  const auto machines =
      run_suite({"machines", "fib_console_stream", "loop_dos_clock", "--store", store.string()});
  ASSERT_EQ(machines.status, 0) << machines.err;
  // The baseline is [1] with 1234.5 ms. lab1's median is 410, and 410 / 1234.5 = 0.332; lab2's is
  // the mean of 800 and 810, and 805 / 1234.5 = 0.652. loop_dos_clock has no times anywhere, so
  // its row holds dashes and it is not counted among the programs compared.
  EXPECT_EQ(machines.out,
            "[1] CPU Three (4 cores), GNU 12.2.0 RelWithDebInfo\n"
            "    latest run 2024-05-03 10:00:00 +0200; the baseline\n"
            "[2] lab1, CPU One (4 cores), GNU 12.2.0 RelWithDebInfo\n"
            "    latest run 2024-05-01 10:00:00 +0200; 0.332x the time of [1] (1 program)\n"
            "[3] lab2, CPU Two (4 cores), GNU 12.2.0 RelWithDebInfo\n"
            "    latest run 2024-05-02 10:00:00 +0200; 0.652x the time of [1] (1 program)\n"
            "\n"
            "program             [1] ms  [2] ms  [3] ms\n"
            "fib_console_stream  1234.5   410.0   805.0\n"
            "loop_dos_clock           -       -       -\n");
  // Against another machine, named by its host or its number.
  struct Baseline {
    std::string given;
    int status;
    std::string shown;  // on standard output, or the error
  };
  // A new baseline changes the ratios and leaves the numbers in the list as they were: 1234.5 /
  // 805 = 1.534 and 805 / 410 = 1.963. There are three machines, so "4" names none, and an unknown
  // host is answered with the list to choose from.
  const Baseline baselines[] = {
      {"lab2", 0,
       "[1] CPU Three (4 cores), GNU 12.2.0 RelWithDebInfo\n"
       "    latest run 2024-05-03 10:00:00 +0200; 1.534x the time of [3] (1 program)\n"},
      {"[2]", 0,
       "[3] lab2, CPU Two (4 cores), GNU 12.2.0 RelWithDebInfo\n"
       "    latest run 2024-05-02 10:00:00 +0200; 1.963x the time of [2] (1 program)\n"},
      {"2", 0,
       "[2] lab1, CPU One (4 cores), GNU 12.2.0 RelWithDebInfo\n"
       "    latest run 2024-05-01 10:00:00 +0200; the baseline\n"},
      {"lab9", 2,
       "cpubench: machines: --baseline \"lab9\" names no stored machine; give its number in the list:\n"
       "  [1] CPU Three (4 cores), GNU 12.2.0 RelWithDebInfo\n"},
      {"4", 2, "--baseline \"4\" names no stored machine"},
      {"", 2, "--baseline needs a machine's number or host"},
  };
  for (const Baseline& b : baselines) {
    const auto against =
        run_suite({"machines", "fib_console_stream", "--baseline", b.given, "--store", store.string()});
    EXPECT_EQ(against.status, b.status) << b.given << against.err;
    // A listing is looked for on standard output, a refusal on standard error.
    EXPECT_THAT(b.status == 0 ? against.out : against.err, HasSubstr(b.shown)) << b.given;
  }

  const auto bad = run_suite({"import", (folder / "lab1.json").string(), (folder / "none.json").string(),
                              "--store", store.string()});
  // The first file is a good one; the missing second is enough to fail the command.
  EXPECT_EQ(bad.status, 2);
  EXPECT_THAT(bad.err, HasSubstr("none.json: cannot read it"));
}

TEST(StoreViews, TheMachinesTableFitsItsWidthInBlocksOfColumns) {
  std::vector<suite::store::MachineMedian> medians;
  for (int m = 0; m < 12; ++m) {
    // Twelve machines, named a to l, with one median each.
    medians.push_back({"machine " + std::string(1, static_cast<char>('a' + m)), "GNU 12",
                       "fib_console_stream", 1000.0 + m, m + 1});
  }
  const std::vector<std::string> programs{"fib_console_stream"};
  struct Case {
    std::size_t width;
    std::size_t blocks;
  };
  // Width 0 means no limit, hence one table. The program's name takes 18 columns and each machine
  // 8 or a little more: at 80 seven fit beside the name and five are left for a second block, and
  // at 40 two fit, which makes six blocks.
  for (const Case c : {Case{0, 1}, Case{80, 2}, Case{40, 6}}) {
    const std::string text = suite::store::machines_text(medians, programs, c.width);
    std::size_t headings = 0;
    for (const std::string& line : lines_of(text)) {
      if (c.width > 0) {
        EXPECT_LE(line.size(), c.width) << line;
      }
      // Each block repeats the heading, so counting the headings counts the blocks.
      if (line.starts_with("program ")) ++headings;
    }
    EXPECT_EQ(headings, c.blocks) << text;
    // However narrow the columns are, the legend above the table still names the last machine.
    EXPECT_THAT(text, HasSubstr("[12] machine l, GNU 12\n"));
  }
}

// The words of a text, split at blanks.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream stream(text);
  // Blanks in a row and line ends separate words alike, so wrapping a text at its blanks leaves
  // its words unchanged. The next test rests on this.
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

TEST(StoreViews, OnATerminalTheListingsFitItsWidthWithNoWordBroken) {
  const TempFolder folder;
  const auto store = folder / "results.sqlite";
  const std::string cpu = "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz";
  // Long enough that CPU and build cannot share a line of 80 columns with the rest of a run, yet
  // fit in 200.
  const std::string flags = "-O2 -g -DNDEBUG -fno-math-errno -fno-omit-frame-pointer -march=x86-64-v3";
  const std::string commit = "59022e54ca70b1d2e3f4a5b6c7d8e9f0a1b2c3d4";
  std::vector<std::string> arguments{"import", "--store", store.string()};
  const struct {
    std::string host, cpu, date;
    std::vector<double> times;
  } runs[] = {
      {"lab1", cpu, "2024-05-01 10:00:00 +0200", {400, 410, 420}},
      {"lab2", "AMD Ryzen 7 5800X 8-Core Processor", "2024-05-02 10:00:00 +0200", {800, 810}},
      {"lab1", cpu, "2024-05-03 10:00:00 +0200", {401, 411, 421}},
      {"lab1", cpu, "2024-05-03 10:00:00 +0200", {402, 412, 422}},  // in the same second as the one before
  };
  for (std::size_t i = 0; i < std::size(runs); ++i) {
    const auto file = folder / ("run" + std::to_string(i) + ".json");
    write_file(file, machine_file(runs[i].host, runs[i].cpu, runs[i].times, runs[i].date, flags, commit));
    arguments.push_back(file.string());
  }
  ASSERT_EQ(run_suite(arguments).status, 0);

  const std::vector<std::vector<std::string>> commands{
      {"history"}, {"history", "fib_console_stream"}, {"machines", "fib_console_stream"}};
  for (const auto& command : commands) {
    std::vector<std::string> with_store = command;
    with_store.insert(with_store.end(), {"--store", store.string()});
    const auto whole = run_suite(with_store);  // redirected: the lines whole
    ASSERT_EQ(whole.status, 0) << whole.err;
    // The words of the redirected listing are the vocabulary: a word in the terminal's listing
    // that is not among them must have been cut or split.
    const std::vector<std::string> known = words_of(whole.out);
    for (const int cols : {80, 200}) {
      SCOPED_TRACE(command.front() + " at " + std::to_string(cols) + " columns");
      test_support::PtyOptions options;
      options.rows = 60;
      options.cols = cols;
      options.env = suite_test::no_display_environment();
      // A pseudo-terminal, since the suite fits its listings to a width when its output is a
      // terminal and writes whole lines otherwise.
      test_support::PtySession session(suite_test::command_path(), with_store, options);
      ASSERT_EQ(session.wait_exit(std::chrono::seconds(60)), 0) << session.output();
      std::string shown = session.output();
      // The terminal turns each line end into \r\n; the \r would make every line one character too
      // long.
      std::erase(shown, '\r');
      for (const std::string& line : lines_of(shown)) {
        // size() counts bytes, and a block character of the trend has three, so a line with a
        // trend is held to a limit a little stricter than its columns.
        EXPECT_LE(line.size(), static_cast<std::size_t>(cols)) << "\"" << line << "\"";
      }
      // Every word is one of the whole listing's, or a heading of what the
      // runs share: none was broken.
      for (const std::string& word : words_of(shown)) {
        const bool whole_word = std::find(known.begin(), known.end(), word) != known.end();
        EXPECT_TRUE(whole_word || word == "host:" || word == "CPU:" || word == "build:") << word << "\n"
                                                                                         << shown;
      }
      if (command.front() == "history" && command.size() == 1) {
        const std::vector<std::string> lines = lines_of(shown);
        ASSERT_GE(lines.size(), 5U) << shown;
        std::vector<std::string> ids;
        for (const std::string& line : lines) {
          // Two characters are the whole id here, as there are four runs.
          if (line.starts_with("@")) ids.push_back(line.substr(0, 2));
        }
        // @4 and @3 have the same date, and the one imported later comes first.
        EXPECT_EQ(ids, (std::vector<std::string>{"@4", "@3", "@2", "@1"})) << shown;
        // Looked for anywhere, because headings of what the runs share can stand above it.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
          return l.starts_with("run  date ");
        })) << shown;
        // The commit is cut to its first eight characters; a ninth would be the c.
        EXPECT_THAT(shown, HasSubstr("  59022e54  "));
        EXPECT_THAT(shown, Not(HasSubstr("59022e54c")));
        // At 200 columns each run is one line; at 80 its CPU and build are
        // under it.
        const auto first =
            std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.starts_with("@4"); });
        EXPECT_EQ(first->find("CPU @ 3.20GHz") != std::string::npos, cols == 200) << *first;
      }
      if (command.front() == "machines") {
        EXPECT_THAT(shown, HasSubstr("latest run 2024-05-03 10:00:00 +0200; the baseline"));
      }
    }
  }
}

TEST(StoreViews, AChangeIsAVerdictOnlyWithEnoughRunsApart) {
  struct Case {
    std::vector<double> now, before;
    std::string verdict;
  };
  // A verdict needs three times on both sides and no overlap between them. In the third case 13 is
  // above the smallest earlier time, 12, so the ranges meet although the medians are 11 and 14.
  // Equal times are no difference either, and with two times or one the verdict is withheld
  // however far apart they are.
  const Case cases[] = {
      {{10, 11, 12}, {13, 14, 15}, "faster"},        {{13, 14, 15}, {10, 11, 12}, "slower"},
      {{10, 11, 13}, {12, 14, 15}, "no difference"},  // the runs overlap
      {{10, 10, 10}, {10, 10, 10}, "no difference"}, {{10, 11}, {13, 14, 15}, "too few runs"},
      {{13, 14, 15}, {10}, "too few runs"},
  };
  for (const Case& c : cases) EXPECT_EQ(suite::store::runs_apart_verdict(c.now, c.before), c.verdict);

  // The history asks the verdict of each change against the median before
  // it in the same machine and build, a failed run left out.
  std::vector<suite::store::StoredMedian> medians{
      {1, "d1", "m", "b", true, 100, {99, 100, 101}},
      {2, "d2", "m", "b", false, 0, {}},
      {3, "d3", "other machine", "b", true, 50, {50, 50, 50}},
      {4, "d4", "m", "b", true, 90, {89, 90, 91}},
  };
  std::vector<std::pair<double, double>> asked;
  // The verdict is passed in as a function, so the test can record which pairs of runs are
  // compared instead of trusting the words that come out.
  const std::string text = suite::store::program_history_text(
      "p", medians, [&](const std::vector<double>& now, const std::vector<double>& before) {
        asked.emplace_back(now.front(), before.front());
        return std::string("asked");
      });
  // One question from four medians: @4 against @1. @2 failed and @3 is of another machine, so
  // neither serves as the median before, and @1 has nothing before it.
  ASSERT_EQ(asked.size(), 1U) << text;
  EXPECT_EQ(asked.front(), std::make_pair(89.0, 99.0));
  // (90 - 100) / 100 = -10.0%, with the answer of the function above put in as the verdict.
  EXPECT_THAT(text, HasSubstr("\n    @4   d4       3      90.00  -10.0%  asked\n"));
  // A failed run keeps its line, with no times and no change.
  EXPECT_THAT(text, HasSubstr("\n    @2   d2       0     failed\n"));
}

TEST(StoreViews, SparklineSpansItsValues) {
  struct Case {
    std::vector<double> values;
    std::string line;
  };
  // The smallest value takes the lowest of eight blocks and the largest the highest. In {1, 8,
  // 4.5} the last is halfway and takes the fifth. Equal values have no range to span and get a
  // middle block each, and no values give an empty text.
  const Case cases[] = {
      {{}, ""},
      {{5, 5}, "\u2584\u2584"},
      {{1, 8, 4.5}, "\u2581\u2588\u2585"},
      {{10, 20, 30, 40, 50, 60, 70, 80}, "\u2581\u2582\u2583\u2584\u2585\u2586\u2587\u2588"},
  };
  for (const Case& c : cases) EXPECT_EQ(suite::store::sparkline(c.values), c.line);
}

// The medians that a program's spread between sessions is taken from: those
// of this machine and build that passed, the latest few, and a build run
// beside a kept run of the same build (a copy of its folder) counted once.
TEST(StoreViews, SessionMediansAreOfThisMachineAndBuildOneASession) {
  suite::RunContext here;
  here.host = "lab-3";
  here.cpu = "AMD EPYC";
  here.cores = 15;
  here.compiler = "GNU 12.2.0";
  here.build_type = "RelWithDebInfo";
  here.flags = "-O2";
  here.commit = "abc1234";
  const std::string machine = suite::store::machine_words("lab-3", "AMD EPYC", 15);
  const std::string build = "GNU 12.2.0 RelWithDebInfo -O2";
  // Builds a stored median that counts unless an argument says otherwise; what a case changes is
  // seen in its call.
  const auto median = [&](std::int64_t id, double ms, const std::string& on, const std::string& with,
                          const std::string& commit = "abc1234", bool ok = true,
                          const std::string& source = "run") {
    suite::store::StoredMedian m;
    m.run_id = id;
    m.machine = on;
    m.build = with;
    m.ok = ok;
    m.median_ms = ms;
    m.commit = commit;
    m.source = source;
    return m;
  };
  // @2 is of another machine, @3 of another build, @4 of another commit, and @5 failed. @7 ran
  // beside @6, which is counted already, so the pair counts once. @8 ran beside @3, which is not
  // counted, so it stands for its session itself. An imported run, @9, counts like one made here.
  const std::vector<suite::store::StoredMedian> medians{
      median(1, 100, machine, build),
      median(2, 200, suite::store::machine_words("lab-4", "AMD EPYC", 15), build),
      median(3, 300, machine, "Clang 14.0.6 Release -O3"),
      median(4, 400, machine, build, "def5678"),
      median(5, 500, machine, build, "abc1234", false),
      median(6, 104, machine, build),
      median(7, 105, machine, build, "abc1234", true, "beside @6"),
      median(8, 98, machine, build, "abc1234", true, "beside @3"),
      median(9, 102, machine, build, "abc1234", true, "import old.json"),
  };
  EXPECT_EQ(suite::store::session_medians(medians, here, 20), (std::vector<double>{100, 104, 98, 102}));
  // The limit keeps the latest: of 100, 104, 98 and 102 the last two, still oldest first.
  EXPECT_EQ(suite::store::session_medians(medians, here, 2), (std::vector<double>{98, 102}));
  EXPECT_TRUE(suite::store::session_medians({}, here, 20).empty());
}

// The first schema, as a store of the first version holds it.
constexpr const char* first_schema = R"sql(
PRAGMA application_id = 1129338178;
CREATE TABLE suite_runs (id INTEGER PRIMARY KEY, date TEXT NOT NULL, cpu TEXT NOT NULL, cores INTEGER NOT NULL,
  kernel TEXT NOT NULL, caches TEXT NOT NULL, governor TEXT NOT NULL, load TEXT NOT NULL, compiler TEXT NOT NULL,
  flags TEXT NOT NULL, build_type TEXT NOT NULL, commit_id TEXT NOT NULL, repeat INTEGER NOT NULL,
  results_json TEXT NOT NULL);
CREATE TABLE program_results (id INTEGER PRIMARY KEY, run_id INTEGER NOT NULL REFERENCES suite_runs(id)
  ON DELETE CASCADE, position INTEGER NOT NULL, program TEXT NOT NULL, workload TEXT NOT NULL, build TEXT NOT NULL,
  ok INTEGER NOT NULL, failure TEXT NOT NULL, median_ms REAL NOT NULL, min_ms REAL NOT NULL, max_ms REAL NOT NULL,
  mad_ms REAL NOT NULL, resolution TEXT NOT NULL, step_ms REAL NOT NULL);
CREATE TABLE program_runs (result_id INTEGER NOT NULL REFERENCES program_results(id) ON DELETE CASCADE,
  position INTEGER NOT NULL, printed TEXT NOT NULL, ms REAL NOT NULL, wall_ms REAL, user_ms REAL, system_ms REAL,
  peak_rss_kib REAL);
CREATE INDEX program_results_by_run ON program_results(run_id);
CREATE INDEX program_results_by_program ON program_results(program, run_id);
CREATE INDEX program_runs_by_result ON program_runs(result_id);
PRAGMA user_version = 1;
)sql";

std::string quoted(const std::string& text) {
  std::string out = "'";
  // Inside an SQL string a quote is written twice: it's becomes 'it''s'. The JSON goes into the
  // INSERT as such a string.
  for (const char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

TEST(StoreSchema, AStoreOfTheFirstVersionIsBroughtUpAndKeepsItsRuns) {
  const TempFolder folder;
  const auto store = folder / "results.sqlite";
  // No host, as the first schema has no column for one; the listing below shows a dash in its
  // place.
  const std::string old_json = machine_file("", "Old CPU", {700, 710, 720}, "2023-01-02 03:04:05 +0000");
  // The values stand in the order of the table's columns, without their names, so each list has to
  // match the schema above exactly. The usage columns of the times are NULL.
  run_sql(
      store,
      std::string(first_schema) +
          "INSERT INTO suite_runs VALUES (1, '2023-01-02 03:04:05 +0000', 'Old CPU', 4, '', '', '', '', "
          "'GNU 12.2.0', '', 'RelWithDebInfo', 'abc1234', 3, " +
          quoted(old_json) +
          ");"
          "INSERT INTO program_results VALUES (1, 1, 0, 'fib_console_stream', 'fib', '', 1, '', 710, 700, "
          "720, 10, '', 1);"
          "INSERT INTO program_runs VALUES (1, 0, '700', 700, NULL, NULL, NULL, NULL),"
          " (1, 1, '710', 710, NULL, NULL, NULL, NULL), (1, 2, '720', 720, NULL, NULL, NULL, NULL);");

  // A listing is enough to bring the store up to date; no run has to be saved for it.
  const auto listed = run_suite({"history", "--store", store.string()});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_THAT(listed.out, HasSubstr("\n@1   2023-01-02 03:04:05 +0000  -     Old CPU")) << listed.out;
  {
    // The look lives in a block of its own and is closed before the suite opens the store again.
    const Look look(store);
    EXPECT_EQ(look.text("PRAGMA user_version"), std::to_string(suite::store::schema_version));
    EXPECT_EQ(look.text("PRAGMA integrity_check"), "ok");
    // 2023-01-02 03:04:05 at +0000 in seconds since 1970: midnight of that day is 1672617600, and
    // 3 h 4 min 5 s are 11045 more.
    EXPECT_EQ(look.number("SELECT ran_at FROM suite_runs WHERE id = 1"), 1672628645);
    // The machine's state was not kept then.
    EXPECT_EQ(
        look.number("SELECT count(*) FROM suite_runs WHERE id = 1 AND clock_low_mhz IS NULL AND smt IS NULL "
                    "AND isolated_cpus IS NULL AND virtual_machine IS NULL"),
        1);
  }
  // The new columns are filled beside the stored JSON, which has to stay as it was, byte for byte.
  EXPECT_EQ(run_suite({"export", "1", "--store", store.string()}).out, old_json);
  // Its digest was made on the way: the same file is not stored again.
  write_file(folder / "old.json", old_json);
  EXPECT_EQ(run_suite({"import", (folder / "old.json").string(), "--store", store.string()}).out,
            (folder / "old.json").string() + ": already stored as @1\n");
  const FixtureFolder fixtures;
  const auto run = run_suite(quick_run(fixtures, store));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("saved as @2"));
  // Holds for the old run as well, since its three times and its JSON agree.
  expect_whole_runs(store);
}

TEST(StoreSchema, AStoreOfTheSecondVersionTakesTheJobStepsOfItsRunsFromTheirFiles) {
  const FixtureFolder fixtures;
  const TempFolder folder;
  const auto store = folder / "results.sqlite";
  // The store is made by the present suite and then taken back to the older form, so the JSON in
  // it really holds the job step that the upgrade has to find again.
  const auto in_job = run_suite(quick_run(fixtures, store), Display::as_is,
                                {"SLURM_CLUSTER_NAME=lab", "SLURM_JOB_PARTITION=cpu", "SLURM_JOB_ID=42",
                                 "SLURM_STEP_ID=0", "SLURMD_NODENAME=n7"});
  ASSERT_EQ(in_job.status, 0) << in_job.err;
  // A second run without a job id: the upgrade must leave its columns NULL and not fill them with
  // empty strings.
  const auto outside = run_suite(quick_run(fixtures, store), Display::as_is, {"SLURM_JOB_ID"});
  ASSERT_EQ(outside.status, 0) << outside.err;
  // The same store as the second version made it: without the columns of
  // the job step and those of the machine's state that came after them.
  std::string machine_columns;
  for (const char* column : {"clock_low_mhz", "clock_high_mhz", "max_clock_mhz", "boost", "smt",
                             "isolated_cpus", "nohz_full_cpus", "virtual_machine", "hypervisor"})
    machine_columns += std::string("ALTER TABLE suite_runs DROP COLUMN ") + column + ";";
  // The index goes before the columns, as SQLite refuses to drop a column that an index uses.
  // Setting the version to 2 is what makes the next opening add the columns again.
  run_sql(store, machine_columns +
                     "DROP INDEX suite_runs_by_slurm_job;"
                     "ALTER TABLE suite_runs DROP COLUMN slurm_cluster;"
                     "ALTER TABLE suite_runs DROP COLUMN slurm_partition;"
                     "ALTER TABLE suite_runs DROP COLUMN slurm_job;"
                     "ALTER TABLE suite_runs DROP COLUMN slurm_step;"
                     "ALTER TABLE suite_runs DROP COLUMN slurm_node;"
                     "PRAGMA user_version = 2;");

  // This command performs the upgrade; the look below is opened after it has ended.
  const auto listed = run_suite({"history", "--store", store.string()});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const Look look(store);
  EXPECT_EQ(look.text("PRAGMA user_version"), std::to_string(suite::store::schema_version));
  EXPECT_EQ(slurm_columns(store, 1), "'lab' 'cpu' '42' '0' 'n7'");
  EXPECT_EQ(slurm_columns(store, 2), "NULL NULL NULL NULL NULL");
}

TEST(StoreSchema, FilesThatAreNoFitStoreAreRefusedAndLeftAsTheyWere) {
  const FixtureFolder fixtures;
  const TempFolder folder;
  // A real store, damaged below its first page.
  const auto damaged = folder / "damaged.sqlite";
  ASSERT_EQ(run_suite(quick_run(fixtures, damaged)).status, 0);
  {
    std::string bytes = read_file(damaged);
    ASSERT_GT(bytes.size(), 8192U);
    // Overwriting starts at the second page of SQLite's usual 4096 bytes. The header stays good,
    // so the file still passes for a store and the damage shows when its pages are checked. The
    // size is asserted first so that there are pages to spoil.
    for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5);
    write_file(damaged, bytes);
  }
  const auto text_file = folder / "notes.txt";
  write_file(text_file, "These are my notes, not a database.\n");
  const auto foreign = folder / "foreign.sqlite";
  // A sound database, but without the suite's application id: being SQLite is not enough.
  run_sql(foreign, "CREATE TABLE addresses (name TEXT); INSERT INTO addresses VALUES ('someone');");
  const auto newer = folder / "newer.sqlite";
  // This one has the application id and the expected table, so the version number is the reason
  // left to refuse it.
  run_sql(newer,
          "PRAGMA application_id = 1129338178; CREATE TABLE suite_runs (id INTEGER PRIMARY KEY);"
          "PRAGMA user_version = 99;");
  const auto dir = folder / "a-folder";
  std::filesystem::create_directory(dir);

  struct Case {
    std::filesystem::path store;
    std::string error;
  };
  const Case cases[] = {
      {text_file, "is not a results store, or is damaged"},
      {foreign, "is not a results store of this suite"},
      {newer, "was written by a newer suite (store version 99; this suite reads up to " +
                  std::to_string(suite::store::schema_version) + ")"},
      {damaged, "is damaged"},
      {dir, "is not a results store (not a regular file)"},
      {"/dev/full", "is not a results store (not a regular file)"},
  };
  for (const Case& c : cases) {
    // Devices and folders are not read: /dev/full gives zeros without end.
    const std::string before = std::filesystem::is_regular_file(c.store) ? read_file(c.store) : "";
    const auto run = run_suite(quick_run(fixtures, c.store));
    EXPECT_EQ(run.status, 2) << c.store;
    EXPECT_THAT(run.err, HasSubstr(c.error)) << c.store;
    EXPECT_EQ(run.out, "") << c.store;  // nothing ran
    EXPECT_THAT(run.err, Not(HasSubstr("run 1 of"))) << c.store;
    const auto listed = run_suite({"history", "--store", c.store.string()});
    // For the damaged store any status will do, as the value is then compared with itself; the
    // others must be refused by the listing too.
    EXPECT_EQ(listed.status, c.store == damaged ? listed.status : 2) << c.store;
    // Import has to fail as well, though its file does not exist either.
    EXPECT_EQ(run_suite({"import", "--store", c.store.string(), (folder / "none").string()}).status, 2);
    if (std::filesystem::is_regular_file(c.store)) {
      EXPECT_EQ(read_file(c.store), before) << c.store;
    }
    // SQLite puts a -wal file beside a store it works on in that mode; none may be left next to a
    // file that was refused.
    EXPECT_FALSE(std::filesystem::exists(c.store.string() + "-wal")) << c.store;
  }
}

TEST(StoreFaults, AReadOnlyStoreIsFoundBeforeTheRunAndStillRead) {
  const FixtureFolder fixtures;
  const TempFolder folder;
  const auto store = folder / "results.sqlite";
  // Made while it can still be written, so that there is a run to list afterwards.
  ASSERT_EQ(run_suite(quick_run(fixtures, store)).status, 0);
  ASSERT_EQ(chmod(store.c_str(), 0444), 0);
  const std::string before = read_file(store);
  const auto run = run_suite(quick_run(fixtures, store));
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("the results store " + store.string() + " cannot be written (read-only)"));
  // Nothing was printed, so the store was checked before time was spent on the programs.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(read_file(store), before);
  const auto listed = run_suite({"history", "--store", store.string()});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_THAT(listed.out, HasSubstr("\n@1   ")) << listed.out;

  // A new store in a folder that cannot be written.
  const auto locked = folder / "locked";
  std::filesystem::create_directory(locked);
  // The folder may be entered and listed but takes no new files. It stays empty, so TempFolder can
  // still remove it.
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  const auto in_locked = run_suite(quick_run(fixtures, locked / "results.sqlite"));
  EXPECT_EQ(in_locked.status, 2);
  EXPECT_THAT(in_locked.err, HasSubstr("cannot be written"));
  EXPECT_FALSE(std::filesystem::exists(locked / "results.sqlite"));
}

TEST(StoreFaults, AStoreSpoiledDuringTheRunCostsOnlyTheSave) {
  const FixtureFolder fixtures;
  const TempFolder folder;
  const auto store = folder / "results.sqlite";
  // A sound store at the start, so that the check before the next run passes and the trouble comes
  // later.
  ASSERT_EQ(run_suite(quick_run(fixtures, store)).status, 0);
  // The program overwrites the store's header while the suite runs it.
  fixtures.replace("fib_console_stream", "printf 'not a store any more' 1<>'" + store.string() + "'\n" +
                                             suite_test::good_fixture("fib_console_stream"));
  const auto run = run_suite(quick_run(fixtures, store, {"--json", (folder / "run.json").string()}));
  // Status 1 stands for a run that went but was not saved, where 2 would mean that nothing ran.
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.out, HasSubstr("fib_console_stream"));  // the table
  EXPECT_THAT(run.err,
              HasSubstr("cpubench: the run was not saved: " + store.string() + " is not a results store"));
  // The suite leaves the spoiled file as it found it and puts no new store in its place.
  EXPECT_TRUE(read_file(store).starts_with("not a store any more"));
  EXPECT_FALSE(read_file(folder / "run.json").empty());  // the other outputs are written
}

TEST(StoreFaults, TwoSuitesSavingAtOnceBothLand) {
  const FixtureFolder fixtures;
  const TempFolder folder;
  const auto store = folder / "results.sqlite";
  // Each run waits until both suites are running it, so that they end, and
  // save, together. Once one suite has ended the other has nobody left to
  // wait for ("alone"): a suite that ended without running its program then
  // fails the test instead of leaving the other waiting for ever.
  const std::string meeting = (folder / "here").string();
  const auto alone = folder / "alone";
  // $PPID is the suite that started the script, so each suite leaves one file, here.PID, however
  // often it repeats the program. `set --` puts the matching names into the arguments and $#
  // counts them: the loop goes on while there are fewer than two and no "alone" file.
  fixtures.replace("fib_console_stream", ": >'" + meeting + ".'$PPID\nwhile set -- '" + meeting +
                                             "'.*; [ $# -lt 2 ] && [ ! -e '" + alone.string() +
                                             "' ]; do sleep 0.01; done\n" +
                                             suite_test::good_fixture("fib_console_stream"));
  const char* const names[] = {"one", "two"};
  std::vector<process::DetachedChild> suites;
  for (const char* name : names) suites.push_back(start_suite(quick_run(fixtures, store), folder / name));
  std::vector<std::optional<int>> statuses(suites.size());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  // Asks both children without stopping at the first, and keeps each status it gets. A child can
  // be reaped once, so one with a status is not asked again, neither here nor in the loops below.
  const auto any_ended = [&] {
    bool ended = false;
    for (std::size_t i = 0; i < suites.size(); ++i) {
      if (!statuses[i]) statuses[i] = process::reap_if_ended(suites[i].pid);
      ended = ended || statuses[i].has_value();
    }
    return ended;
  };
  while (!any_ended() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Written also when the deadline passed, so that a script still in its loop can end.
  write_file(alone, "");
  for (std::size_t i = 0; i < suites.size(); ++i) {
    if (!statuses[i]) statuses[i] = process::wait_until_ended(suites[i].pid, deadline);
    // A suite that outlasted the deadline is killed, so that no process survives the test and its
    // folder can be removed.
    if (!statuses[i]) process::kill_and_reap(suites[i].pid);
  }
  // A loop of its own, after both children are reaped: the ASSERT in it leaves the function and
  // would otherwise leave the second suite running.
  for (std::size_t i = 0; i < suites.size(); ++i) {
    const std::string err = read_file(folder / (std::string(names[i]) + ".err"));
    ASSERT_TRUE(statuses[i].has_value()) << names[i] << ": " << err;
    EXPECT_EQ(shell_status(*statuses[i]), 0) << names[i] << ": " << err;
    EXPECT_THAT(err, HasSubstr("saved as @")) << names[i];
  }
  // The store did not exist at the start, so this also covers two suites that may both have to
  // create it.
  EXPECT_EQ(Look(store).number("SELECT count(*) FROM suite_runs"), 2);
  expect_whole_runs(store);
}

TEST(StoreFaults, AStoreHeldByAnotherWriterIsWaitedForAWhileThenReported) {
  const FixtureFolder fixtures;
  // Another writer holds the store and never lets go while the suite runs.
  // The suite waits for it a while, then says so. A store that is there
  // already is only read before the run, so the run goes and only its save
  // is lost; a store still to be made is not, and nothing runs.
  struct Case {
    bool made_before;
    int status;
    std::string error;
    long long runs_after;
  };
  // runs_after is the number of runs in the store after the blocked attempt: the one made before,
  // or none.
  const Case cases[] = {
      {true, 1, "cpubench: the run was not saved: cannot save in the results store ", 1},
      {false, 2, "cpubench: cannot open the results store ", 0},
  };
  for (const Case& c : cases) {
    const TempFolder folder;
    const auto store = folder / "results.sqlite";
    if (c.made_before) {
      ASSERT_EQ(run_suite(quick_run(fixtures, store)).status, 0);
    } else {
      write_file(store, "");  // an empty database, for the holder to hold
    }
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open_v2(store.c_str(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
    // write. Readers are still let in, which is why the check before the run can pass.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(holder);
    const auto json = folder / "run.json";
    const auto held = run_suite(quick_run(fixtures, store, {"--json", json.string()}));
    // Let go before anything is checked, as the run further down needs the lock.
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(held.status, c.status) << held.err;
    EXPECT_THAT(held.err, HasSubstr(c.error + store.string() + ": ")) << c.made_before;
    // SQLite's own reason has to reach the user after the suite's words.
    EXPECT_THAT(held.err, HasSubstr("database is locked")) << c.made_before;
    // The table and the results file are out whenever the run went.
    EXPECT_EQ(held.out.find("fib_console_stream") != std::string::npos, c.made_before) << held.out;
    EXPECT_EQ(std::filesystem::exists(json), c.made_before);
    // Once it is let go, the store takes the next run.
    const auto after = run_suite(quick_run(fixtures, store));
    EXPECT_EQ(after.status, 0) << after.err;
    // One more than before: the blocked run was not saved late, and the new one was.
    EXPECT_EQ(Look(store).number("SELECT count(*) FROM suite_runs"), c.runs_after + 1) << c.made_before;
    expect_whole_runs(store);
  }
}

TEST(StoreFaults, AKilledSuiteLeavesNoPartOfItsRun) {
  const FixtureFolder fixtures;
  const TempFolder folder;
  const auto store = folder / "results.sqlite";
  const std::vector<std::string> all{"--programs", fixtures.path(), "--repeat",
                                     "2",          "--store",       store.string()};
  // One whole run to start with, which each kill below must leave intact.
  ASSERT_EQ(run_suite(all).status, 0);

  // Killed during the run: the store holds what it held.
  const auto marker = folder / "running";
  // The marker tells the test that the program is running. exec puts sleep in the place of the
  // shell, and 600 seconds are far more than the wait for the marker.
  fixtures.replace("fib_console_stream", ": >'" + marker.string() + "'\nexec sleep 600\n");
  const process::DetachedChild during = start_suite(all, folder / "during");
  // Without the marker the kill could come before the suite had started its program, and the test
  // would show nothing.
  ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(marker); }));
  process::kill_and_reap(during.pid);
  EXPECT_EQ(Look(store).number("SELECT count(*) FROM suite_runs"), 1);
  expect_whole_runs(store);

  // Killed as it saves: the table is out, the save under way. Wherever the
  // kill lands, the run is there whole or not at all.
  fixtures.replace("fib_console_stream", suite_test::good_fixture("fib_console_stream"));
  long long stored = 1;
  // The moment of the kill cannot be chosen exactly, so eight attempts spread it over the save.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const auto out = folder / ("saving" + std::to_string(attempt));
    const process::DetachedChild saving = start_suite(all, out);
    bool ended = false;
    // The heading of the table in the output file is the sign that the save is next. The suite may
    // also end between two looks; it is reaped then, and `ended` keeps it from being killed and
    // reaped again.
    ASSERT_TRUE(wait_for([&] {
      if (read_file(out).find("\nprogram ") != std::string::npos) return true;
      ended = process::reap_if_ended(saving.pid).has_value();
      return ended;
    }));
    if (!ended) process::kill_and_reap(saving.pid);
    const long long now = Look(store).number("SELECT count(*) FROM suite_runs");
    // Each attempt is compared with the one before it, since some of them may have saved their run
    // in time.
    EXPECT_TRUE(now == stored || now == stored + 1) << now;
    stored = now;
    expect_whole_runs(store);
  }
  // And the store takes the next run.
  const auto after = run_suite(all);
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(Look(store).number("SELECT count(*) FROM suite_runs"), stored + 1);
}

// ---------------------------------------------------------------------------
// Hostile files and stores: what a user of import, export and the listings
// meets when the file, the store or the terminal is not what it should be.

using Json = nlohmann::json;

// Runs the built command as the last words of a shell script, which ends
// with exec "$@" (the command and `arguments` follow as its $@).
suite_test::CommandResult run_in_shell(const std::string& script, const std::vector<std::string>& arguments,
                                       const std::vector<std::string>& changes = {}) {
  // The word after the script is its $0, so the command becomes $1 and "$@" holds it with its
  // arguments, each unbroken whatever characters it has.
  std::vector<std::string> all{"-c", script, "sh", suite_test::command_path()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return suite_test::run_command("/bin/sh", all, Display::none, changes);
}

// The bytes of `text` that no terminal may be sent: control characters but
// the line end, and C1 controls in UTF-8.
bool holds_controls(const std::string& text) {
  for (const char c : text) {
    // As a signed char the bytes of UTF-8 text would be negative and count as control characters.
    // Tab and carriage return do count, as the line end is the one exception.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n') || byte == 0x7F) return true;
  }
  // Of the C1 controls this looks for U+009B, which starts a terminal sequence as ESC [ does and
  // is the one the test of outside text puts in.
  return text.find("\xC2\x9B") != std::string::npos;
}

// A run of the fixtures compared with `baseline`, read from the default
// store of the data folder `data` and not saved there.
suite_test::CommandResult compare_unsaved(const FixtureFolder& fixtures, const TempFolder& data,
                                          const std::string& baseline) {
  // The store is not named, because --store and --no-store exclude each other; XDG_DATA_HOME leads
  // the suite to cpu-bench-suite/results.sqlite in `data` instead.
  return suite_test::run_suite({"--programs", fixtures.path(), "--only", "fib_console_stream", "--repeat",
                                "3", "--compare", baseline, "--no-store"},
                               Display::none, {"XDG_DATA_HOME=" + data.path().string()});
}

TEST(StoreFiles, ImportAndCompareRefuseTheSameImpossibleFilesWithTheReason) {
  const FixtureFolder fixtures;
  const TempFolder folder;
  // A file the suite accepts. Each case changes a copy of it, so the change is the one reason for
  // the refusal.
  const Json good =
      Json::parse(machine_file("lab1", "CPU One", {400, 410, 420}, "2024-05-01 10:00:00 +0200"));
  struct Case {
    const char* change;
    std::function<void(Json&)> apply;  // nothing: the path is a folder
    std::string error;
  };
  const Case cases[] = {
      {"negative times",
       [](Json& j) {
         // The median is changed along with the times, so that the negative time is reported and
         // not a median that does not fit.
         j["results"][0]["times_ms"] = Json::array({-6, -6, -6});
         j["results"][0]["median_ms"] = -6;
       },
       "results[0]: \"times_ms\" holds a negative time"},
      // fibonacci(40) in 0 ms at a clock step of 1 ms: a time the suite
      // itself fails.
      {"zero times",
       [](Json& j) {
         j["results"][0]["times_ms"] = Json::array({0, 0, 0});
         j["results"][0]["median_ms"] = 0;
       },
       "results[0]: \"times_ms\": the time 0 ms cannot be true"},
      {"an impossible date", [](Json& j) { j["context"]["date"] = "9999-99-99"; },
       "context: \"date\" is not a date"},
      {"a median of other times", [](Json& j) { j["results"][0]["median_ms"] = 999; },
       "results[0]: \"median_ms\" is not the median of \"times_ms\""},
      {"no program", [](Json& j) { j["results"] = Json::array(); }, "it holds no program"},
      {"a folder", nullptr, "cannot read it (Is a directory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    std::string path = folder.path().string();
    // An empty function leaves the path at the folder itself, for the case of a folder given as a
    // file.
    if (c.apply) {
      Json changed = good;
      c.apply(changed);
      path = (folder / "changed.json").string();
      write_file(path, changed.dump(2));
    }
    const auto store = folder / "import.sqlite";
    const auto imported = run_suite({"import", path, "--store", store.string()});
    EXPECT_EQ(imported.status, 2) << imported.err;
    EXPECT_THAT(imported.err, HasSubstr("cpubench: import: " + path + ": " + c.error));
    EXPECT_THAT(imported.err, Not(HasSubstr("not JSON")));
    // The file is judged before a store is opened, so none is made for nothing.
    EXPECT_FALSE(std::filesystem::exists(store));
    // The same reason has to come from --compare, and before any program runs, as the empty output
    // shows.
    const auto compared = run_suite(quick_run(fixtures, folder / "run.sqlite", {"--compare", path}));
    EXPECT_EQ(compared.status, 2) << compared.err;
    EXPECT_THAT(compared.err, HasSubstr("cpubench: --compare: " + path + ": " + c.error));
    EXPECT_EQ(compared.out, "");
  }
}

TEST(StoreFiles, AFileWithoutEndStopsAtTheSizeLimitUnderAnAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitized build maps more address space than the limit allows";
#endif
  const FixtureFolder fixtures;
  const TempFolder folder;
  // 512 MiB of address space: room for the command and a file of the limit,
  // far too little for a reader that keeps reading.
  const std::string limited = "ulimit -v 524288 && exec \"$@\"";
  // /dev/zero has no end and reports no size, so the limit has to be kept while reading. ulimit -v
  // counts in KiB, and 524288 of them are 512 MiB.
  const auto imported = run_in_shell(limited, {"import", "/dev/zero", "--store", (folder / "s").string()});
  EXPECT_EQ(imported.status, 2) << imported.err;
  EXPECT_THAT(imported.err,
              HasSubstr("cpubench: import: /dev/zero: larger than a results file can be (more than 64 MiB)"));
  const auto compared = run_in_shell(limited, quick_run(fixtures, folder / "s", {"--compare", "/dev/zero"}));
  EXPECT_EQ(compared.status, 2) << compared.err;
  EXPECT_THAT(compared.err, HasSubstr("cpubench: --compare: /dev/zero: larger than a results file can be"));
}

TEST(StoreFiles, ImportKnowsAStoredRunByItsContentAndExportGivesTheFileBack) {
  const FixtureFolder fixtures;
  const TempFolder folder;
  const auto store = folder / "results.sqlite";
  const auto own = folder / "own.json";
  ASSERT_EQ(run_suite(quick_run(fixtures, store, {"--json", own.string()})).status, 0);
  // The run's own file, the same laid out anew, and that on standard input.
  const auto laid_out = folder / "laid-out.json";
  // The same values in other bytes: an indent of 1, and members sorted by name as the JSON library
  // keeps them. If files were told apart by their bytes, this one would be stored again.
  write_file(laid_out, Json::parse(read_file(own)).dump(1));
  for (const auto& file : {own, laid_out}) {
    const auto again = run_suite({"import", file.string(), "--store", store.string()});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, file.string() + ": already stored as @1\n");
  }
  // "-" reads standard input. The path travels in the variable FILE, so the script needs no
  // quoting of it.
  const auto piped = run_in_shell("exec \"$@\" < \"$FILE\"", {"import", "-", "--store", store.string()},
                                  {"FILE=" + laid_out.string()});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, "-: already stored as @1\n");
  EXPECT_EQ(Look(store).number("SELECT count(*) FROM suite_runs"), 1);

  // Another machine's file, as its own tool laid it out, with its exit
  // statuses: export gives it back byte for byte.
  Json other = Json::parse(machine_file("lab2", "CPU Two", {800, 810, 820}, "2024-05-02 10:00:00 +0200"));
  // Exit codes are added to the file so that the export shows they are kept.
  other["results"][0]["exit_codes"] = Json::array({0, 0, 0});
  const auto other_file = folder / "other.json";
  write_file(other_file, other.dump(4));
  const auto imported = run_suite({"import", other_file.string(), "--store", store.string()});
  EXPECT_EQ(imported.out, other_file.string() + ": stored as @2\n") << imported.err;
  const auto exported = run_suite({"export", "2", "--store", store.string()});
  EXPECT_EQ(exported.status, 0) << exported.err;
  // An import keeps the text it was given, here with an indent of 4, and not one the suite would
  // lay out itself.
  EXPECT_EQ(exported.out, read_file(other_file));
  EXPECT_EQ(Json::parse(exported.out)["results"][0]["exit_codes"], Json::array({0, 0, 0}));
}

TEST(StoreFiles, LastIsTheNewestRunOfThisMachineNeverOneDatedLater) {
  const FixtureFolder fixtures;
  const TempFolder folder;
  // The place of the default store inside this folder, where compare_unsaved looks for it.
  const auto store = folder / "cpu-bench-suite" / "results.sqlite";
  const auto own = folder / "own.json";
  ASSERT_EQ(run_suite(quick_run(fixtures, store, {"--json", own.string()})).status, 0);
  // A file of this machine dated far ahead (its clock was wrong).
  Json later = Json::parse(read_file(own));
  // Otherwise the run stays the same, machine included. The new times make its content differ from
  // @1, and the median follows them, as an import refuses a median that does not fit.
  later["context"]["date"] = "2999-01-01 00:00:00 +0000";
  later["results"][0]["times_ms"] = Json::array({900, 900, 900});
  later["results"][0]["median_ms"] = 900;
  write_file(folder / "later.json", later.dump(2));
  const auto imported = run_suite({"import", (folder / "later.json").string(), "--store", store.string()});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_THAT(imported.out, HasSubstr("stored as @2"));
  // The word is taken in any case. None of these runs is saved, so each finds the same two runs in
  // the store.
  for (const char* last : {"last", "LAST", "Last"}) {
    const auto compared = compare_unsaved(fixtures, folder, last);
    EXPECT_EQ(compared.status, 0) << last << ": " << compared.err;
    EXPECT_THAT(compared.out, HasSubstr("[1] @1: ")) << last;
  }
}

// "last" is the newest run of this machine that holds every program chosen
// now, not merely the newest; where no run holds them all, the newest of
// those that hold the most, and each program it lacks says so in its row.
TEST(StoreFiles, LastIsTheNewestRunThatHoldsEveryProgramChosenNow) {
  const FixtureFolder fixtures;
  const TempFolder folder;
  // The store of the user's data folder, which --compare last reads also
  // with --no-store.
  const auto run_of = [&](const std::vector<std::string>& only, const std::vector<std::string>& more) {
    // The names follow --only as separate arguments, and the next option ends them.
    std::vector<std::string> arguments{"--programs", fixtures.path(), "--only"};
    arguments.insert(arguments.end(), only.begin(), only.end());
    arguments.insert(arguments.end(), more.begin(), more.end());
    return suite_test::run_suite(arguments, Display::none, {"XDG_DATA_HOME=" + folder.path().string()});
  };
  for (const std::vector<std::string>& only :
       std::vector<std::vector<std::string>>{{"fib_console_stream", "fib_console_print"},  // @1
                                             {"fib_console_stream"},                       // @2
                                             {"fib_console_print"},                        // @3
                                             {"fib_console_stream", "MOLDRAK"}}) {         // @4
    const auto saved = run_of(only, {});
    ASSERT_EQ(saved.status, 0) << saved.err;
  }
  struct Case {
    std::vector<std::string> only;
    std::string chosen;        // the run compared with
    std::string lacking = {};  // the program whose row says it is not in it
  };
  // fib_console_print is in @1 and @3, and @3 is newer. It stands together with fib_console_stream
  // in @1 alone, so three newer runs are passed over. The order in which the names are given makes
  // no difference.
  const Case cases[] = {
      {{"fib_console_stream"}, "@4"},
      {{"fib_console_print"}, "@3"},
      {{"fib_console_stream", "fib_console_print"}, "@1"},
      {{"MOLDRAK", "fib_console_stream"}, "@4"},
      // None holds both: the newest of those that hold one.
      {{"fib_console_print", "MOLDRAK"}, "@4", "fib_console_print"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.only.front() + (c.only.size() > 1 ? " " + c.only.back() : ""));
    // Not saved, so the store keeps its four runs and one case cannot change the choice of the
    // next.
    const auto compared = run_of(c.only, {"--no-store", "--compare", "last"});
    ASSERT_EQ(compared.status, 0) << compared.err;
    EXPECT_THAT(compared.out, HasSubstr("[1] " + c.chosen + ": ")) << compared.out;
    if (c.lacking.empty()) {
      EXPECT_THAT(compared.out, Not(HasSubstr("not in @"))) << compared.out;
    } else {
      // The name is looked for at the start of a line, and the search for the end of the row
      // starts behind that line break. The words then have to stand in this row and not just
      // somewhere in the table.
      const std::size_t row = compared.out.find("\n" + c.lacking + " ");
      ASSERT_NE(row, std::string::npos) << compared.out;
      EXPECT_THAT(compared.out.substr(row, compared.out.find('\n', row + 1) - row),
                  HasSubstr(" not in " + c.chosen + " "));
    }
  }
}

TEST(StoreViews, OutsideTextReachesTheTerminalPrintableAndCutShort) {
  const TempFolder folder;
  const auto store = folder / "results.sqlite";
  // The host has a sequence that sets a terminal's title and a line break that would split its
  // row; the CPU clears the screen and is five million characters long. A JSON string may hold all
  // of this, so the file itself is valid.
  Json hostile =
      Json::parse(machine_file("lab\x1b]0;owned\x07\nsplit", "\x1b[2J" + std::string(5'000'000, 'C'),
                               {400, 410, 420}, "2024-05-01 10:00:00 +0200"));
  hostile["context"]["compiler"] = "GNU\x1b[31m";
  // A control character above ASCII, two bytes in UTF-8, which a filter for bytes below 0x20 would
  // let through.
  hostile["context"]["commit"] = "abc\u009b2J";
  hostile["context"]["build_type"] = "Release\x1b[H";
  // The file's own name has a control sequence too; it is printed by import and kept as the source
  // of the run.
  const auto file = folder / "run\x1b]0;title\x07.json";
  write_file(file, hostile.dump());
  const auto page = folder / "history.html";
  // The import comes first, since the commands after it list what it stored.
  const std::vector<std::vector<std::string>> commands{
      {"import", file.string()},
      {"history"},
      {"history", "fib_console_stream"},
      {"machines"},
      {"history", "--html", page.string()},
  };
  for (std::vector<std::string> arguments : commands) {
    SCOPED_TRACE(arguments.front() + " " + (arguments.size() > 1 ? arguments[1] : ""));
    arguments.insert(arguments.end(), {"--store", store.string()});
    const auto result = run_suite(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    // A failure shows the first 2000 characters, so that an uncut CPU name does not flood the
    // report.
    EXPECT_FALSE(holds_controls(result.out)) << result.out.substr(0, 2000);
    EXPECT_FALSE(holds_controls(result.err)) << result.err.substr(0, 2000);
    // Cleaning alone would leave the five million letters, so the length is checked separately.
    EXPECT_LT(result.out.size(), 10'000U);
    EXPECT_THAT(result.out, Not(HasSubstr("\nsplit")));
  }
  // The header and the one run's line: a newline in the host split nothing.
  EXPECT_EQ(lines_of(run_suite({"history", "--store", store.string()}).out).size(), 2U);
  const std::string html = read_file(page);
  EXPECT_EQ(html.find('\x1b'), std::string::npos);
  EXPECT_EQ(html.find('\x07'), std::string::npos);
  // The page is held to a limit as well, far below the length of the CPU's name.
  EXPECT_LT(html.size(), 1'000'000U);
}

TEST(StoreViews, NamesInAnyCaseAPlainLocaleAndANarrowTerminal) {
  const FixtureFolder fixtures;
  const TempFolder folder;
  const auto store = folder / "results.sqlite";
  fixtures.replace("fib_console_stream", suite_test::fib_stream_printing({500, 520, 510, 600, 640, 620}));
  ASSERT_EQ(run_suite(quick_run(fixtures, store)).status, 0);
  ASSERT_EQ(run_suite(quick_run(fixtures, store)).status, 0);
  // A program's name in any case, as --only takes it; block characters only
  // where the locale shows UTF-8.
  struct Case {
    std::string name;
    std::string locale;
    std::string trend;
  };
  // The two medians, 510 and 620, give the lowest and the highest mark: blocks in a UTF-8 locale,
  // _ and # in plain ones. The third case names the program by a pattern.
  const Case cases[] = {
      {"FIB_console_stream", "C.UTF-8", "trend \u2581\u2588\n"},
      {"fib_console_stream", "C", "trend _#\n"},
      {"fib_*", "POSIX", "trend _#\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " in " + c.locale);
    const auto history = suite_test::run_suite({"history", c.name, "--store", store.string()}, Display::none,
                                               {"LC_ALL=" + c.locale, "LANG=" + c.locale});
    EXPECT_EQ(history.status, 0) << history.err;
    EXPECT_THAT(history.out, HasSubstr("fib_console_stream:\n"));
    EXPECT_THAT(history.out, HasSubstr(c.trend));
    // In a plain locale not one byte above ASCII may appear anywhere in the listing, not just in
    // the trend.
    if (c.locale != "C.UTF-8") {
      EXPECT_TRUE(std::all_of(history.out.begin(), history.out.end(), [](char ch) {
        return static_cast<unsigned char>(ch) < 0x80;
      })) << history.out;
    }
  }
  // On a terminal of 5 columns the machines are listed at 80, as the main
  // table is, not a word a line.
  for (int m = 0; m < 3; ++m) {
    const auto file = folder / ("m" + std::to_string(m) + ".json");
    write_file(file, machine_file("lab" + std::to_string(m), "CPU model number " + std::to_string(m),
                                  {400.0 + m, 410.0 + m}, "2024-05-01 10:00:00 +0200"));
    ASSERT_EQ(run_suite({"import", file.string(), "--store", store.string()}).status, 0);
  }
  test_support::PtyOptions options;
  options.cols = 5;
  options.env = suite_test::no_display_environment();
  options.env.push_back(suite_test::data_home_environment());
  // The width is given both by the terminal and in the environment, so that neither source leads
  // to the narrow layout.
  options.env.push_back("COLUMNS=5");
  test_support::PtySession session(suite_test::command_path(), {"machines", "--store", store.string()},
                                   options);
  ASSERT_EQ(session.wait_exit(std::chrono::seconds(60)), 0) << session.output();
  // \r\n, as this is the terminal's output taken as it came.
  EXPECT_THAT(session.output(),
              HasSubstr("[1] lab0, CPU model number 0 (4 cores), GNU 12.2.0 RelWithDebInfo\r\n"));
  const auto lines = lines_of(session.output());
  EXPECT_LT(lines.size(), 25U) << session.output();
  // 80 columns and the \r, which lines_of leaves on the line.
  for (const std::string& line : lines) EXPECT_LE(line.size(), 81U) << line;
}

// Overwrites one byte of the index of programs by name, inside its page, so
// that one row of the table is no longer found through it.
void drop_a_row_from_the_index(const std::filesystem::path& store) {
  long long page = 0;
  long long page_size = 0;
  {
    // dbstat lists the pages of each table and index; this gives the leaf page that holds the
    // entries of the index. The block closes the look before the file is changed beneath it.
    const Look look(store);
    page = look.number(
        "SELECT pageno FROM dbstat WHERE name = 'program_results_by_program' AND pagetype = 'leaf'");
    page_size = look.number("PRAGMA page_size");
  }
  std::string bytes = read_file(store);
  // SQLite counts its pages from 1, so page 1 starts at byte 0.
  const auto start = static_cast<std::size_t>((page - 1) * page_size);
  const std::string name = "fib_console_stream";
  // Searches backwards from the last place where the name would still fit in the page. The
  // ASSERT_GE below then makes sure that the match is not in a page before this one, where the
  // table's own copy could be.
  const std::size_t at = bytes.rfind(name, start + static_cast<std::size_t>(page_size) - name.size());
  ASSERT_NE(at, std::string::npos);
  ASSERT_GE(at, start);
  // One letter of equal length, so no size or offset in the page changes and the structure stays
  // valid; just the entry no longer agrees with its row.
  bytes[at + name.size() - 1] = 'n';  // ...strean: sorts where it was
  write_file(store, bytes);
}

TEST(StoreFaults, AStoreWhoseIndexLostARowIsRefusedBeforeAnythingIsWritten) {
  const FixtureFolder fixtures;
  const TempFolder folder;
  const auto store = folder / "results.sqlite";
  ASSERT_EQ(run_suite(quick_run(fixtures, store)).status, 0);
  drop_a_row_from_the_index(store);
  {
    const Look look(store);
    // The premise of the test: quick_check does not compare an index with its table and passes
    // this store, so the suite has to use the full check to refuse it.
    ASSERT_EQ(look.text("PRAGMA quick_check"), "ok");
    ASSERT_NE(look.text("PRAGMA integrity_check"), "ok");
  }
  // The look can leave these files beside the store. They are removed so that the suite starts
  // from the one file whose bytes are compared below.
  std::filesystem::remove(store.string() + "-wal");
  std::filesystem::remove(store.string() + "-shm");
  const std::string before = read_file(store);
  write_file(folder / "lab1.json",
             machine_file("lab1", "CPU One", {400, 410, 420}, "2024-05-01 10:00:00 +0200"));
  // Both ways to write: saving a run and importing one.
  const std::vector<std::vector<std::string>> writers{
      quick_run(fixtures, store),
      {"import", (folder / "lab1.json").string(), "--store", store.string()},
  };
  for (const auto& arguments : writers) {
    const auto result = run_suite(arguments);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_THAT(result.err, HasSubstr(store.string() + " is damaged ("));
    EXPECT_EQ(result.out, "");  // nothing ran
    // Checked after each writer, so neither may repair or change the store before it refuses it.
    EXPECT_EQ(read_file(store), before);
  }
}

TEST(StoreFaults, AStoreThatMayOnlyBeReadIsReadAndNeverCalledDamaged) {
  if (geteuid() != 0) GTEST_SKIP() << "another user (runuser) and a mount namespace need root";
  const FixtureFolder fixtures;
  const TempFolder folder;
  // The default store of the data folder `folder`, so that --compare can
  // read it beside --no-store.
  const auto store = folder / "cpu-bench-suite" / "results.sqlite";
  ASSERT_EQ(run_suite(quick_run(fixtures, store)).status, 0);
  // The last connection wrote the log back and removed it as it closed, so the whole store is in
  // one file. A reader without write access finds no log and can make none.
  ASSERT_FALSE(std::filesystem::exists(store.string() + "-wal"));
  const std::vector<std::vector<std::string>> readers{
      {"history", "--store", store.string()},
      {"history", "fib_console_stream", "--store", store.string()},
      {"machines", "--store", store.string()},
      {"export", "1", "--store", store.string()},
  };
  // What the owner sees, taken before the rights are narrowed; the restricted readers must print
  // exactly the same.
  std::vector<std::string> expected;
  for (const auto& arguments : readers) expected.push_back(run_suite(arguments).out);
  const std::string before = read_file(store);

  // As a user who may read the store but not write it or its folder.
  ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
  // mkdtemp gives its folder to the owner alone, so another user has to be let in to both folders
  // before the store's own rights matter.
  ASSERT_EQ(chmod(store.parent_path().c_str(), 0755), 0);
  for (std::size_t i = 0; i < readers.size(); ++i) {
    std::vector<std::string> arguments{"-u", "nobody", "--", suite_test::command_path()};
    arguments.insert(arguments.end(), readers[i].begin(), readers[i].end());
    const auto result = suite_test::run_command("/usr/sbin/runuser", arguments, Display::none);
    EXPECT_EQ(result.status, 0) << readers[i][0] << ": " << result.err;
    EXPECT_EQ(result.out, expected[i]) << readers[i][0];
  }
  // /dev/null holds no results, so this import ends with 2 in any event; what counts is that the
  // store is not called damaged.
  std::vector<std::string> writer{"-u",     "nobody",  "--",           suite_test::command_path(),
                                  "import", "--store", store.string(), "/dev/null"};
  const auto refused = suite_test::run_command("/usr/sbin/runuser", writer, Display::none);
  EXPECT_EQ(refused.status, 2);
  EXPECT_THAT(refused.err, Not(HasSubstr("damaged")));

  // On a mount that may only be read, in a mount namespace of its own.
  const std::string read_only =
      "/bin/mount --bind -o ro \"$DIR\" \"$DIR\" 2>/dev/null || exit 77\n"
      "/bin/mount -o remount,bind,ro \"$DIR\" 2>/dev/null\n"
      "/bin/touch \"$DIR/probe\" 2>/dev/null && exit 78\n"
      "exec \"$@\"";
  std::vector<std::vector<std::string>> mounted = readers;
  mounted.push_back(quick_run(fixtures, store, {"--compare", "@1", "--no-store"}));
  // Positions 6 and 7 of quick_run are --store and its value, which may not stand beside
  // --no-store. The default store, found through XDG_DATA_HOME below, takes their place.
  mounted.back().erase(mounted.back().begin() + 6, mounted.back().begin() + 8);  // the --store
  for (std::size_t i = 0; i < mounted.size(); ++i) {
    // unshare -m gives the shell its own mounts, so the read-only bind mount is gone when the
    // command ends.
    std::vector<std::string> arguments{"-m", "/bin/sh", "-c", read_only, "sh", suite_test::command_path()};
    arguments.insert(arguments.end(), mounted[i].begin(), mounted[i].end());
    const auto result = suite_test::run_command(
        "/usr/bin/unshare", arguments, Display::none,
        {"DIR=" + store.parent_path().string(), "XDG_DATA_HOME=" + folder.path().string()});
    // 77 comes from the script when the mount is refused, and 1 from unshare when it may not make
    // the namespace. Neither says anything about the suite, so the test is skipped.
    if (result.status == 77 || result.status == 1) {
      GTEST_SKIP() << "this sandbox allows no mount namespace or bind mount: " << result.err;
    }
    // The script tries to create a file first and ends with 78 if it can, as a folder that still
    // takes writes would prove nothing.
    ASSERT_NE(result.status, 78) << "the bind mount was not read-only";
    EXPECT_EQ(result.status, 0) << mounted[i][0] << ": " << result.err;
    EXPECT_THAT(result.err, Not(HasSubstr("damaged")));
    // The readers come first in `mounted`, at the same places as in `expected`; the comparison
    // added after them has no such text and is checked by its baseline.
    if (i < expected.size()) {
      EXPECT_EQ(result.out, expected[i]) << mounted[i][0];
    } else {
      EXPECT_THAT(result.out, HasSubstr("[1] @1: "));
    }
  }
  EXPECT_EQ(read_file(store), before);
}

TEST(StoreFaults, ListingsThatCannotBeWrittenFailWithAMessage) {
  const FixtureFolder fixtures;
  const TempFolder folder;
  const auto store = folder / "results.sqlite";
  ASSERT_EQ(run_suite(quick_run(fixtures, store)).status, 0);
  write_file(folder / "lab1.json",
             machine_file("lab1", "CPU One", {400, 410, 420}, "2024-05-01 10:00:00 +0200"));
  const std::vector<std::vector<std::string>> listings{
      {"history", "--store", store.string()},
      {"history", "fib_console_stream", "--store", store.string()},
      {"machines", "--store", store.string()},
      {"import", (folder / "lab1.json").string(), "--store", store.string()},
  };
  // Two ways to fail: /dev/full opens, but each write to it reports a full disk; >&- starts the
  // command with no standard output at all.
  for (const char* redirect : {">/dev/full", ">&-"}) {
    for (const auto& arguments : listings) {
      SCOPED_TRACE(arguments.front() + " " + redirect);
      const auto result = run_in_shell(std::string("exec \"$@\" ") + redirect, arguments);
      // Import fails like the listings, although in the first round its run may be stored by then:
      // its report did not reach the user.
      EXPECT_EQ(result.status, 1) << result.err;
      EXPECT_THAT(result.err, HasSubstr("cpubench: cannot write to standard output"));
    }
  }
  // A file of the kernel's, which is there but cannot be replaced.
  const auto exported = run_suite({"export", "1", "--store", store.string(), "--json", "/proc/version"});
  EXPECT_NE(exported.status, 0);
  // The message names the folder as the cause. /proc/version exists, so "No such file" would
  // mislead.
  EXPECT_THAT(exported.err, HasSubstr("/proc/version: its folder takes no new files"));
  EXPECT_THAT(exported.err, Not(HasSubstr("No such file")));
}

TEST(StoreFaults, AFullDiskIsSaidSoAndNotCalledDamage) {
  const FixtureFolder fixtures;
  const TempFolder folder;
  const auto made = folder / "made.sqlite";
  // Made on the normal disk and then copied onto the small one, as a new store could not be laid
  // out once that is full.
  ASSERT_EQ(run_suite(quick_run(fixtures, made)).status, 0);
  const auto small = folder / "small";
  std::filesystem::create_directory(small);
  const auto store = small / "results.sqlite";
  // A small disk of its own, in a mount namespace, filled up after the store
  // is copied onto it.
  const std::string full_disk =
      "/bin/mount -t tmpfs -o size=512k tmpfs \"$DIR\" 2>/dev/null || exit 77\n"
      "/bin/cp \"$MADE\" \"$DIR/results.sqlite\" || exit 78\n"
      "/bin/cat /dev/zero > \"$DIR/fill\" 2>/dev/null\n"
      "exec \"$@\"";
  // The listing is tried as well: a store in WAL mode can need side files even to be read, and
  // there is no room for them.
  const std::vector<std::vector<std::string>> commands{
      quick_run(fixtures, store),
      {"history", "--store", store.string()},
  };
  for (const auto& command : commands) {
    // The mount is seen in the namespace of this command alone and goes with it, so each command
    // gets a small disk of its own.
    std::vector<std::string> arguments{"-m", "/bin/sh", "-c", full_disk, "sh", suite_test::command_path()};
    arguments.insert(arguments.end(), command.begin(), command.end());
    const auto result = suite_test::run_command("/usr/bin/unshare", arguments, Display::none,
                                                {"DIR=" + small.string(), "MADE=" + made.string()});
    if (result.status == 77 || result.status == 1) {
      GTEST_SKIP() << "this sandbox allows no mount namespace or tmpfs mount: " << result.err;
    }
    EXPECT_NE(result.status, 0);
    EXPECT_THAT(result.err, HasSubstr("the disk is full")) << command.front();
    // SQLite's error for a full disk must not be taken for a broken file, or a user might throw a
    // good store away.
    EXPECT_THAT(result.err, Not(HasSubstr("damaged"))) << command.front();
  }
}

TEST(StoreRuns, WithoutAHomeFolderNothingIsStoredAndTheRunGoesOn) {
  const FixtureFolder fixtures;
  // Had the folder been there already, the removal at the end could delete something that this
  // test did not make.
  ASSERT_FALSE(std::filesystem::exists("/.local/share/cpu-bench-suite"))
      << "a store at the root was left by something else";
  // Names without a value are taken out of the environment. With an empty home the path of the
  // store would start at the root, which is the folder looked for here.
  const std::vector<std::string> homeless{"HOME", "XDG_DATA_HOME"};
  const auto run = suite_test::run_suite({"--programs", fixtures.path(), "--only", "fib_console_stream"},
                                         Display::none, homeless);
  // A missing store costs a run nothing but its saving, while a listing, which has nothing else to
  // show, fails with 2.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("fib_console_stream"));
  EXPECT_THAT(run.err, HasSubstr("HOME is not set (nor XDG_DATA_HOME), so there is no results store"));
  EXPECT_THAT(run.err, Not(HasSubstr("saved as")));
  const auto listed = suite_test::run_suite({"history"}, Display::none, homeless);
  EXPECT_EQ(listed.status, 2);
  EXPECT_THAT(listed.err, HasSubstr("no results store: HOME is not set"));
  // Kept in a variable, because a failed EXPECT goes on and the folder still has to be removed.
  const bool made_at_root = std::filesystem::exists("/.local/share/cpu-bench-suite");
  EXPECT_FALSE(made_at_root);
  if (made_at_root) std::filesystem::remove_all("/.local/share/cpu-bench-suite");
}

TEST(StoreFaults, TheSaveIsOnTheDiskBeforeItIsReported) {
  if (!std::filesystem::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
  const FixtureFolder fixtures;
  const TempFolder folder;
  const auto store = folder / "results.sqlite";
  // Creates the store, so that the traced run has no creation among its calls, just the check and
  // the save.
  ASSERT_EQ(run_suite(quick_run(fixtures, store)).status, 0);
  // The suite's own calls in the second run, in order: the last write into
  // the store's log (the commit of the save) is flushed before "saved as" is
  // written.
  const auto trace = folder / "trace";
  // Without -f strace follows the suite's own process and not the programs it starts, so their
  // writes do not mix with the calls looked for.
  std::vector<std::string> arguments{"-qq", "-e",           "trace=openat,pwrite64,write,fsync,fdatasync",
                                     "-o",  trace.string(), suite_test::command_path()};
  const auto run_arguments = quick_run(fixtures, store);
  arguments.insert(arguments.end(), run_arguments.begin(), run_arguments.end());
  const auto traced = suite_test::run_command("/usr/bin/strace", arguments, Display::none);
  // Containers often forbid tracing; this is told apart from a failure of the suite by strace's
  // own message.
  if (traced.status != 0 && traced.err.find("ptrace") != std::string::npos) {
    GTEST_SKIP() << "strace cannot trace here: " << traced.err;
  }
  ASSERT_EQ(traced.status, 0) << traced.err;
  const auto calls = lines_of(read_file(trace));
  const auto saved = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
    return call.find("saved as @") != std::string::npos;
  });
  ASSERT_NE(saved, calls.end()) << read_file(trace);
  // The log's descriptor, as the save opened it.
  std::string log;
  // The store can be opened more than once in a run, so the last match before the message counts.
  // A line ends as in ") = 5", and what follows the last "= " is the descriptor.
  for (auto call = calls.begin(); call != saved; ++call) {
    if (call->starts_with("openat(") && call->find("-wal\"") != std::string::npos) {
      log = call->substr(call->rfind("= ") + 2);
    }
  }
  ASSERT_FALSE(log.empty()) << read_file(trace);
  // `saved` stands for "none found", as the searches stop before it.
  auto last_write = saved;
  for (auto call = calls.begin(); call != saved; ++call) {
    // The comma ends the number, so descriptor 5 does not match the calls on 51.
    if (call->starts_with("pwrite64(" + log + ",")) last_write = call;
  }
  ASSERT_NE(last_write, saved) << read_file(trace);
  // Searched from the last write on: a flush before it would leave the commit in memory, where a
  // loss of power could still take a run already reported as saved.
  const bool flushed = std::any_of(last_write, saved, [&](const std::string& call) {
    return call.starts_with("fdatasync(" + log + ")") || call.starts_with("fsync(" + log + ")");
  });
  EXPECT_TRUE(flushed) << read_file(trace);
}

}  // namespace
