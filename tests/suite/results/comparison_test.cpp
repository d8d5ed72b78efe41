// Comparing two sets of runs: the U test's p-value, the ratio's interval,
// the verdict and the runs' order, on samples whose answers are known.
//
// The reference p-values and intervals were computed once with R 4
// (wilcox.test(a, b, exact = TRUE), and wilcox.test(log(a), log(b), exact =
// TRUE, conf.int = TRUE) with the estimate and ends taken back through exp)
// for samples without ties, and with SciPy (permutation_test of the U
// statistic over every split, n_resamples = inf; mannwhitneyu with method
// "asymptotic" and the continuity correction) for samples with ties and
// large ones.
#include <gtest/gtest.h>

#include <algorithm>  // std::sort
#include <cmath>      // std::isnan
#include <cstdio>     // std::printf of the trials' figures
#include <random>     // the seeded trials
#include <string>     // verdicts
#include <vector>     // samples

#include "suite/results/comparison.h"
#include "suite/results/statistics.h"
#include "suite/run/runner.h"

namespace {

using Sample = std::vector<double>;

// Forty values and forty-five values without ties, for the normal
// approximation (85 runs in all).
const Sample large_a{110.62,  114.885, 122.914, 136.328, 108.067, 135.936, 137.787, 126.432,
                     125.165, 102.471, 108.239, 107.062, 127.481, 115.364, 130.794, 119.908,
                     128.705, 139.676, 115.201, 131.098, 137.388, 108.486, 126.067, 105.022,
                     110.689, 115.445, 100.536, 115.296, 134.788, 113.614, 119.283, 123.983,
                     119.742, 107.449, 133.095, 126.739, 131.77,  104.318, 128.948, 116.451};
const Sample large_b{142.838, 135.882, 141.317, 132.121, 131.189, 141.574, 110.933, 129.089, 139.293,
                     137.709, 129.105, 144.448, 127.524, 119.792, 112.827, 113.979, 122.651, 130.745,
                     136.48,  126.273, 146.515, 121.744, 128.363, 123.296, 136.035, 120.321, 129.142,
                     140.652, 113.37,  145.013, 123.563, 143.578, 123.867, 123.351, 129.054, 145.688,
                     144.574, 125.6,   141.093, 148.425, 127.386, 138.501, 126,     123.014, 140.283};
// Whole numbers with many ties, 35 and 30 of them.
const Sample tied_a{100, 101, 99, 96, 98, 95,  100, 107, 98, 97, 102, 102, 101, 95, 100, 103, 93, 98,
                    90,  94,  91, 99, 94, 101, 101, 99,  87, 97, 100, 101, 92,  98, 95,  96,  105};
const Sample tied_b{99,  103, 107, 100, 102, 104, 103, 97,  103, 110, 95,  107, 104, 100, 113,
                    107, 97,  103, 106, 102, 106, 103, 106, 110, 100, 104, 101, 104, 97,  100};

TEST(MannWhitney, PValuesAgreeWithAStatisticsPackage) {
  struct Case {
    const char* what;
    Sample a, b;
    double p;
  };
  const Case cases[] = {
      {"apart, no ties", {1.1, 2.3, 3.5, 4.0}, {5.2, 6.1, 7.3}, 0.057142857142857141},
      {"overlapping, no ties",
       {10.2, 11.5, 9.8, 12.1, 10.9},
       {11.0, 12.4, 13.1, 11.8, 12.9, 13.5},
       0.030303030303030304},
      {"ten a side, one 20% slower",
       {26.1, 39.4, 30.2, 28.8, 33.0, 27.5, 35.9, 31.1, 29.4, 36.6},
       {31.7, 46.2, 36.4, 34.0, 39.1, 33.3, 43.0, 37.5, 35.2, 44.1},
       0.011496243694386109},
      {"interleaved",
       {812, 815, 809, 820, 811, 818, 813, 816},
       {808, 817, 814, 810, 819, 812.5, 821, 807},
       0.79844599844599828},
      {"ties, exact", {1, 2, 2, 3, 3, 3}, {2, 3, 3, 4, 4, 5}, 0.10822510822510822},
      {"a coarse clock's ties, exact",
       {12.5, 12.5, 12.5, 12.75, 12.5},
       {12.75, 12.75, 12.5, 12.75, 13.0, 12.75},
       0.11255411255411256},
      {"apart with ties, exact", {20, 20, 20, 30}, {30, 30, 30, 40, 40}, 0.06349206349206349},
      {"the same runs, ties", {5, 5, 6, 7}, {5, 5, 6, 7}, 1.0},
      {"85 runs, normal approximation", large_a, large_b, 6.7753360450103711e-05},
      {"65 runs with ties, normal approximation", tied_a, tied_b, 1.5076071364319225e-05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(suite::mann_whitney_p(c.a, c.b), c.p, 1e-9 * c.p);
    EXPECT_NEAR(suite::mann_whitney_p(c.b, c.a), c.p, 1e-9 * c.p);  // two-sided: either way round
  }
}

TEST(MannWhitney, NothingToTellGivesOne) {
  const Sample cases[][2] = {
      {{}, {1, 2, 3}},
      {{4, 4, 4}, {4, 4, 4, 4}},  // every run ties
      {{3, 1, 2, 4}, {4, 2, 1, 3}},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(suite::mann_whitney_p(c[0], c[1]), 1);
}

TEST(MannWhitney, TheFewestRunsThatCanReachFivePercent) {
  struct Case {
    std::size_t n, m;
    bool enough;
  };
  const Case cases[] = {{3, 3, false}, {3, 4, false},  {4, 4, true},  {3, 5, true},   {2, 7, false},
                        {2, 8, true},  {1, 39, false}, {1, 40, true}, {0, 10, false}, {10, 10, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " and " + std::to_string(c.m));
    EXPECT_EQ(suite::enough_runs(c.n, c.m), c.enough);
    EXPECT_EQ(suite::enough_runs(c.m, c.n), c.enough);
  }
  EXPECT_DOUBLE_EQ(suite::smallest_p_value(4, 4), 2.0 / 70);
  EXPECT_DOUBLE_EQ(suite::smallest_p_value(3, 3), 0.1);
  // The smallest p-value is what two samples wholly apart give.
  EXPECT_DOUBLE_EQ(suite::mann_whitney_p({1, 2, 3, 4}, {5, 6, 7, 8}), suite::smallest_p_value(4, 4));
}

TEST(RatioInterval, HodgesLehmannEstimateAndIntervalAgreeWithAStatisticsPackage) {
  struct Case {
    const char* what;
    Sample a, b;
    suite::RatioInterval expected;
  };
  const Case cases[] = {
      {"apart",
       {1.1, 2.3, 3.5, 4.0},
       {5.2, 6.1, 7.3},
       {0.46050551780445104, 0.15068493150684933, 0.76923076923076927}},
      {"overlapping",
       {10.2, 11.5, 9.8, 12.1, 10.9},
       {11.0, 12.4, 13.1, 11.8, 12.9, 13.5},
       {0.8784472320647867, 0.75968992248062028, 0.99090909090909074}},
      {"ten a side",
       {26.1, 39.4, 30.2, 28.8, 33.0, 27.5, 35.9, 31.1, 29.4, 36.6},
       {31.7, 46.2, 36.4, 34.0, 39.1, 33.3, 43.0, 37.5, 35.2, 44.1},
       {0.83240416479084567, 0.73333333333333339, 0.95268138801261826}},
      {"interleaved",
       {812, 815, 809, 820, 811, 818, 813, 816},
       {808, 817, 814, 810, 819, 812.5, 821, 807},
       {1.0012262457157493, 0.99390986601705267, 1.0073710073710072}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const suite::RatioInterval r = suite::ratio_interval(c.a, c.b);
    EXPECT_NEAR(r.estimate, c.expected.estimate, 1e-12);
    EXPECT_NEAR(r.low, c.expected.low, 1e-12);
    EXPECT_NEAR(r.high, c.expected.high, 1e-12);
  }
}

TEST(RatioInterval, ARunSetScaledByAFactorGivesThatFactor) {
  // b = 1.25 a run by run: every ratio a_i / b_j is (a_i / a_j) / 1.25, and
  // the median of a_i / a_j is 1, so the estimate is exactly 0.8.
  for (const Sample& a : {Sample{10.2, 11.5, 9.8, 12.1, 10.9}, large_a}) {
    Sample b;
    for (const double x : a) b.push_back(x * 1.25);
    const suite::RatioInterval r = suite::ratio_interval(a, b);
    EXPECT_NEAR(r.estimate, 0.8, 1e-12);
    EXPECT_LT(r.low, 0.8);
    EXPECT_GT(r.high, 0.8);
    const suite::RatioInterval back = suite::ratio_interval(b, a);
    EXPECT_NEAR(back.estimate, 1.25, 1e-12);
    EXPECT_NEAR(back.low, 1 / r.high, 1e-12);
    EXPECT_NEAR(back.high, 1 / r.low, 1e-12);
  }
  const suite::RatioInterval same = suite::ratio_interval({5, 5, 5}, {5, 5, 5, 5});
  EXPECT_DOUBLE_EQ(same.estimate, 1);
  EXPECT_DOUBLE_EQ(same.low, 1);
  EXPECT_DOUBLE_EQ(same.high, 1);
  EXPECT_TRUE(std::isnan(suite::ratio_interval({0, 1}, {1, 2}).estimate));  // no logarithm of 0
}

TEST(MedianInterval, OrderStatisticsHoldTheMedianWithNinetyFivePercent) {
  struct Case {
    Sample values;
    double percent;  // -1: none
  };
  const Case cases[] = {
      {{1, 2, 3, 4, 5}, -1},                               // five runs cannot hold 95%
      {{1, 2, 3, 4, 5, 6}, 2.5 / 3.5 * 100},               // 1 - 2/64: the lowest and the highest
      {{10, 1, 9, 2, 8, 3, 7, 4, 6, 5}, 3.5 / 5.5 * 100},  // 1 - 2 * 11/1024: the 2nd and the 9th
      {{100, 100, 100, 100, 100, 100, 100}, 0},
  };
  for (const Case& c : cases) {
    const std::optional<double> percent = suite::median_interval_percent(c.values);
    if (c.percent < 0) {
      EXPECT_FALSE(percent.has_value());
    } else {
      ASSERT_TRUE(percent.has_value());
      EXPECT_NEAR(*percent, c.percent, 1e-9);
    }
  }
  // Beyond the exact sizes, the normal approximation: 100 runs 1..100 give
  // the 40th and the 61st (B(100, 1/2) <= 39 has 1.8%).
  Sample hundred;
  for (int i = 1; i <= 100; ++i) hundred.push_back(i);
  ASSERT_TRUE(suite::median_interval_percent(hundred).has_value());
  EXPECT_NEAR(*suite::median_interval_percent(hundred), 10.5 / 50.5 * 100, 1e-9);
}

TEST(Verdict, FailIfSlowerLooksAtTheIntervalsLowerEnd) {
  struct Case {
    const char* verdict;
    double low;
    double percent;
    bool fails;
  };
  const Case cases[] = {
      {"slower", 1.10, 5, true}, {"slower", 1.04, 5, false},   {"slower", 1.05, 5, false},
      {"slower", 1.01, 0, true}, {"undecided", 1.2, 5, false}, {"too few runs", 1.5, 5, false},
  };
  for (const Case& c : cases) {
    suite::ComparisonRecord record;
    record.verdict = c.verdict;
    record.ci_low = c.low;
    EXPECT_EQ(suite::slower_beyond(record, c.percent), c.fails)
        << c.verdict << " " << c.low << " " << c.percent;
  }
}

suite::ProgramResult measured(const Sample& printed_ms, const Sample& cpu_ms, double step_ms) {
  suite::ProgramResult p;
  p.program.name = "MOLDRAK";
  p.ok = true;
  p.step_ms = step_ms;
  for (std::size_t i = 0; i < printed_ms.size(); ++i) {
    p.runs.push_back({"", printed_ms[i], process::Usage{printed_ms[i], cpu_ms[i], 0, 1000}});
  }
  p.summary = suite::summarize(printed_ms);
  return p;
}

// The one program's record against a baseline holding `then`.
suite::ComparisonRecord compared(const suite::ProgramResult& now, const suite::ProgramResult& then,
                                 const std::string& label) {
  suite::SuiteResults current, earlier;
  current.programs = {now};
  earlier.programs = {then};
  suite::compare_results(current, {{label, earlier}}, suite::default_margin_percent);
  return current.programs[0].compare.at(0);
}

TEST(CompareProgram, ACoarseClockIsComparedByItsCpuTime) {
  // Printed times of 50 and 60 ms on a 10 ms clock are five and six steps:
  // the printed figure would tie; the CPU times tell 20% apart.
  const Sample coarse_now{60, 60, 50, 60, 60}, coarse_then{50, 60, 50, 50, 50};
  const Sample cpu_now{58.1, 58.6, 57.9, 58.3, 58.8}, cpu_then{48.2, 48.9, 48.5, 48.1, 48.7};
  const suite::ComparisonRecord coarse =
      compared(measured(coarse_now, cpu_now, 10), measured(coarse_then, cpu_then, 10), "then.json");
  EXPECT_EQ(coarse.figure, "cpu");
  EXPECT_EQ(coarse.baseline, "then.json");
  EXPECT_EQ(coarse.baseline_ms, cpu_then);
  EXPECT_DOUBLE_EQ(coarse.ratio, 58.3 / 48.5);
  EXPECT_EQ(coarse.verdict, "slower");
  EXPECT_GT(coarse.ci_low, 1);

  // On a 1 ms clock the same printed times are fine-grained enough.
  const suite::ComparisonRecord fine =
      compared(measured(coarse_now, cpu_now, 1), measured(coarse_then, cpu_then, 1), "then.json");
  EXPECT_EQ(fine.figure, "printed");
  EXPECT_DOUBLE_EQ(fine.ratio, 60.0 / 50.0);
  EXPECT_EQ(fine.baseline_ms, coarse_then);
}

// Times from a fixed list, as a fixture program prints them: each trial
// draws ten a side with its own seed.
Sample drawn(std::mt19937& random, const Sample& list, double factor, std::size_t count) {
  Sample out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(list[random() % list.size()] * factor);
  return out;
}

TEST(CompareProgram, OverSeededTrialsIdenticalRunsRarelyDifferAndTwentyPercentSlowerAlmostAlwaysDoes) {
  // Times of one program on a noisy machine: 26 to 39 ms.
  const Sample list{26, 27, 27, 28, 29, 29, 30, 30, 31, 31, 32, 33, 34, 36, 39};
  constexpr int trials = 100;
  int differ = 0, slower = 0;
  for (int trial = 0; trial < trials; ++trial) {
    std::mt19937 random(static_cast<std::uint32_t>(trial));
    const Sample a = drawn(random, list, 1, 10), b = drawn(random, list, 1, 10);
    const auto verdict = [](const Sample& x, const Sample& y) {
      return suite::verdict_of(x.size(), y.size(), suite::mann_whitney_p(x, y), suite::ratio_interval(x, y),
                               suite::default_margin_percent);
    };
    differ += verdict(a, b) == "faster" || verdict(a, b) == "slower";
    const Sample late = drawn(random, list, 1.2, 10);
    slower += verdict(late, b) == "slower";
  }
  // The false-positive share of a 5% test: with ties the exact test is a
  // little conservative, so below 5% is expected; 10 of 100 would be far off.
  std::printf("identical distributions: %d of %d trials faster or slower\n", differ, trials);
  std::printf("20%% slower: %d of %d trials slower\n", slower, trials);
  EXPECT_LE(differ, 10);
  EXPECT_GE(slower, 50);
}

TEST(Rounds, TheShuffledOrderIsAPermutationThatTheSeedRepeats) {
  std::mt19937 first(42), again(42), other(43);
  std::vector<std::vector<std::size_t>> rounds;
  for (int round = 0; round < 5; ++round) {
    const std::vector<std::size_t> order = suite::shuffled_order(11, first);
    EXPECT_EQ(order, suite::shuffled_order(11, again));
    std::vector<std::size_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(sorted[i], i);
    rounds.push_back(order);
  }
  EXPECT_NE(rounds[0], rounds[1]);  // each round its own order
  EXPECT_NE(suite::shuffled_order(11, other), rounds[0]);
  // mt19937 is the same generator everywhere, and the draws are the suite's
  // own, so a seed gives one order on every machine: seed 42's first order
  // of five, worked out with another implementation of the generator.
  std::mt19937 fixed(42);
  EXPECT_EQ(suite::shuffled_order(5, fixed), (std::vector<std::size_t>{4, 0, 1, 3, 2}));
}

}  // namespace
