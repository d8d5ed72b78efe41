// history and machines for scripts: --json and --csv of their listings (a
// file or standard output), and history's --limit and --since; through the
// built command on a store of imported runs.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>  // the JSON read back

#include <string>  // outputs
#include <vector>  // arguments

#include "stored_results.h"
#include "suite_fixtures.h"
#include "tests/support/files.h"  // the files imported and written

namespace {

using suite_test::FixtureFolder;
using testing::HasSubstr;

using suite_test::run_suite_without_display;

// A store of three runs of two machines, imported in date order: @1 lab1
// on the 1st of May 2024, @2 lab2 on the 3rd, @3 lab1 on the 5th.
std::string store_of_three_runs(const FixtureFolder& folder) {
  const std::string store = folder.path() + "/results.sqlite";
  const std::vector<std::pair<suite_test::Machine, double>> runs{
      {{"lab1", "CPU A", 4, "", "abc1234", "2024-05-01 10:00:00 +0000"}, 100},
      {{"lab2", "CPU B", 8, "", "abc1234", "2024-05-03 10:00:00 +0000"}, 50},
      {{"lab1", "CPU A", 4, "", "def5678", "2024-05-05 10:00:00 +0000"}, 90},
  };
  // The imports run one after another, so the ids follow the order of this list, and one file name
  // serves all three: each file is read in before the next overwrites it.
  for (const auto& [machine, ms] : runs) {
    const std::string file = folder.path() + "/run.json";
    // Three equal times make the median the given value: 100, 50 and 90 ms for fib_console_stream
    // and twice that for MOLDRAK.
    test_support::write_file(
        file, suite_test::results_file(
                  machine, {{"fib_console_stream", {ms, ms, ms}}, {"MOLDRAK", {2 * ms, 2 * ms, 2 * ms}}}));
    const auto imported = run_suite_without_display({"import", "--store", store, file});
    // EXPECT and not ASSERT, because GoogleTest's fatal checks return nothing and so do not
    // compile in a function with a result.
    EXPECT_EQ(imported.status, 0) << imported.err;
  }
  return store;
}

// Parses without exceptions: text that is no JSON comes back as a discarded value and is shown in
// the failure. The caller's at() then throws, which ends that test.
nlohmann::json json_of(const std::string& text) {
  const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  EXPECT_FALSE(parsed.is_discarded()) << text;
  return parsed;
}

// Keeps the order of the listing, so comparing its result checks the sorting as well as the choice
// of runs.
std::vector<long long> ids_of(const nlohmann::json& runs) {
  std::vector<long long> ids;
  for (const auto& run : runs) ids.push_back(run.at("id").get<long long>());
  return ids;
}

TEST(SuiteListingFiles, HistoryKeepsTheNewestRunsByLimitAndSince) {
  const FixtureFolder folder;
  const std::string store = store_of_three_runs(folder);
  struct Case {
    std::vector<std::string> options;
    std::vector<long long> ids;  // newest first
  };
  // A date without a time counts from its midnight: from 2024-05-02, @2 and @3 are left. With
  // 09:00 on the 3rd, @2 of 10:00 that day still counts. Both options together narrow each other,
  // and a date after every run gives an empty list with status 0, not an error.
  const Case cases[] = {
      {{}, {3, 2, 1}},
      {{"--limit", "2"}, {3, 2}},
      {{"--since", "2024-05-02"}, {3, 2}},
      {{"--since", "2024-05-03 09:00"}, {3, 2}},
      {{"--since", "2024-05-04T00:00:00"}, {3}},
      {{"--since", "2024-05-02", "--limit", "1"}, {3}},
      {{"--since", "2030-01-01"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    std::vector<std::string> arguments{"history", "--store", store, "--json", "-"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    // The dates are compared in UTC here, the zone the runs were stored in.
    const auto result = suite_test::run_suite(arguments, suite_test::Display::none, {"TZ=UTC"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ids_of(json_of(result.out).at("runs")), c.ids);
    // The plain listing holds the same runs.
    std::vector<std::string> plain{"history", "--store", store};
    plain.insert(plain.end(), c.options.begin(), c.options.end());
    const auto listing = suite_test::run_suite(plain, suite_test::Display::none, {"TZ=UTC"});
    // Each id is looked for with the blank after it, and the ids left out must be absent, so an
    // option that the plain listing ignored would show here.
    for (const long long id : {1, 2, 3}) {
      const bool kept = std::find(c.ids.begin(), c.ids.end(), id) != c.ids.end();
      EXPECT_EQ(listing.out.find("@" + std::to_string(id) + " ") != std::string::npos, kept) << listing.out;
    }
  }
}

TEST(SuiteListingFiles, HistoryAndMachinesWriteJsonAndCsvToFilesOrStandardOutput) {
  const FixtureFolder folder;
  const std::string store = store_of_three_runs(folder);
  // A run's fields.
  const nlohmann::json runs =
      json_of(run_suite_without_display({"history", "--store", store, "--json", "-"}).out).at("runs");
  // Fatal, since the lines below index into the array. Newest first, runs[0] is @3 of lab1.
  ASSERT_EQ(runs.size(), 3U);
  EXPECT_EQ(runs[0].at("host"), "lab1");
  EXPECT_EQ(runs[0].at("commit"), "def5678");
  EXPECT_EQ(runs[0].at("programs"), 2);
  EXPECT_EQ(runs[0].at("failures"), 0);
  // A program's medians, oldest first, as in its listing.
  const nlohmann::json medians =
      json_of(
          run_suite_without_display({"history", "fib_console_stream", "--store", store, "--json", "-"}).out)
          .at("medians");
  ASSERT_EQ(medians.size(), 3U);
  EXPECT_EQ(medians[0].at("program"), "fib_console_stream");
  // The program's medians run the other way: [0] is the 100 ms of @1 and [2] the 90 ms of @3.
  EXPECT_EQ(medians[0].at("median_ms"), 100);
  EXPECT_EQ(medians[2].at("median_ms"), 90);
  // Each machine's latest median of each program.
  const auto machines_json = run_suite_without_display({"machines", "--store", store, "--json", "-"});
  EXPECT_EQ(machines_json.status, 0) << machines_json.err;
  const nlohmann::json latest = json_of(machines_json.out).at("medians");
  ASSERT_EQ(latest.size(), 4U);  // two machines, two programs
  // CSV: a header row and a row each; to a file the listing still shows.
  const std::string csv = folder.path() + "/machines.csv";
  const auto to_file =
      run_suite_without_display({"machines", "fib_console_stream", "--store", store, "--csv", csv});
  EXPECT_EQ(to_file.status, 0) << to_file.err;
  EXPECT_THAT(to_file.out, HasSubstr("fib_console_stream"));
  const std::string rows = test_support::read_file(csv);
  EXPECT_THAT(rows, testing::StartsWith("machine,compiler,program,median_ms,run_id,date\n"));
  // Three line ends are the header and one row for each of the two machines; lab1's older run
  // gives no row.
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 3) << rows;
  // lab2's median of 50 ms with three decimals, followed by its run id, 2.
  EXPECT_THAT(rows, HasSubstr(",fib_console_stream,50.000,2,"));
  const auto csv_out = run_suite_without_display({"history", "--store", store, "--csv", "-", "--limit", "1"});
  EXPECT_EQ(csv_out.out.substr(0, csv_out.out.find('\n')),
            "id,date,host,cpu,compiler,build_type,commit,source,programs,failures");
  // The header and one run, as the limit of 1 holds for CSV too.
  EXPECT_EQ(std::count(csv_out.out.begin(), csv_out.out.end(), '\n'), 2) << csv_out.out;
}

TEST(SuiteListingFiles, BadValuesAndOutputsAreRefusedBeforeAnythingIsWritten) {
  const FixtureFolder folder;
  const std::string store = store_of_three_runs(folder);
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string error;
  };
  // Status 2 goes with refused arguments, and also with an HTML page that cannot be written; a
  // JSON file that cannot be written gives 1. 2024-02-30 has the form of a date but is no day of
  // the calendar, and 25:00 no time of day.
  const Case cases[] = {
      {{"history", "--limit", "0"}, 2, "--limit needs a whole number from 1"},
      {{"history", "--limit", "x"}, 2, "--limit needs a whole number from 1"},
      {{"history", "--since", "yesterday"}, 2, "--since needs a date such as 2024-05-01"},
      {{"history", "--since", "2024-02-30"}, 2, "--since needs a date"},
      {{"history", "--since", "2024-05-01 25:00"}, 2, "--since needs a date"},
      {{"history", "--json", "-", "--csv", "-"}, 2, "only one of the reports can go to standard output"},
      {{"machines", "--json", "/nonexistent/m.json"}, 1, "cannot write /nonexistent/m.json"},
      {{"machines", "--limit", "3"}, 2, "machines: unknown option \"--limit\""},
      {{"machines", "--margin", "5"}, 2, "--margin needs --peers or --html"},
      {{"machines", "--peers", "--baseline", "2"}, 2, "--peers and --baseline exclude each other"},
      {{"machines", "--peers", "--margin", "-1"}, 2, "--margin"},
      {{"machines", "--html", "/nonexistent/fleet.html"}, 2, "cannot write /nonexistent/fleet.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    std::vector<std::string> arguments = c.arguments;
    // The store goes in right behind the command word, which has to stay first; the options of the
    // case follow it.
    arguments.insert(arguments.begin() + 1, {"--store", store});
    const auto result = run_suite_without_display(arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_THAT(result.err, HasSubstr(c.error));
    // A refusal with status 2 must come before any of the listing is printed. Output beside status
    // 1 is left open.
    if (c.status == 2) {
      EXPECT_EQ(result.out, "");
    }
  }
}

}  // namespace
