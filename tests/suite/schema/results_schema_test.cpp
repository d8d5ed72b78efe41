// The JSON Schema of each results file version: a file the suite writes,
// with every kind of record in it, conforms to the schema of version 5;
// a broken one does not, and each older version's schema tells its own
// form from the newer one.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include <cstdio>      // std::remove of the file checked
#include <fstream>     // writing it
#include <functional>  // the breakages

#include <nlohmann/json.hpp>  // breaking a written file

#include "suite/output/json.h"
#include "tests/suite/sample_program.h"
#include "tests/suite/schema/results_schema.h"
#include "tests/support/temp_path.h"

namespace {

using Json = nlohmann::json;
using testing::HasSubstr;

// Results with every member filled: the machine's figures, warnings of
// several kinds and a comparison.
suite::SuiteResults full_results() {
  suite::SuiteResults results;
  results.repeat = 3;
  suite::RunContext& c = results.context;
  c.cpu = "Test CPU";
  c.cores = 4;
  c.caches = {{1, "Data", 48, 1}, {3, "Unified", 32768, 4}};
  c.load_at_start = suite::LoadAverage{2.5, 1, 0.5};
  c.seed = 7;
  c.pinned_cpu = 2;
  c.added = {{"board", "rev B"}};
  c.machine = {suite::ClockRange{800, 3400},
               suite::ClockRange{4800, 4800},
               true,
               suite::SmtState::on,
               std::vector<int>{},
               std::nullopt,
               false,
               ""};
  c.warnings = {{"busy_load", "", {{"start", 2.5}}},
                {"pinned_cpu_not_isolated", "", {{"cpu", 2.0}, {"isolated", std::vector<double>{}}}}};
  suite::ProgramResult p = suite_test::program("MOLDRAK", {100, 101, 300});
  p.exit_codes = {0, 0, 0};
  p.warnings = {
      {"outliers",
       "MOLDRAK",
       {{"runs", std::vector<double>{3}}, {"times_ms", std::vector<double>{300}}, {"median_ms", 101.0}}}};
  suite::ComparisonRecord compared;
  compared.baseline = "earlier.json";
  compared.figure = "printed";
  compared.ratio = 1.01;
  compared.ci_low = 0.99;
  compared.ci_high = 1.02;
  compared.verdict = "same";
  compared.baseline_ms = {100, 100, 101};
  p.compare = {compared};
  results.programs = {p, suite_test::program("Tarvik_1", {})};
  results.programs[1].ok = false;
  return results;
}

class ResultsSchema : public testing::Test {
 protected:
  void SetUp() override {
    if (const auto missing = suite_test::schema_checker_missing()) GTEST_SKIP() << *missing;
  }
  void TearDown() override { std::remove(file_.c_str()); }
  // The problems the checker finds in `text`.
  std::string problems_of(const std::string& text) {
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << text;
    return suite_test::schema_problems(file_);
  }
  const std::string file_ = test_support::unique_temp_path("results_schema", ".json");
};

TEST_F(ResultsSchema, AFileTheSuiteWritesConforms) {
  EXPECT_EQ(problems_of(suite::results_to_json(full_results())), "");
  EXPECT_EQ(problems_of(suite::results_to_json(suite::SuiteResults{})), "");
}

TEST_F(ResultsSchema, ABrokenFileDoesNot) {
  const Json written = Json::parse(suite::results_to_json(full_results()));
  const struct {
    const char* broken;
    std::function<void(Json&)> change;
    const char* problem;
  } cases[] = {
      {"a wrong type", [](Json& j) { j["context"]["cores"] = "four"; },
       ".context.cores: 'four' is not of type"},
      {"a missing member", [](Json& j) { j["results"][0].erase("times_ms"); },
       "'times_ms' is a required property"},
      {"an unknown verdict", [](Json& j) { j["results"][0]["compare"][0]["verdict"] = "quicker"; },
       ".results[0].compare[0].verdict: 'quicker' is not one of"},
      {"a warning in words", [](Json& j) { j["results"][0]["warnings"][0] = "MOLDRAK: outlier run"; },
       ".results[0].warnings[0]: 'MOLDRAK: outlier run' is not of type 'object'"},
      {"a warning without its figures", [](Json& j) { j["results"][0]["warnings"][0].erase("runs"); },
       "'runs' is a required property"},
      {"an unknown kind of warning", [](Json& j) { j["context"]["warnings"][0]["kind"] = "noisy"; },
       "'noisy' is not one of"},
      {"a load of two figures",
       [](Json& j) {
         j["context"]["load"]["start"] = {1, 2};
       },
       ".context.load.start"},
      {"a negative CPU", [](Json& j) { j["context"]["machine"]["isolated"] = {-1}; },
       ".context.machine.isolated[0]"},
      {"another format", [](Json& j) { j["format"] = "something else"; }, ".format"},
      // Version 4 kept its warnings, caches and load in words.
      {"version 5's records under version 4", [](Json& j) { j["version"] = 4; }, ".context.caches: [{"},
      {"a version without a schema", [](Json& j) { j["version"] = 99; }, "no schema for version 99"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.broken);
    Json broken = written;
    c.change(broken);
    EXPECT_THAT(problems_of(broken.dump(2)), HasSubstr(c.problem));
  }
}

}  // namespace
