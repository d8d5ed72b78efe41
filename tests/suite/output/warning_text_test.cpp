// The run's records in words: each kind of warning, the caches and the load.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include "suite/output/warning_text.h"
#include "suite/results/context.h"

namespace {

// Builds cache lists, load averages, warnings and machine figures by hand and compares the text
// made from them with the expected words. Warnings reach warning_text in two ways: load_warnings
// makes them from two load readings, while the table test fills in kind, program and named figures
// itself. The tests share no state, so their order does not matter. Where a reading is absent, the
// expected result is an empty text, no warning or a phrase left out.
TEST(RecordWords, CachesAndLoad) {
  // The numbers are the level, the size in KiB and how many CPUs share one cache. With 8 CPUs, 8 /
  // 2 gives x4 and 8 / 8 gives x1. 32768 KiB is a whole 32 MiB, while 1280 KiB would be 1.25 MiB
  // and stays in KiB.
  const std::vector<suite::CacheInfo> caches{
      {1, "Data", 48, 2}, {1, "Instruction", 32, 2}, {2, "Unified", 1280, 2}, {3, "Unified", 32768, 8}};
  EXPECT_EQ(
      suite::cache_summary(caches, 8),
      "L1 Data 48 KiB (x4), L1 Instruction 32 KiB (x4), L2 Unified 1280 KiB (x4), L3 Unified 32 MiB (x1)");
  EXPECT_EQ(suite::cache_summary({}, 8), "");

  const suite::LoadAverage quiet{0.3, 0.2, 0.1}, busy{2.5, 1.0, 0.5};
  EXPECT_EQ(suite::load_summary(quiet, busy),
            "0.30 0.20 0.10 at the start, 2.50 1.00 0.50 at the end (1, 5, 15 minutes)");
  EXPECT_EQ(suite::load_summary(std::nullopt, std::nullopt), "");
  EXPECT_TRUE(suite::load_warnings(quiet, quiet).empty());
  EXPECT_TRUE(suite::load_warnings(std::nullopt, std::nullopt).empty());
  // A load of exactly busy_load is not yet busy: the limit itself gives no warning.
  EXPECT_TRUE(suite::load_warnings(quiet, suite::LoadAverage{suite::busy_load, 0, 0}).empty());
  // A busy start is enough for one warning, even though the load has fallen by the end.
  ASSERT_EQ(suite::load_warnings(busy, quiet).size(), 1U);
  EXPECT_THAT(suite::warning_text(suite::load_warnings(quiet, busy).at(0)),
              testing::HasSubstr("load average reached 2.50"));
}

TEST(RecordWords, EachKindOfWarning) {
  using V = std::vector<double>;
  // The whole text is compared, so rounding counts: 2.46 shows as 2.5%, and a MAD of 10 ms against
  // 100 ms as 10%. The case without interval_percent gets the wording for fewer than 6 runs. An
  // empty CPU list reads none, and 4, 5, 6 folds to 4-6.
  const struct {
    suite::Warning warning;
    const char* words;
  } cases[] = {
      {{"stopped_short", "MOLDRAK", {{"runs", 40.0}, {"precision_percent", 1.0}, {"interval_percent", 2.46}}},
       "MOLDRAK: stopped short after 40 runs: the median's 95% interval is +-2.5%, not within +-1.0% (raise "
       "--max-runs)"},
      {{"stopped_short", "MOLDRAK", {{"runs", 5.0}, {"precision_percent", 1.0}}},
       "MOLDRAK: stopped short after 5 runs: the median's 95% interval cannot be told from fewer than 6 "
       "runs, "
       "not within +-1.0% (raise --max-runs)"},
      {{"wide_spread", "x", {{"mad_ms", 10.0}, {"median_ms", 100.0}}},
       "x: the runs spread widely (MAD 10 ms, 10% of the median 100 ms); run it again on a quieter machine "
       "or "
       "with more runs"},
      {{"outliers", "x", {{"runs", V{4, 5}}, {"times_ms", V{300, 301}}, {"median_ms", 101.0}}},
       "x: outlier run (run 4 took 300 ms, run 5 took 301 ms against the median 101 ms): something else may "
       "have run meanwhile; --warmup or more runs may help"},
      {{"few_steps",
        "x",
        {{"shortest_ms", 50.0}, {"steps", 5.0}, {"minimum_steps", 20.0}, {"resolution", "1/100 s"}}},
       "x: 50 ms is shorter than 20 steps of its clock (1/100 s), so the time is coarse; compare it with "
       "care"},
      {{"governor", "", {{"governors", "powersave x8"}}},
       "the CPU frequency governor is powersave x8, not \"performance\": the clock speed may change during a "
       "run, so times vary more"},
      {{"pinned_cpu_not_isolated", "", {{"cpu", 3.0}, {"isolated", V{}}}},
       "CPU 3, where every program ran, is not isolated (isolated CPUs: none): other work may share it"},
      {{"pinned_cpu_not_isolated", "", {{"cpu", 3.0}, {"isolated", V{4, 5, 6}}}},
       "CPU 3, where every program ran, is not isolated (isolated CPUs: 4-6): other work may share it"},
      {{"boost_on", "", {{"control", "cpufreq_boost"}}},
       "boost (turbo) is on: the CPU's clock follows its temperature and the other CPUs' work, so times vary "
       "more"},
      {suite::text_warning("as an older file wrote it"), "as an older file wrote it"},
      {{"later_kind", "", {}}, "a warning of a kind this suite does not know (\"later_kind\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(suite::warning_text(c.warning), c.words) << c.warning.kind;
}

TEST(RecordWords, TheMachinesState) {
  using suite::ClockRange;
  // An absent optional drops its phrase, but an empty CPU list is a known answer and reads none. A
  // range whose ends are equal, 4800 to 4800, shrinks to one figure.
  const struct {
    suite::MachineFigures machine;
    const char* words;
  } cases[] = {
      {{}, ""},
      {{ClockRange{800, 3400}, ClockRange{4800, 4800}, true, suite::SmtState::on, std::vector<int>{},
        std::vector<int>{2, 3}, true, "QEMU"},
       "clock 800 to 3400 MHz (highest 4800 MHz), boost on, SMT on, isolated CPUs none, nohz_full CPUs 2-3, "
       "virtual machine (QEMU)"},
      {{std::nullopt, ClockRange{3000, 4800}, false, suite::SmtState::forced_off, std::nullopt, std::nullopt,
        false, ""},
       "clock highest 3000 to 4800 MHz, boost off, SMT off, forced on the kernel's command line, no virtual "
       "machine"},
  };
  for (const auto& c : cases) EXPECT_EQ(suite::machine_text(c.machine), c.words);
}

}  // namespace
