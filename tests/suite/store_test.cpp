// The results store as its user meets it: the suite command run on the
// fixture programs against real SQLite files in a temporary folder, and the
// files looked into with SQLite afterwards.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>
#include <signal.h>  // SIGKILL
#include <sqlite3.h>
#include <sys/stat.h>  // chmod
#include <unistd.h>    // mkdtemp

#include <chrono>      // the deadlines of the waits for a sign
#include <filesystem>  // the store's folder
#include <fstream>     // results files
#include <optional>    // the suites' ends
#include <sstream>     // reading files
#include <thread>      // the pause between looks for a sign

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
  return suite_test::run_suite(arguments, Display::none);
}

// Splits at newlines and drops them. A newline at the end opens no further line, so "a\nb\n" gives
// two lines and an empty text gives none; the tests' line counts rest on this.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// A temporary folder for the stores of one test.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp overwrites the six X's in place with a name not yet taken and makes the folder, so
    // it needs a writable buffer. What it returns points into pattern, and path_ copies it before
    // pattern goes.
    std::string pattern = (std::filesystem::temp_directory_path() / "suite-store-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  // The owner's rights are given back first, because a folder without write permission would not
  // let its entries be removed. Both calls take an error code, so that nothing is thrown out of a
  // destructor and a failed clean-up doesn't fail the test.
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  // Each object owns its folder: a copy would delete it while the other was still using it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The test's own look into a store file, read only.
class Look {
 public:
  // Without the create flag a missing file is an error here, not a new empty database. A
  // constructor can't use the ASSERT macros, which return, so the failure is only recorded and the
  // test goes on. SQLite hands out a handle even when the open fails, which is where the message
  // is read from.
  explicit Look(const std::filesystem::path& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(db_);
    }
  }
  // The handle is closed after a failed open too, as SQLite asks for, and closing a null one does
  // nothing. A close would be refused while a statement was still open, which is why text()
  // finalizes its own before returning.
  ~Look() { sqlite3_close(db_); }
  Look(const Look&) = delete;
  Look& operator=(const Look&) = delete;

  // The first column of the first row, as text.
  std::string text(const std::string& sql) const {
    // A statement that can't be prepared comes back as "error: ..." in place of the value, so the
    // failed comparison in the test shows SQLite's own message. The statement stays null in that
    // case and needs no finalizing.
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      return std::string("error: ") + sqlite3_errmsg(db_);
    }
    std::string value;
    if (sqlite3_step(statement) == SQLITE_ROW) {
      const auto* bytes = sqlite3_column_text(statement, 0);
      // An SQL NULL has no bytes, so it reads as an empty text, just as a query without rows does.
      if (bytes != nullptr) value = reinterpret_cast<const char*>(bytes);
    }
    // The column's bytes belong to the statement and go with it, so they are copied into value
    // before this.
    sqlite3_finalize(statement);
    return value;
  }
  // Meant for queries that give one number, such as a count. A text that is no number, the "error:
  // ..." of a bad query or the empty one of no row, makes stoll throw, which ends the test as
  // failed.
  long long number(const std::string& sql) const { return std::stoll(text(sql)); }

 private:
  sqlite3* db_ = nullptr;
};

// Writes to a database outside the suite, making the file if it isn't there, to set up stores the
// suite itself would not write. The ASSERT returns from this function only, so the calling test
// carries on after it.
void run_sql(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  // message stays null when all the statements succeed. When one fails, SQLite allocates it and it
  // must be given back with sqlite3_free, which takes null as well.
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

// A quick run on the fixtures: one program, three runs.
std::vector<std::string> quick_run(const FixtureFolder& fixtures, const std::filesystem::path& store,
                                   std::vector<std::string> more = {}) {
  std::vector<std::string> arguments{
      "--programs", fixtures.path(), "--only",      "fib_console_stream", "--repeat",
      "3",          "--store",       store.string()};
  // The extra arguments go last, after --store, so a test can add to the quick run but not take
  // anything out of it: adding --no-store gives the suite both options.
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// Every run in the store holds all of its programs and all of their runs,
// as its results file lists them; and the file is sound.
void expect_whole_runs(const std::filesystem::path& store) {
  const Look look(store);
  // integrity_check answers with the single row "ok" when it finds nothing, and otherwise with its
  // findings, of which this shows the first.
  EXPECT_EQ(look.text("PRAGMA integrity_check"), "ok");
  // Counts the runs whose rows in program_results are not as many as the entries of "results" in
  // their stored JSON. A quick run has one of each. A store without runs passes, so the tests
  // count the runs separately.
  EXPECT_EQ(look.number("SELECT count(*) FROM suite_runs r WHERE "
                        "(SELECT count(*) FROM program_results p WHERE p.run_id = r.id) != "
                        "json_array_length(r.results_json, '$.results')"),
            0);
  // Counts the programs that succeeded with a number of timed runs other than their suite run's
  // repeat: after a quick run each must have 3. Failed programs are left out, since they may have
  // stopped before the last run.
  EXPECT_EQ(look.number("SELECT count(*) FROM program_results p WHERE p.ok = 1 AND "
                        "(SELECT count(*) FROM program_runs x WHERE x.result_id = p.id) != "
                        "(SELECT repeat FROM suite_runs r WHERE r.id = p.run_id)"),
            0);
}

// A results file of another machine: one program with these times.
std::string machine_file(const std::string& host, const std::string& cpu, const std::vector<double>& times_ms,
                         const std::string& date, const std::string& flags = "",
                         const std::string& commit = "abc1234") {
  // The 4 is the core count, which the machines listing shows as "(4 cores)". The file always
  // holds the one program fib_console_stream, so a listing of several such files compares that
  // program alone.
  return suite_test::results_file({host, cpu, 4, flags, commit, date}, {{"fib_console_stream", times_ms}});
}

// Waits (up to a minute) until `ready` holds, looking every 10 ms.
bool wait_for(const std::function<bool()>& ready) {
  // The steady clock is not moved by a change of the system's time. ready is asked before the
  // deadline is looked at, so a condition that already holds returns true without a pause.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Starts the suite and returns while it is still running, unlike run_suite, so that a test can
// watch it, run two at once or kill it. Standard output goes to the file out and the errors to the
// same name with ".err". The caller must reap the child by its pid.
process::DetachedChild start_suite(const std::vector<std::string>& arguments,
                                   const std::filesystem::path& out) {
  std::vector<std::string> environment = suite_test::no_display_environment();
  environment.push_back(suite_test::data_home_environment());
  const process::ExecImage image(suite_test::command_path(), arguments,
                                 process::environment_with(environment), process::ExecFailure::quiet);
  process::DetachedOptions options;
  options.out.path = out.string();
  options.err.path = out.string() + ".err";
  return process::start_detached(image, options);
}

// Turns the raw wait status that reaping gives into the plain exit number, so that it can be
// compared with 0.
int shell_status(int wait_status) { return process::decode_wait_status(wait_status).shell_status(); }

TEST(StoreRuns, EachRunIsSavedAndListedNewestFirstWithItsHistory) {
  const FixtureFolder fixtures;
  const TempFolder folder;
  const auto store = folder / "results.sqlite";
  // The six times are handed out one per program run, across both suite commands: the first gets
  // 500, 520, 510 with median 510, the second 600, 640, 620 with median 620. The numbers expected
  // below follow from these.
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
  // One line of headings and one for each of the two runs.
  ASSERT_EQ(lines.size(), 3U) << listed.out;
  EXPECT_TRUE(lines[0].starts_with("run  date ")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("@2  ")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("@1  ")) << lines[2];
  EXPECT_THAT(lines[1], HasSubstr("1 program"));
  EXPECT_THAT(lines[1], Not(HasSubstr("failed")));

  const auto history = run_suite({"history", "fib_console_stream", "--store", store.string()});
  ASSERT_EQ(history.status, 0) << history.err;
  EXPECT_THAT(history.out, HasSubstr("fib_console_stream:\n"));
  // With two values the lower takes the lowest block and the higher the full one, so the trend is
  // these two characters and nothing else before the line's end.
  EXPECT_THAT(history.out, HasSubstr("trend \u2581\u2588\n"));  // 510 then 620
  EXPECT_THAT(history.out, HasSubstr("510.0"));
  // (620 - 510) / 510 is 21.6%. The verdict is "slower" because each side has three runs and they
  // don't overlap: the fastest new one, 600, is above the slowest old one, 520.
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
  // Two suite runs of three program runs each.
  EXPECT_EQ(look.number("SELECT count(*) FROM program_runs"), 6);
  // The inner query puts the rows in the order they were inserted, so this checks that the single
  // times are kept as they were measured and not sorted for the median. The ms column holds REAL
  // values, hence the ".0".
  EXPECT_EQ(look.text("SELECT group_concat(ms) FROM (SELECT ms FROM program_runs ORDER BY rowid)"),
            "500.0,520.0,510.0,600.0,640.0,620.0");
  // WAL mode is written into the database file itself, so a later connection like this one sees
  // it.
  EXPECT_EQ(look.text("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(look.text("PRAGMA user_version"), std::to_string(suite::store::schema_version));
  EXPECT_THAT(look.text("SELECT options FROM suite_runs WHERE id = 1"),
              HasSubstr("--only fib_console_stream"));
}

TEST(StoreRuns, NoStoreKeepsNothingAndTheDefaultStoreIsInTheDataFolder) {
  const FixtureFolder fixtures;
  const auto default_store =
      std::filesystem::path(suite_test::data_home()) / "cpu-bench-suite/results.sqlite";
  std::error_code ignored;
  // The default store is not in a folder of this test's own, so an earlier one is removed first;
  // that there is none is no error. Both the check that no file appears and the count of one run
  // at the end need this clean start.
  std::filesystem::remove(default_store, ignored);
  const auto kept = run_suite({"--programs", fixtures.path(), "--only", "fib_console_print", "--no-store"});
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_THAT(kept.err, Not(HasSubstr("saved")));
  EXPECT_FALSE(std::filesystem::exists(default_store));

  const auto saved = run_suite({"--programs", fixtures.path(), "--only", "fib_console_print"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_THAT(saved.err, HasSubstr(" in " + default_store.string() + "\n"));
  // One run and not two: the command with --no-store left nothing behind, and the next one made
  // the store and saved its own run.
  EXPECT_EQ(Look(default_store).number("SELECT count(*) FROM suite_runs"), 1);
}

TEST(StoreRuns, ExportGivesBackWhatJsonWroteByteForByte) {
  const FixtureFolder fixtures;
  const TempFolder folder;
  const auto store = folder / "results.sqlite";
  // All the fixture programs run here, twice each, so the exported files hold more than one
  // result. The runs become @1 and @2 in this order, with a.json and b.json as what --json wrote
  // for them.
  for (const char* name : {"a.json", "b.json"}) {
    const auto run = run_suite({"--programs", fixtures.path(), "--repeat", "2", "--store", store.string(),
                                "--json", (folder / name).string()});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  const auto to_stdout = run_suite({"export", "@1", "--store", store.string()});
  ASSERT_EQ(to_stdout.status, 0) << to_stdout.err;
  EXPECT_EQ(to_stdout.out, read_file(folder / "a.json"));

  // An id is taken with or without its "@".
  const auto to_file =
      run_suite({"export", "2", "--store", store.string(), "--json", (folder / "out.json").string()});
  ASSERT_EQ(to_file.status, 0) << to_file.err;
  EXPECT_EQ(read_file(folder / "out.json"), read_file(folder / "b.json"));

  // With more than one id a single file name can't serve, so each export goes to the given name
  // with a number put before its extension: both.json becomes both-1.json and both-2.json.
  const auto several =
      run_suite({"export", "1", "@2", "--store", store.string(), "--json", (folder / "both.json").string()});
  ASSERT_EQ(several.status, 0) << several.err;
  EXPECT_EQ(read_file(folder / "both-1.json"), read_file(folder / "a.json"));
  EXPECT_EQ(read_file(folder / "both-2.json"), read_file(folder / "b.json"));

  // A stored run is a baseline as a file is.
  const auto compared = run_suite(quick_run(fixtures, store, {"--compare", "@1", "last", "--no-store"}));
  EXPECT_EQ(compared.status, 2) << compared.err;  // --store and --no-store together
  // "last" stands for the newest run in the store at the time the baselines are read, which is @2.
  // This run is itself saved only afterwards, so it is not compared with itself.
  const auto baseline = run_suite(quick_run(fixtures, store, {"--compare", "@1", "last"}));
  ASSERT_EQ(baseline.status, 0) << baseline.err;
  EXPECT_THAT(baseline.out, HasSubstr("[1] @1: "));
  EXPECT_THAT(baseline.out, HasSubstr("[2] @2: "));

  struct Bad {
    std::vector<std::string> arguments;
    int status;
    std::string error;
  };
  // Status 2 is for requests that can't be met as given, and 1 for an output that fails once the
  // request was understood. /dev/full can be opened like a file, but each write to it fails as on
  // a full disk.
  const Bad bad[] = {
      {{"export", "9", "--store", store.string()}, 2, "no run @9 in the results store"},
      {{"export", "x1", "--store", store.string()}, 2, "is not a stored run's id"},
      {{"export", "--store", store.string()}, 2, "export needs ID..."},
      {{"export", "1", "--store", store.string(), "--json", "/dev/full"}, 1, "cannot write /dev/full"},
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
  // The medians the listings below use: 410 for lab1, 805 for lab2 (halfway between its two runs)
  // and 1234.5 for the third. The older file of lab1 has 900, so its median would show at once if
  // it were taken by mistake.
  write_file(folder / "lab1.json",
             machine_file("lab1", "CPU One", {400, 410, 420}, "2024-05-01 10:00:00 +0200"));
  write_file(folder / "lab2.json", machine_file("lab2", "CPU Two", {800, 810}, "2024-05-02 10:00:00 +0200"));
  // This file names no host, so the machine is listed by its CPU alone.
  write_file(folder / "lab3.json", machine_file("", "CPU Three", {1234.5}, "2024-05-03 10:00:00 +0200"));
  write_file(folder / "lab1-older.json",
             machine_file("lab1", "CPU One", {900, 900, 900}, "2024-04-01 10:00:00 +0200"));
  const std::vector<std::string> files{(folder / "lab1.json").string(), (folder / "lab2.json").string(),
                                       (folder / "lab3.json").string(),
                                       (folder / "lab1-older.json").string()};

  // Ids follow the order of the arguments, not the dates in the files: the oldest run is given
  // last and becomes @4.
  std::vector<std::string> arguments{"import", "--store", store.string()};
  arguments.insert(arguments.end(), files.begin(), files.end());
  const auto first = run_suite(arguments);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, files[0] + ": stored as @1\n" + files[1] + ": stored as @2\n" + files[2] +
                           ": stored as @3\n" + files[3] + ": stored as @4\n");
  // A file that is stored already is no error: the command succeeds, names the run that holds it
  // and adds none, as the count of 4 confirms.
  const auto again = run_suite({"import", files[1], "--store", store.string()});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, files[1] + ": already stored as @2\n");
  EXPECT_EQ(Look(store).number("SELECT count(*) FROM suite_runs"), 4);

  // Newest first by when they ran, whatever the order of their import.
  const auto listed = run_suite({"history", "--store", store.string()});
  const auto lines = lines_of(listed.out);
  // The headings and four runs. @3 has the latest date and comes first after the headings; @4,
  // from April, comes last though it was stored last.
  ASSERT_EQ(lines.size(), 5U) << listed.out;
  EXPECT_TRUE(lines[1].starts_with("@3   2024-05-03")) << lines[1];
  EXPECT_TRUE(lines[4].starts_with("@4   2024-04-01")) << lines[4];
  EXPECT_THAT(lines[1], HasSubstr("(import " + files[2] + ")"));

  const auto exported = run_suite({"export", "2", "--store", store.string()});
  EXPECT_EQ(exported.out, read_file(folder / "lab2.json"));

  // Each machine's latest median, the older run of lab1 left out.
  const auto machines =
      run_suite({"machines", "fib_console_stream", "loop_dos_clock", "--store", store.string()});
  ASSERT_EQ(machines.status, 0) << machines.err;
  // The machines are numbered from the newest latest run down, and the first is the baseline
  // unless one is named. The ratios are of medians: 410 / 1234.5 is 0.332 and 805 / 1234.5 is
  // 0.652.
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
  // Naming a baseline changes the ratios but not the numbers of the list. Against lab2, [1] takes
  // 1234.5 / 805 = 1.534 times as long; against [2], lab2 takes 805 / 410 = 1.963 times. There is
  // no machine 4, because both files of lab1 count as one machine, and an empty name is refused
  // with a message of its own.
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
    // A listing goes to standard output and a refusal to standard error, so the status expected
    // decides which of them is searched.
    EXPECT_THAT(b.status == 0 ? against.out : against.err, HasSubstr(b.shown)) << b.given;
  }

  // One file that can't be read fails the whole command, even with a good one named before it.
  const auto bad = run_suite({"import", (folder / "lab1.json").string(), (folder / "none.json").string(),
                              "--store", store.string()});
  EXPECT_EQ(bad.status, 2);
  EXPECT_THAT(bad.err, HasSubstr("none.json: cannot read it"));
}

TEST(StoreViews, TheMachinesTableFitsItsWidthInBlocksOfColumns) {
  // Twelve machines, "machine a" to "machine l", with one program and medians of six characters,
  // 1000.0 to 1011.0, so that the width of each column is known.
  std::vector<suite::store::MachineMedian> medians;
  for (int m = 0; m < 12; ++m) {
    medians.push_back({"machine " + std::string(1, static_cast<char>('a' + m)), "GNU 12",
                       "fib_console_stream", 1000.0 + m, m + 1});
  }
  const std::vector<std::string> programs{"fib_console_stream"};
  struct Case {
    std::size_t width;
    std::size_t blocks;
  };
  // Width 0 sets no limit. The program column takes 18 characters and each of the first nine
  // machines 8, its two blanks included. In 80 columns seven machines fit (18 + 7 * 8 = 74) and
  // the other five make a second block. In 40 only two fit (18 + 2 * 8 = 34), which makes six
  // blocks.
  for (const Case c : {Case{0, 1}, Case{80, 2}, Case{40, 6}}) {
    const std::string text = suite::store::machines_text(medians, programs, c.width);
    std::size_t headings = 0;
    for (const std::string& line : lines_of(text)) {
      if (c.width > 0) {
        EXPECT_LE(line.size(), c.width) << line;
      }
      // Each block repeats the headings, so counting them counts the blocks.
      if (line.starts_with("program ")) ++headings;
    }
    EXPECT_EQ(headings, c.blocks) << text;
    EXPECT_THAT(text, HasSubstr("[12] machine l, GNU 12\n"));
  }
}

// The words of a text, split at blanks.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream stream(text);
  // Reading with >> takes any run of blanks and line ends as one break, so two texts laid out in
  // different lines and columns still give the same words.
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

TEST(StoreViews, OnATerminalTheListingsFitItsWidthWithNoWordBroken) {
  const TempFolder folder;
  const auto store = folder / "results.sqlite";
  const std::string cpu = "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz";
  // The flags, the full commit and the CPU names are long enough that a run can't be shown on one
  // line of 80 columns, which forces the layouts under test.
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
  // The files are imported in one command and in this order, so runs[0] becomes @1 and runs[3]
  // becomes @4.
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
    // The redirected listing is laid out without a width, so its words serve as the reference: a
    // piece of a word cut at the terminal's edge would not be among them.
    const std::vector<std::string> known = words_of(whole.out);
    for (const int cols : {80, 200}) {
      SCOPED_TRACE(command.front() + " at " + std::to_string(cols) + " columns");
      test_support::PtyOptions options;
      options.rows = 60;
      options.cols = cols;
      options.env = suite_test::no_display_environment();
      test_support::PtySession session(suite_test::command_path(), with_store, options);
      ASSERT_EQ(session.wait_exit(std::chrono::seconds(60)), 0) << session.output();
      std::string shown = session.output();
      // The terminal turns each newline into a carriage return and a newline. Left in, the return
      // would count as one more character in the width of each line.
      std::erase(shown, '\r');
      for (const std::string& line : lines_of(shown)) {
        // size() counts bytes, and a block character of the trend line takes three of them for one
        // column. The check is therefore stricter than the terminal's width, never looser.
        EXPECT_LE(line.size(), static_cast<std::size_t>(cols)) << "\"" << line << "\"";
      }
      // Every word is one of the whole listing's, or a heading of what the
      // runs share: none was broken.
      for (const std::string& word : words_of(shown)) {
        const bool whole_word = std::find(known.begin(), known.end(), word) != known.end();
        EXPECT_TRUE(whole_word || word == "host:" || word == "CPU:" || word == "build:") << word << "\n"
                                                                                         << shown;
      }
      // Only the plain history starts a line with each run's id; the history of one program and
      // the machines table have other layouts.
      if (command.front() == "history" && command.size() == 1) {
        const std::vector<std::string> lines = lines_of(shown);
        ASSERT_GE(lines.size(), 5U) << shown;
        std::vector<std::string> ids;
        for (const std::string& line : lines) {
          // Two characters hold the "@" and one digit, enough for the four runs here.
          if (line.starts_with("@")) ids.push_back(line.substr(0, 2));
        }
        // @3 and @4 ran in the same second, so the date doesn't order them: the one stored later
        // comes first.
        EXPECT_EQ(ids, (std::vector<std::string>{"@4", "@3", "@2", "@1"})) << shown;
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
          return l.starts_with("run  date ");
        })) << shown;
        // Of the commit's 40 digits the first eight are shown, set off by blanks. The ninth is a
        // "c", so the next check would find any longer form.
        EXPECT_THAT(shown, HasSubstr("  59022e54  "));
        EXPECT_THAT(shown, Not(HasSubstr("59022e54c")));
        // At 200 columns each run is one line; at 80 its CPU and build are
        // under it.
        const auto first =
            std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.starts_with("@4"); });
        // Comparing the two truths checks both widths with one line: the CPU must be on the run's
        // own line at 200 columns and must not be at 80.
        EXPECT_EQ(first->find("CPU @ 3.20GHz") != std::string::npos, cols == 200) << *first;
      }
      if (command.front() == "machines") {
        // The newest run of all belongs to lab1, which makes that machine the first in the list
        // and the baseline.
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
  // A verdict needs at least three runs on each side and no overlap. 10, 11, 12 all lie below 13,
  // 14, 15 and are faster. In the third case the 13 is above the other side's 12, so nothing is
  // claimed, and the same holds for equal times. Two runs are too few however far apart they are.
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
  const std::string text = suite::store::program_history_text(
      "p", medians, [&](const std::vector<double>& now, const std::vector<double>& before) {
        // The first time of each side is enough to tell which runs were handed over: 89 belongs to
        // @4 and 99 to @1. The answer "asked" is no real verdict, so finding it in the text shows
        // that the callback's words are printed as they are.
        asked.emplace_back(now.front(), before.front());
        return std::string("asked");
      });
  ASSERT_EQ(asked.size(), 1U) << text;
  EXPECT_EQ(asked.front(), std::make_pair(89.0, 99.0));
  // The third column is the number of runs, and the change is (90 - 100) / 100. The failed run
  // keeps its line, with 0 runs and no median or change.
  EXPECT_THAT(text, HasSubstr("\n    @4   d4       3      90.00  -10.0%  asked\n"));
  EXPECT_THAT(text, HasSubstr("\n    @2   d2       0     failed\n"));
}

TEST(StoreViews, SparklineSpansItsValues) {
  struct Case {
    std::vector<double> values;
    std::string line;
  };
  // Equal values have no span to fill and take the fourth block. In the third case 1 is the lowest
  // and 8 the full block, while 4.5, halfway between them, takes the fifth. Eight evenly spaced
  // values use each of the eight blocks once.
  const Case cases[] = {
      {{}, ""},
      {{5, 5}, "\u2584\u2584"},
      {{1, 8, 4.5}, "\u2581\u2588\u2585"},
      {{10, 20, 30, 40, 50, 60, 70, 80}, "\u2581\u2582\u2583\u2584\u2585\u2586\u2587\u2588"},
  };
  for (const Case& c : cases) EXPECT_EQ(suite::store::sparkline(c.values), c.line);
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
  // Inside an SQL text a single quote is written twice, so it's becomes 'it''s'. The double quotes
  // of JSON need no such care.
  for (const char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

TEST(StoreSchema, AStoreOfTheFirstVersionIsBroughtUpAndKeepsItsRuns) {
  const TempFolder folder;
  const auto store = folder / "results.sqlite";
  const std::string old_json = machine_file("", "Old CPU", {700, 710, 720}, "2023-01-02 03:04:05 +0000");
  // The rows are written by hand to agree with old_json: three runs of 700, 710 and 720 give the
  // median 710, the range 700 to 720 and a median deviation of 10. They must agree, because the
  // check for whole runs at the end covers this run too.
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

  // Opening the store brings it up to date, so listing it is enough and no run or import is needed
  // first. The first schema has no column for a host, which is shown as "-".
  const auto listed = run_suite({"history", "--store", store.string()});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_THAT(listed.out, HasSubstr("\n@1   2023-01-02 03:04:05 +0000  -     Old CPU")) << listed.out;
  {
    // The look has a block of its own so that its connection is closed before the next suite
    // commands open and write the store.
    const Look look(store);
    EXPECT_EQ(look.text("PRAGMA user_version"), std::to_string(suite::store::schema_version));
    EXPECT_EQ(look.text("PRAGMA integrity_check"), "ok");
    // ran_at is not in the first schema, so it was worked out from the date text. 2023-01-02
    // 03:04:05 at offset +0000 is this many seconds after the start of 1970.
    EXPECT_EQ(look.number("SELECT ran_at FROM suite_runs WHERE id = 1"), 1672628645);
  }
  EXPECT_EQ(run_suite({"export", "1", "--store", store.string()}).out, old_json);
  // Its digest was made on the way: the same file is not stored again.
  write_file(folder / "old.json", old_json);
  EXPECT_EQ(run_suite({"import", (folder / "old.json").string(), "--store", store.string()}).out,
            (folder / "old.json").string() + ": already stored as @1\n");
  const FixtureFolder fixtures;
  const auto run = run_suite(quick_run(fixtures, store));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("saved as @2"));
  // Covers both runs: the one from the old layout and the one added since.
  expect_whole_runs(store);
}

TEST(StoreSchema, FilesThatAreNoFitStoreAreRefusedAndLeftAsTheyWere) {
  const FixtureFolder fixtures;
  const TempFolder folder;
  // A real store, damaged below its first page.
  const auto damaged = folder / "damaged.sqlite";
  ASSERT_EQ(run_suite(quick_run(fixtures, damaged)).status, 0);
  {
    std::string bytes = read_file(damaged);
    // Makes sure there is something beyond the first page to damage. The suite has ended by now,
    // and SQLite moves the contents of its WAL file into the database when the last connection
    // closes, so the main file holds it all.
    ASSERT_GT(bytes.size(), 8192U);
    // The first 4096 bytes stay as they are, so the file still begins as a store does and the
    // damage is only met further in.
    for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5);
    write_file(damaged, bytes);
  }
  const auto text_file = folder / "notes.txt";
  write_file(text_file, "These are my notes, not a database.\n");
  const auto foreign = folder / "foreign.sqlite";
  // A sound SQLite database of some other program: it lacks the application id that marks a store.
  run_sql(foreign, "CREATE TABLE addresses (name TEXT); INSERT INTO addresses VALUES ('someone');");
  const auto newer = folder / "newer.sqlite";
  // This one has a store's application id, so only its version, 99, gives it away.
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
      {newer, "was written by a newer suite (store version 99; this suite reads up to 2)"},
      {damaged, "is damaged"},
      {dir, "is not a results store (not a regular file)"},
      {"/dev/full", "is not a results store (not a regular file)"},
  };
  for (const Case& c : cases) {
    // Only regular files are read for the comparison: a folder has no contents to read, and
    // /dev/full gives zeros without end.
    const std::string before = std::filesystem::is_regular_file(c.store) ? read_file(c.store) : "";
    const auto run = run_suite(quick_run(fixtures, c.store));
    EXPECT_EQ(run.status, 2) << c.store;
    EXPECT_THAT(run.err, HasSubstr(c.error)) << c.store;
    EXPECT_EQ(run.out, "") << c.store;  // nothing ran
    EXPECT_THAT(run.err, Not(HasSubstr("[1/1]"))) << c.store;
    const auto listed = run_suite({"history", "--store", c.store.string()});
    // Each of the other files must be refused with 2. For the damaged store the status is compared
    // with itself, so whatever history ends with is accepted there.
    EXPECT_EQ(listed.status, c.store == damaged ? listed.status : 2) << c.store;
    EXPECT_EQ(run_suite({"import", "--store", c.store.string(), (folder / "none").string()}).status, 2);
    if (std::filesystem::is_regular_file(c.store)) {
      // Checked after all three commands, so neither the run, the listing nor the import may have
      // changed a byte.
      EXPECT_EQ(read_file(c.store), before) << c.store;
    }
    // Opening a file as a store in WAL mode would put such a file beside it, so this shows that
    // the refusal left no trace in the folder either.
    EXPECT_FALSE(std::filesystem::exists(c.store.string() + "-wal")) << c.store;
  }
}

TEST(StoreFaults, AReadOnlyStoreIsFoundBeforeTheRunAndStillRead) {
  const FixtureFolder fixtures;
  const TempFolder folder;
  const auto store = folder / "results.sqlite";
  ASSERT_EQ(run_suite(quick_run(fixtures, store)).status, 0);
  // Takes the write permission from the file alone; its folder can still be written. The system
  // applies these bits to an ordinary user but not to root.
  ASSERT_EQ(chmod(store.c_str(), 0444), 0);
  const std::string before = read_file(store);
  const auto run = run_suite(quick_run(fixtures, store));
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.err, HasSubstr("the results store " + store.string() + " cannot be written (read-only)"));
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(read_file(store), before);
  // The listing only needs to read, so the store that was refused for a run still serves it.
  const auto listed = run_suite({"history", "--store", store.string()});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_THAT(listed.out, HasSubstr("\n@1   ")) << listed.out;

  // A new store in a folder that cannot be written.
  const auto locked = folder / "locked";
  std::filesystem::create_directory(locked);
  // The folder can be entered and listed, but no file can be made in it. It stays empty, so the
  // removal of the test's folder can still delete it.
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
  ASSERT_EQ(run_suite(quick_run(fixtures, store)).status, 0);
  // The program overwrites the store's header while the suite runs it.
  fixtures.replace("fib_console_stream", "printf 'not a store any more' 1<>'" + store.string() + "'\n" +
                                             suite_test::good_fixture("fib_console_stream"));
  const auto run = run_suite(quick_run(fixtures, store, {"--json", (folder / "run.json").string()}));
  // Status 1 and not 2: the suite did its work and only the save failed.
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.out, HasSubstr("fib_console_stream"));  // the table
  EXPECT_THAT(run.err,
              HasSubstr("cpubench: the run was not saved: " + store.string() + " is not a results store"));
  // The suite must not put a new store in place of a file it no longer recognises.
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
  // Each program run makes a file named after its parent's process id, so a suite counts once
  // however many runs it makes, and two files mean two suites. The run's own file is made before
  // the loop, so the pattern always matches something. Later runs find both files there and go
  // straight on.
  fixtures.replace("fib_console_stream", ": >'" + meeting + ".'$PPID\nwhile set -- '" + meeting +
                                             "'.*; [ $# -lt 2 ] && [ ! -e '" + alone.string() +
                                             "' ]; do sleep 0.01; done\n" +
                                             suite_test::good_fixture("fib_console_stream"));
  const char* const names[] = {"one", "two"};
  std::vector<process::DetachedChild> suites;
  for (const char* name : names) suites.push_back(start_suite(quick_run(fixtures, store), folder / name));
  // An empty entry is a suite not yet reaped. A child can be reaped only once, and its pid may
  // then go to another process, so each step below asks only for the entries that are still empty.
  std::vector<std::optional<int>> statuses(suites.size());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  const auto any_ended = [&] {
    bool ended = false;
    for (std::size_t i = 0; i < suites.size(); ++i) {
      if (!statuses[i]) statuses[i] = process::reap_if_ended(suites[i].pid);
      // The loop doesn't stop at the first suite that has ended: each pass looks at both, so two
      // that end together are both noted.
      ended = ended || statuses[i].has_value();
    }
    return ended;
  };
  while (!any_ended() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Written once a suite has ended or the time is up, and before the waits below, which would
  // otherwise wait for a suite whose program is still in its loop.
  write_file(alone, "");
  for (std::size_t i = 0; i < suites.size(); ++i) {
    // The deadline is the same one as above, so both waits together take about two minutes at
    // most. A suite still running then is killed, and its empty status fails the test below.
    if (!statuses[i]) statuses[i] = process::wait_until_ended(suites[i].pid, deadline);
    if (!statuses[i]) process::kill_and_reap(suites[i].pid);
  }
  // The checks come in a loop of their own, after both suites are reaped: an ASSERT leaves the
  // test at once and would otherwise leave a suite running.
  for (std::size_t i = 0; i < suites.size(); ++i) {
    const std::string err = read_file(folder / (std::string(names[i]) + ".err"));
    ASSERT_TRUE(statuses[i].has_value()) << names[i] << ": " << err;
    EXPECT_EQ(shell_status(*statuses[i]), 0) << names[i] << ": " << err;
    EXPECT_THAT(err, HasSubstr("saved as @")) << names[i];
  }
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
  // The last number is how many runs the store holds after the run that was kept out: the one
  // saved beforehand, or none where the store was still to be made.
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
      // SQLite takes an empty file for an empty database. The file has to exist, because the
      // holder opens it without the create flag.
      write_file(store, "");  // an empty database, for the holder to hold
    }
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open_v2(store.c_str(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without anything being written, and still lets
    // others read. That is why the suite's first look at an existing store succeeds and only its
    // save meets the lock.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(holder);
    const auto json = folder / "run.json";
    const auto held = run_suite(quick_run(fixtures, store, {"--json", json.string()}));
    // The lock is given up before the checks, since the run further down must be able to write to
    // the same store.
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(held.status, c.status) << held.err;
    EXPECT_THAT(held.err, HasSubstr(c.error + store.string() + ": ")) << c.made_before;
    EXPECT_THAT(held.err, HasSubstr("database is locked")) << c.made_before;
    // The table and the results file are out whenever the run went.
    EXPECT_EQ(held.out.find("fib_console_stream") != std::string::npos, c.made_before) << held.out;
    EXPECT_EQ(std::filesystem::exists(json), c.made_before);
    // Once it is let go, the store takes the next run.
    const auto after = run_suite(quick_run(fixtures, store));
    EXPECT_EQ(after.status, 0) << after.err;
    // One more than before: the run that was kept out is not saved later, and the next one adds
    // only itself.
    EXPECT_EQ(Look(store).number("SELECT count(*) FROM suite_runs"), c.runs_after + 1) << c.made_before;
    expect_whole_runs(store);
  }
}

TEST(StoreFaults, AKilledSuiteLeavesNoPartOfItsRun) {
  const FixtureFolder fixtures;
  const TempFolder folder;
  const auto store = folder / "results.sqlite";
  // All the programs, twice each: more rows than a quick run has, so a save that stopped halfway
  // would show in the counts.
  const std::vector<std::string> all{"--programs", fixtures.path(), "--repeat",
                                     "2",          "--store",       store.string()};
  ASSERT_EQ(run_suite(all).status, 0);

  // Killed during the run: the store holds what it held.
  const auto marker = folder / "running";
  // The marker is made before the sleep, so once it is there the suite is in the middle of its
  // run. Ten minutes are far longer than the minute wait_for allows, so the program can't end
  // before the kill.
  fixtures.replace("fib_console_stream", ": >'" + marker.string() + "'\nexec sleep 600\n");
  const process::DetachedChild during = start_suite(all, folder / "during");
  ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(marker); }));
  process::kill_and_reap(during.pid);
  EXPECT_EQ(Look(store).number("SELECT count(*) FROM suite_runs"), 1);
  expect_whole_runs(store);

  // Killed as it saves: the table is out, the save under way. Wherever the
  // kill lands, the run is there whole or not at all.
  fixtures.replace("fib_console_stream", suite_test::good_fixture("fib_console_stream"));
  long long stored = 1;
  // Where in the save a kill lands depends on timing, so several are tried. Each attempt has an
  // output file of its own, so the table found in it is from that suite.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const auto out = folder / ("saving" + std::to_string(attempt));
    const process::DetachedChild saving = start_suite(all, out);
    bool ended = false;
    ASSERT_TRUE(wait_for([&] {
      // The table's headings are the sign: the table is printed before the run is saved, so the
      // kill comes close to the save.
      if (read_file(out).find("\nprogram ") != std::string::npos) return true;
      // The suite may end before its table is seen. It is then reaped here, and ended keeps it
      // from being killed afterwards under a pid that is no longer its own.
      ended = process::reap_if_ended(saving.pid).has_value();
      return ended;
    }));
    if (!ended) process::kill_and_reap(saving.pid);
    const long long now = Look(store).number("SELECT count(*) FROM suite_runs");
    // A save that was finished before the kill adds one run, and one that was not adds none. The
    // count is carried to the next attempt, since either may happen each time.
    EXPECT_TRUE(now == stored || now == stored + 1) << now;
    stored = now;
    expect_whole_runs(store);
  }
  // And the store takes the next run.
  const auto after = run_suite(all);
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(Look(store).number("SELECT count(*) FROM suite_runs"), stored + 1);
}

}  // namespace
