// The results file: its round trip and what it refuses.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include <cmath>  // std::isnan
#include <regex>  // an older file made from a newer one

#include <nlohmann/json.hpp>  // looking into a written file

#include "suite/output/json.h"
#include "tests/suite/sample_program.h"

namespace {

using suite_test::program;
using testing::HasSubstr;

suite::SuiteResults sample_results() {
  suite::SuiteResults results;
  results.repeat = 3;
  results.context = {"CPU \"quoted\" \\ back\tslash",
                     8,
                     "GNU 12.2.0",
                     "-O2 -g",
                     "RelWithDebInfo",
                     "abc123-dirty",
                     "2024-05-01 10:15:42 +0200",
                     "powersave x8",
                     {suite::text_warning("line one\nline two \x01"), {"busy_load", "", {{"start", 2.5}}}}};
  results.programs.push_back(program("loop_console_plain", {812, 0.1, 1e-7}));
  suite::ProgramResult failed = program("MOLDRAK", {});
  failed.ok = false;
  failed.failure = "line 2: expected \"\xD0\x9A\xD0\x9E\" got \xE2\x80\x94";
  failed.warnings = {
      {"outliers",
       "MOLDRAK",
       {{"runs", std::vector<double>{2, 3}}, {"times_ms", std::vector<double>{9, 10}}, {"median_ms", 1.5}}},
      suite::text_warning("w2", "MOLDRAK")};
  results.programs.push_back(failed);
  return results;
}

TEST(ResultsJson, WhatIsWrittenReadsBackTheSame) {
  const suite::SuiteResults written = sample_results();
  std::string error;
  const auto read = suite::results_from_json(suite::results_to_json(written), error);
  ASSERT_TRUE(read.has_value()) << error;
  EXPECT_EQ(read->repeat, 3);
  const auto& c = read->context;
  EXPECT_EQ(c.cpu, written.context.cpu);
  EXPECT_EQ(c.cores, 8U);
  EXPECT_EQ(c.flags, "-O2 -g");
  EXPECT_EQ(c.commit, "abc123-dirty");
  EXPECT_EQ(c.governor, "powersave x8");
  EXPECT_EQ(c.warnings, written.context.warnings);
  ASSERT_EQ(read->programs.size(), 2U);
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& a = written.programs[i];
    const auto& b = read->programs[i];
    EXPECT_EQ(b.program.name, a.program.name);
    EXPECT_EQ(b.program.build, a.program.build);
    EXPECT_EQ(b.program.work, a.program.work);
    EXPECT_EQ(b.ok, a.ok);
    EXPECT_EQ(b.failure, a.failure);
    EXPECT_EQ(b.printed(), a.printed());
    EXPECT_EQ(b.times_ms(), a.times_ms());  // exact: the shortest form reads back as the same double
    EXPECT_EQ(b.summary.median, a.summary.median);
    EXPECT_EQ(b.summary.median_absolute_deviation, a.summary.median_absolute_deviation);
    EXPECT_EQ(b.warnings, a.warnings);
  }
}

TEST(ResultsJson, TheSlurmJobStepIsAMemberOnlyInAJobAndReadsBack) {
  for (const std::optional<suite::ClusterPlace>& place :
       {std::optional<suite::ClusterPlace>{},
        std::optional(suite::ClusterPlace{"lab", "cpu", "4711", "0", "n1"}),
        std::optional(suite::ClusterPlace{"", "", "5", "", "n\"2\""})}) {
    suite::SuiteResults written = sample_results();
    written.context.slurm = place;
    const std::string text = suite::results_to_json(written);
    const auto context = nlohmann::json::parse(text).at("context");
    EXPECT_EQ(context.contains("slurm"), place.has_value()) << text;
    std::string error;
    const auto read = suite::results_from_json(text, error);
    ASSERT_TRUE(read.has_value()) << error;
    EXPECT_EQ(read->context.slurm, place) << text;
  }
  std::string file = suite::results_to_json(sample_results());
  const std::string host_member = "\"host\": \"\"";
  ASSERT_NE(file.find(host_member), std::string::npos);
  for (const char* wrong : {"3", "{\"job\": 4711}"}) {
    std::string changed = file;
    changed.replace(changed.find(host_member), host_member.size(), host_member + ", \"slurm\": " + wrong);
    std::string error;
    EXPECT_FALSE(suite::results_from_json(changed, error).has_value()) << wrong;
    EXPECT_THAT(error, HasSubstr("slurm")) << wrong;
  }
}

TEST(ResultsJson, TheMachinesFiguresReadBackAndAreWrittenAgainByteForByte) {
  suite::SuiteResults written = sample_results();
  suite::RunContext& c = written.context;
  c.caches = {{1, "Data", 48, 2}, {3, "Unified", 32768, 8}};
  c.load_at_start = suite::LoadAverage{0.25, 1.5, 2};
  c.machine = {suite::ClockRange{800, 3400.5}, std::nullopt,       true, suite::SmtState::forced_off,
               std::vector<int>{2, 3},         std::vector<int>{}, true, "QEMU"};
  const std::string text = suite::results_to_json(written);
  std::string error;
  const auto read = suite::results_from_json(text, error);
  ASSERT_TRUE(read.has_value()) << error;
  EXPECT_EQ(read->context.caches, c.caches);
  EXPECT_EQ(read->context.load_at_start, c.load_at_start);
  EXPECT_EQ(read->context.load_at_end, std::nullopt);
  EXPECT_EQ(read->context.machine, c.machine);
  EXPECT_EQ(suite::results_to_json(*read), text);
}

TEST(ResultsJson, EachResultAlsoCarriesHyperfinesKeysInSeconds) {
  suite::SuiteResults written = sample_results();
  suite::ProgramResult& p = written.programs[0];
  const double wall_ms[] = {900, 1.5, 2}, user_ms[] = {800, 0.5, 1}, system_ms[] = {10, 0.25, 0.5};
  const long peak_rss_kib[] = {3000, 3100, 3200};
  for (std::size_t i = 0; i < 3; ++i)
    p.runs[i].usage = process::Usage{wall_ms[i], user_ms[i], system_ms[i], peak_rss_kib[i]};
  const std::string text = suite::results_to_json(written);
  const nlohmann::json document = nlohmann::json::parse(text);
  const nlohmann::json& results = document.at("results");
  ASSERT_EQ(results.size(), 2U);
  const nlohmann::json& first = results[0];
  EXPECT_EQ(first.at("command"), "loop_console_plain");
  EXPECT_DOUBLE_EQ(first.at("mean").get<double>(), (0.812 + 0.0001 + 1e-10) / 3);
  EXPECT_DOUBLE_EQ(first.at("median").get<double>(), 0.0001);
  EXPECT_DOUBLE_EQ(first.at("min").get<double>(), 1e-10);
  EXPECT_DOUBLE_EQ(first.at("max").get<double>(), 0.812);
  EXPECT_NEAR(first.at("stddev").get<double>(), 0.46878, 1e-4);  // the sample standard deviation
  EXPECT_DOUBLE_EQ(first.at("user").get<double>(), (0.8 + 0.0005 + 0.001) / 3);
  EXPECT_DOUBLE_EQ(first.at("system").get<double>(), (0.01 + 0.00025 + 0.0005) / 3);
  ASSERT_EQ(first.at("times").size(), 3U);
  EXPECT_DOUBLE_EQ(first.at("times")[0].get<double>(), 0.812);
  // The suite's own keys stay beside them.
  EXPECT_DOUBLE_EQ(first.at("median_ms").get<double>(), 0.1);
  EXPECT_EQ(first.at("times_ms").size(), 3U);
  // A failed program has no figures: null, as hyperfine writes a missing one.
  EXPECT_TRUE(results[1].at("mean").is_null());
  EXPECT_TRUE(results[1].at("median").is_null());

  // The round trip keeps the measurements from outside.
  std::string error;
  const auto read = suite::results_from_json(text, error);
  ASSERT_TRUE(read.has_value()) << error;
  EXPECT_EQ(read->programs[0].wall_ms(), p.wall_ms());
  EXPECT_EQ(read->programs[0].user_ms(), p.user_ms());
  EXPECT_EQ(read->programs[0].system_ms(), p.system_ms());
  EXPECT_EQ(read->programs[0].peak_rss_kib(), p.peak_rss_kib());
  EXPECT_DOUBLE_EQ(suite::cpu_median_ms(read->programs[0]), 1.5);
  EXPECT_TRUE(read->programs[1].wall_ms().empty());
}

TEST(ResultsJson, ReadsAnyJsonWhitespaceEscapesAndNumbers) {
  std::string error;
  const auto read = suite::results_from_json(
      " \t\r\n{ \"format\" :\n\"cpu-bench-suite results\" , \"repeat\": 3e0, \"context\": {\"cpu\": \"c\", "
      "\"cores\": 1, \"compiler\": \"\","
      "\"flags\": \"\", \"build_type\": \"\", \"commit\": \"\", \"date\": \"\", \"governor\": \"\", "
      "\"warnings\": []},"
      "\"results\": [ {"
      "\"program\": \"q\\\"b\\\\s\\/n\\n\\t\\u0041\\u00e9\\ud83d\\ude00\", \"workload\": \"\", \"build\": "
      "\"\","
      "\"work\": 15000001, \"work_unit\": \"pass\", \"ok\": true, \"failure\": \"\", \"printed\": [\"a\", "
      "\"b\"],"
      "\"times_ms\": [ 1 , -2.5e3 ], \"median_ms\": 0.125, \"min_ms\": null, \"max_ms\": 1, \"mad_ms\": 0,"
      "\"resolution\": \"1 ms\", \"step_ms\": 1, \"warnings\": [] } ] }\n",
      error);
  ASSERT_TRUE(read.has_value()) << error;
  EXPECT_EQ(read->repeat, 3);
  ASSERT_EQ(read->programs.size(), 1U);
  const suite::ProgramResult& p = read->programs[0];
  EXPECT_EQ(p.program.name, "q\"b\\s/n\n\tA\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(p.times_ms(), (std::vector<double>{1, -2500}));
  EXPECT_EQ(p.summary.median, 0.125);
  EXPECT_EQ(p.summary.minimum, 0);  // null: no figure
  EXPECT_TRUE(p.ok);
}

// A comparison record as the comparison makes it.
suite::ComparisonRecord compared_with(const std::string& baseline, double p, double p_adjusted,
                                      const std::string& verdict) {
  suite::ComparisonRecord c;
  c.baseline = baseline;
  c.figure = "printed";
  c.ratio = 1.1;
  c.ci_low = 1.05;
  c.ci_high = 1.15;
  c.p_value = p;
  c.p_adjusted = p_adjusted;
  c.verdict = verdict;
  c.baseline_ms = {10, 11};
  return c;
}

TEST(ResultsJson, ComparisonsReadBackWithTheirAdjustedPAndTheirBaselinesPlace) {
  suite::SuiteResults results;
  results.programs = {program("MOLDRAK", {100, 101}), program("Tarvik_1", {10, 11})};
  results.programs[0].compare = {compared_with("@2", 0.001, 0.002, "slower")};
  results.programs[1].compare = {compared_with("a.json", 0.3, 0.6, "undecided"),
                                 compared_with("@2", 0.2, 0.4, "same")};
  const std::string text = suite::results_to_json(results);
  EXPECT_THAT(text, HasSubstr("\"version\": 5,"));
  EXPECT_THAT(text, HasSubstr("\"p_value\": 0.001, \"p_adjusted\": 0.002, \"verdict\": \"slower\""));
  std::string error;
  const auto read = suite::results_from_json(text, error);
  ASSERT_TRUE(read.has_value()) << error;
  const auto& now = read->programs;
  ASSERT_EQ(now[1].compare.size(), 2U);
  EXPECT_EQ(now[0].compare[0].p_adjusted, 0.002);
  EXPECT_EQ(now[1].compare[1].verdict, "same");
  // The baselines' places: in the order their names first appear.
  EXPECT_EQ(now[0].compare[0].against, 0U);
  EXPECT_EQ(now[1].compare[0].against, 1U);
  EXPECT_EQ(now[1].compare[1].against, 0U);

  // A file of version 3 has no adjusted p, and its "no difference" was said
  // without a margin: it reads as "undecided".
  std::string older = std::regex_replace(text, std::regex("\"p_adjusted\": [^,]*, "), "");
  older = std::regex_replace(older, std::regex("\"version\": 4"), "\"version\": 3");
  older = std::regex_replace(older, std::regex("\"undecided\""), "\"no difference\"");
  ASSERT_THAT(older, HasSubstr("\"verdict\": \"no difference\""));
  const auto old = suite::results_from_json(older, error);
  ASSERT_TRUE(old.has_value()) << error;
  EXPECT_EQ(old->programs[1].compare[0].verdict, "undecided");
  EXPECT_TRUE(std::isnan(old->programs[1].compare[0].p_adjusted));
  EXPECT_EQ(old->programs[1].compare[0].p_value, 0.3);
}

TEST(ResultsJson, RefusesWhatIsNotJson) {
  const char* bad[] = {"",
                       "{",
                       "{\"a\":1,}",
                       "[1,]",
                       "\"open",
                       "01",
                       "1.",
                       "-",
                       "{\"a\" 1}",
                       "nul",
                       "[1] [2]",
                       "\"\\x\"",
                       "\"\\ud800\"",
                       "\"a\nb\"",
                       "{1:2}",
                       "1e",
                       "[\"\\u12\"]",
                       "{\"format\": \"cpu-bench-suite results\", \"repeat\": 1e3000}"};
  for (const char* text : bad) {
    std::string error;
    EXPECT_FALSE(suite::results_from_json(text, error).has_value()) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  std::string error;
  EXPECT_FALSE(suite::results_from_json(std::string(1000, '[') + std::string(1000, ']'), error).has_value());
  EXPECT_FALSE(error.empty());
}

TEST(ResultsJson, OtherJsonIsNotAResultsFile) {
  std::string error;
  EXPECT_FALSE(suite::results_from_json("[1, 2]", error).has_value());
  EXPECT_THAT(error, HasSubstr("not an object"));
  EXPECT_FALSE(suite::results_from_json("{\"format\": \"other\"}", error).has_value());
  EXPECT_THAT(error, HasSubstr("not a results file"));
  EXPECT_FALSE(
      suite::results_from_json(
          "{\"format\": \"cpu-bench-suite results\", \"repeat\": 1, \"context\": {}, \"results\": 3}", error)
          .has_value());
}

}  // namespace
