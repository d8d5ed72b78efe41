// The JSON parser, the results file's round trip, and --compare's ratios.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include "suite/exports.h"
#include "suite/json.h"
#include "suite/results_json.h"

namespace {

using testing::HasSubstr;

// Builds a successful result from nothing but a name and times, so a test that wants a failed
// program must clear ok afterwards. Empty times leave both printed and times_ms empty.
suite::ProgramResult program(const std::string& name, std::vector<double> times) {
  suite::ProgramResult p;
  p.program = name;
  p.workload = "loop";
  p.build = "int32/int32, empty, bottom";
  p.work = 15'000'001;
  p.work_unit = "pass";
  p.ok = true;
  // The cast cuts the fraction off: 812 prints as "812 msec", while 0.1 and 1e-7 both print as "0
  // msec". Exact values survive only in times_ms.
  for (const double t : times) p.printed.push_back(std::to_string(static_cast<int>(t)) + " msec");
  p.times_ms = times;
  // Computed from the same times, so tests can work out the median by hand: {400, 410, 390} gives
  // 400.
  p.summary = suite::summarize(times);
  p.resolution = "1 ms";
  p.step_ms = 1;
  return p;
}

suite::SuiteResults sample_results() {
  suite::SuiteResults results;
  results.repeat = 3;
  // The values are placed by position, so their order must follow the order of the context's
  // fields. Quote, backslash, tab, newline and the byte 1 cannot stand raw in a JSON string, so
  // they come back only if writer and parser agree on escapes.
  results.context = {"CPU \"quoted\" \\ back\tslash", 8, "GNU 12.2.0", "-O2 -g", "RelWithDebInfo", "abc123-dirty",
                     "2024-05-01 10:15:42 +0200", "powersave x8", {"line one\nline two \x01"}};
  // The times span ten orders of magnitude, and neither 0.1 nor 1e-7 has an exact binary form, so
  // rounding in the written text would show. The median is 0.1.
  results.programs.push_back(program("loop_console_plain", {812, 0.1, 1e-7}));
  suite::ProgramResult failed = program("MOLDRAK", {});
  failed.ok = false;
  // Multi-byte UTF-8 (two Cyrillic letters and a dash) next to escaped quotes: the bytes must come
  // back unchanged.
  failed.failure = "line 2: expected \"\xD0\x9A\xD0\x9E\" got \xE2\x80\x94";
  failed.warnings = {"w1", "w2"};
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
  // Stops the test here on a wrong count, since the loop below indexes both programs.
  ASSERT_EQ(read->programs.size(), 2U);
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& a = written.programs[i];
    const auto& b = read->programs[i];
    EXPECT_EQ(b.program, a.program);
    EXPECT_EQ(b.build, a.build);
    EXPECT_EQ(b.work, a.work);
    EXPECT_EQ(b.ok, a.ok);
    EXPECT_EQ(b.failure, a.failure);
    EXPECT_EQ(b.printed, a.printed);
    EXPECT_EQ(b.times_ms, a.times_ms);  // exact: the shortest form reads back as the same double
    EXPECT_EQ(b.summary.median, a.summary.median);
    EXPECT_EQ(b.summary.median_absolute_deviation, a.summary.median_absolute_deviation);
    EXPECT_EQ(b.warnings, a.warnings);
  }
}

TEST(ResultsJson, EachResultAlsoCarriesHyperfinesKeysInSeconds) {
  suite::SuiteResults written = sample_results();
  suite::ProgramResult& p = written.programs[0];
  // In milliseconds, one entry per run; the second program keeps these lists empty, which is
  // checked at the end.
  p.wall_ms = {900, 1.5, 2};
  p.user_ms = {800, 0.5, 1};
  p.system_ms = {10, 0.25, 0.5};
  p.peak_rss_kib = {3000, 3100, 3200};
  const std::string text = suite::results_to_json(written);
  std::string error;
  const auto document = suite::json::parse(text, error);
  ASSERT_TRUE(document.has_value()) << error;
  // Lookups that give null, the empty string or an empty list for what is missing.
  const suite::json::Value none;
  // Returns a reference, to `none` when the key is missing, so lookups can be chained without a
  // null check; `none` has to outlive every use.
  const auto member = [&](const suite::json::Value& v, const char* key) -> const suite::json::Value& {
    const suite::json::Value* found = v.member(key);
    return found != nullptr ? *found : none;
  };
  const auto list = [](const suite::json::Value& v) {
    const suite::json::Array* a = v.array();
    return a != nullptr ? *a : suite::json::Array{};
  };
  // No figure expected below is negative, so -1 for a missing or non-numeric value fails the
  // comparison instead of crashing the test.
  const auto number = [](const suite::json::Value& v) { return v.number() != nullptr ? *v.number() : -1.0; };
  const auto is_null = [](const suite::json::Value& v) { return std::holds_alternative<std::nullptr_t>(v.data); };
  const suite::json::Array results = list(member(*document, "results"));
  ASSERT_EQ(results.size(), 2U);
  const suite::json::Value& first = results[0];
  const std::string* command = member(first, "command").string();
  EXPECT_EQ(command != nullptr ? *command : "", "loop_console_plain");
  // The times 812, 0.1 and 1e-7 ms become 0.812, 0.0001 and 1e-10 s, with a mean of about 0.2707.
  EXPECT_DOUBLE_EQ(number(member(first, "mean")), (0.812 + 0.0001 + 1e-10) / 3);
  EXPECT_DOUBLE_EQ(number(member(first, "median")), 0.0001);
  EXPECT_DOUBLE_EQ(number(member(first, "min")), 1e-10);
  EXPECT_DOUBLE_EQ(number(member(first, "max")), 0.812);
  // Dividing by n - 1 = 2 gives 0.46878; dividing by n = 3 would give about 0.3828, well outside
  // the tolerance.
  EXPECT_NEAR(number(member(first, "stddev")), 0.46878, 1e-4);  // the sample standard deviation
  EXPECT_DOUBLE_EQ(number(member(first, "user")), (0.8 + 0.0005 + 0.001) / 3);
  EXPECT_DOUBLE_EQ(number(member(first, "system")), (0.01 + 0.00025 + 0.0005) / 3);
  const suite::json::Array times = list(member(first, "times"));
  ASSERT_EQ(times.size(), 3U);
  EXPECT_DOUBLE_EQ(number(times[0]), 0.812);
  // The suite's own keys stay beside them.
  EXPECT_DOUBLE_EQ(number(member(first, "median_ms")), 0.1);
  EXPECT_EQ(list(member(first, "times_ms")).size(), 3U);
  // A failed program has no figures: null, as hyperfine writes a missing one.
  EXPECT_TRUE(is_null(member(results[1], "mean")));
  EXPECT_TRUE(is_null(member(results[1], "median")));
  // The `member` helper gives null for an absent key too, so this direct lookup shows that the key
  // is really written.
  EXPECT_NE(results[1].member("median"), nullptr);

  // The round trip keeps the measurements from outside.
  const auto read = suite::results_from_json(text, error);
  ASSERT_TRUE(read.has_value()) << error;
  EXPECT_EQ(read->programs[0].wall_ms, p.wall_ms);
  EXPECT_EQ(read->programs[0].user_ms, p.user_ms);
  EXPECT_EQ(read->programs[0].system_ms, p.system_ms);
  EXPECT_EQ(read->programs[0].peak_rss_kib, p.peak_rss_kib);
  // User plus system time per run is 810, 0.75 and 1.5 ms, whose median is 1.5; the separate
  // medians, 1 and 0.5, add up to the same.
  EXPECT_DOUBLE_EQ(read->programs[0].cpu_median_ms(), 1.5);
  EXPECT_TRUE(read->programs[1].wall_ms.empty());
}

TEST(Json, ParsesWhitespaceEscapesAndNumbers) {
  std::string error;
  const auto value = suite::json::parse(
      " \t\r\n{ \"a\" :\n[ 1 , -2.5e3, 0.125 ,true,false,null ] ,\"s\":\"q\\\"b\\\\s\\/n\\n\\t\\u0041\\u00e9\\ud83d\\ude00\","
      "\"e\":{}, \"l\":[]}\n",
      error);
  ASSERT_TRUE(value.has_value()) << error;
  // std::get and at() throw on a wrong type or a missing key, which fails the test.
  const auto& object = std::get<suite::json::Object>(value->data);
  const auto& a = std::get<suite::json::Array>(object.at("a").data);
  ASSERT_EQ(a.size(), 6U);
  EXPECT_EQ(std::get<double>(a[0].data), 1);
  // Exact comparison is right here: 1, -2500 and 0.125 (one eighth) are all exact in binary.
  EXPECT_EQ(std::get<double>(a[1].data), -2500);
  EXPECT_EQ(std::get<double>(a[2].data), 0.125);
  EXPECT_TRUE(std::get<bool>(a[3].data));
  EXPECT_FALSE(std::get<bool>(a[4].data));
  EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(a[5].data));
  EXPECT_EQ(std::get<std::string>(object.at("s").data), "q\"b\\s/n\n\tA\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_TRUE(object.at("e").is_object());
}

TEST(Json, RefusesWhatIsNotJson) {
  const char* bad[] = {"",         "{",           "{\"a\":1,}",     "[1,]",     "\"open",   "01",
                       "1.",       "-",           "{\"a\" 1}",      "nul",      "[1] [2]",  "\"\\x\"",
                       "\"\\ud800\"", "\"a\nb\"", "{1:2}",          "1e",       "[\"\\u12\"]"};
  for (const char* text : bad) {
    // Fresh for each text, so a message left by the previous one cannot satisfy the check below.
    std::string error;
    EXPECT_FALSE(suite::json::parse(text, error).has_value()) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  std::string error;
  // The brackets balance, so this is well-formed JSON, refused for its depth of 1000.
  EXPECT_FALSE(suite::json::parse(std::string(1000, '[') + std::string(1000, ']'), error).has_value());
}

TEST(ResultsJson, OtherJsonIsNotAResultsFile) {
  std::string error;
  EXPECT_FALSE(suite::results_from_json("[1, 2]", error).has_value());
  EXPECT_THAT(error, HasSubstr("not an object"));
  EXPECT_FALSE(suite::results_from_json("{\"format\": \"other\"}", error).has_value());
  EXPECT_THAT(error, HasSubstr("not a results file"));
  // Here results is a number instead of a list; only the refusal is checked, not its message.
  EXPECT_FALSE(suite::results_from_json(
                   "{\"format\": \"cpu-bench-suite results\", \"repeat\": 1, \"context\": {}, \"results\": 3}", error)
                   .has_value());
}

TEST(Compare, RatioOfEachMedianToTheEarlierOne) {
  suite::SuiteResults earlier;
  earlier.context.cpu = "Old CPU";
  earlier.programs = {program("loop_console_plain", {800}), program("fib_console_stream", {500}),
                      program("MOLDRAK", {100})};
  // program() marks everything as ok, so the earlier failure is set by hand; index 2 is MOLDRAK.
  earlier.programs[2].ok = false;
  suite::SuiteResults now;
  now.programs = {program("loop_console_plain", {400, 410, 390}), program("fib_console_stream", {750}),
                  program("MOLDRAK", {100}), program("loop_dos_clock", {10})};
  // The current run goes first: swapped arguments would give 2 instead of 0.5 for
  // loop_console_plain.
  const suite::Comparison comparison = suite::compare_results(now, earlier);
  EXPECT_THAT(comparison.earlier, HasSubstr("Old CPU"));
  // The current median 400 over the earlier 800; below 1 means faster now. The next is 750 / 500.
  EXPECT_DOUBLE_EQ(comparison.ratio.at("loop_console_plain"), 0.5);
  EXPECT_DOUBLE_EQ(comparison.ratio.at("fib_console_stream"), 1.5);
  EXPECT_EQ(comparison.ratio.count("MOLDRAK"), 0U);         // failed earlier
  EXPECT_EQ(comparison.ratio.count("loop_dos_clock"), 0U);  // not in the earlier run
  // The median kept is the earlier run's, which the table shows beside the ratio.
  EXPECT_DOUBLE_EQ(comparison.median.at("loop_console_plain"), 800);
  const std::string table = suite::plain_report(now, {comparison});
  EXPECT_THAT(table, HasSubstr("vs [1]"));
  EXPECT_THAT(table, HasSubstr("800.0 0.500x"));
  EXPECT_THAT(table, HasSubstr("500.0 1.500x"));
}

}  // namespace
