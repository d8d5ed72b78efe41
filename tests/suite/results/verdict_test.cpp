// One verdict per program of a comparison: Holm's adjustment over the
// programs, the equivalence margin, and verdicts that agree with the interval
// shown beside them, ties included.
//
// The reference values were computed once with R 4: p.adjust(p, method =
// "holm"); for the tied fixture, the exact p-value conditional on the ties
// by enumerating every split of the pooled midranks (combn), and the
// interval's ends as the order statistics of the pairwise differences of the
// logarithms at rank qwilcox(0.025, n, m), as wilcox.test(conf.int = TRUE)
// takes them; the spread between sessions as sd(log(medians)), Student's t
// as qt(0.975, df), and the widened interval's ends from them.
#include <gtest/gtest.h>

#include <algorithm>  // the differences sorted
#include <cmath>      // std::isnan, NaN
#include <limits>     // NaN
#include <optional>   // a spread from enough sessions
#include <random>     // the seeded tied samples
#include <string>     // verdicts
#include <vector>     // samples

#include "suite/results/statistics.h"

namespace {

using Sample = std::vector<double>;

TEST(Holm, AdjustedPValuesAgreeWithR) {
  struct Case {
    const char* what;
    Sample p, adjusted;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"eleven programs, ties among the p-values, capped at 1",
       {0.01, 0.04, 0.03, 0.005, 0.2, 0.04, 1, 0.0001, 0.5, 0.03, 0.012},
       {0.09, 0.21, 0.21, 0.05, 0.6, 0.21, 1, 0.0011, 1, 0.21, 0.096}},
      {"a larger p-value raised to the running maximum", {0.02, 0.03}, {0.04, 0.04}},
      {"all capped", {0.6, 0.7, 0.9}, {1, 1, 1}},
      {"one test is left as it is", {0.03}, {0.03}},
      {"a NaN is kept and not counted", {0.02, nan, 0.03}, {0.04, nan, 0.04}},
      {"none", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Sample adjusted = suite::holm_adjusted(c.p);
    ASSERT_EQ(adjusted.size(), c.adjusted.size());
    for (std::size_t i = 0; i < adjusted.size(); ++i) {
      if (std::isnan(c.adjusted[i])) {
        EXPECT_TRUE(std::isnan(adjusted[i])) << i;
      } else {
        EXPECT_NEAR(adjusted[i], c.adjusted[i], 1e-12) << i;
      }
    }
  }
}

TEST(Verdict, TheMarginRuleFromTheAdjustedPAndTheInterval) {
  using Rule = suite::DriftRule;
  struct Case {
    const char* what;
    std::size_t now, then;
    double p_adjusted;
    suite::RatioInterval interval;  // estimate, low, high
    double margin;
    const char* verdict;
    Rule rule = Rule::same_rounds;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"too few runs before anything else", 3, 3, 0.001, {1.5, 1.4, 1.6}, 2, "too few runs"},
      {"within the margin", 10, 10, 0.6, {1.001, 0.985, 1.015}, 2, "same"},
      {"on the margin's edges", 10, 10, 0.6, {1, 0.98, 1.02}, 2, "same"},
      {"a difference smaller than the margin is the same", 10, 10, 0.001, {1.01, 1.005, 1.015}, 2, "same"},
      {"no difference shown, interval wider than the margin",
       10,
       10,
       0.4,
       {1.01, 0.97, 1.05},
       2,
       "undecided"},
      {"slower", 10, 10, 0.001, {1.2, 1.1, 1.3}, 2, "slower"},
      {"faster", 10, 10, 0.001, {0.8, 0.7, 0.9}, 2, "faster"},
      {"slower, reaching into the margin", 10, 10, 0.01, {1.05, 1.01, 1.09}, 2, "slower"},
      {"the adjusted p at 5% is not below it", 10, 10, 0.05, {1.2, 1.1, 1.3}, 2, "undecided"},
      {"a small p with an interval that holds 1 (ties)", 10, 10, 0.04, {1.03, 1, 1.09}, 2, "undecided"},
      {"a small p with an interval that holds 1 below", 10, 10, 0.04, {0.97, 0.9, 1}, 2, "undecided"},
      {"margin 0: same only for an interval of one point", 10, 10, 0.6, {1, 1, 1}, 0, "same"},
      {"margin 0", 10, 10, 0.6, {1, 0.999, 1.001}, 0, "undecided"},
      {"a wider margin", 10, 10, 0.001, {1.06, 1.04, 1.08}, 10, "same"},
      {"no interval (a zero time)", 10, 10, 0.001, {nan, nan, nan}, 2, "undecided"},
      {"widened: taken as it is", 10, 10, 0.01, {1.05, 1.01, 1.09}, 2, "slower", Rule::widened},
      {"no history: slower beyond the margin",
       10,
       10,
       0.001,
       {1.2, 1.1, 1.3},
       2,
       "slower",
       Rule::beyond_margin},
      {"no history: faster beyond the margin",
       10,
       10,
       0.001,
       {0.8, 0.7, 0.9},
       2,
       "faster",
       Rule::beyond_margin},
      {"no history: reaching into the margin",
       10,
       10,
       0.01,
       {1.05, 1.01, 1.09},
       2,
       "undecided",
       Rule::beyond_margin},
      {"no history: on the margin's edge",
       10,
       10,
       0.01,
       {0.95, 0.9, 0.98},
       2,
       "undecided",
       Rule::beyond_margin},
      {"no history: within the margin", 10, 10, 0.6, {1, 0.99, 1.01}, 2, "same", Rule::beyond_margin},
      {"no history: too few runs", 3, 3, 0.001, {1.5, 1.4, 1.6}, 2, "too few runs", Rule::beyond_margin},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(suite::verdict_of(c.now, c.then, c.p_adjusted, c.interval, c.margin, c.rule), c.verdict)
        << c.what;
  }
}

TEST(Verdict, ATiedPairWithPBelowFivePercentAndAnIntervalHoldingOneIsUndecided) {
  // A 1 ms clock: most runs tie; one run of `now` is an outlier. The exact
  // test conditional on the ties gives p = 0.0486, while the interval's lower
  // end is a tied pair, a ratio of exactly 1.
  const Sample now{36, 37, 38, 38, 38, 37, 57, 36}, then{37, 36, 35, 35, 37, 36};
  const double p = suite::mann_whitney_p(now, then);
  EXPECT_NEAR(p, 0.048618048618048616, 1e-12);
  const suite::RatioInterval interval = suite::ratio_interval(now, then);
  EXPECT_NEAR(interval.estimate, 1.0285714285714287, 1e-12);
  EXPECT_DOUBLE_EQ(interval.low, 1);
  EXPECT_NEAR(interval.high, 1.0857142857142859, 1e-12);
  EXPECT_EQ(suite::verdict_of(now.size(), then.size(), p, interval, suite::default_margin_percent),
            "undecided");
}

TEST(Verdict, OverSeededTiedSamplesAFasterOrSlowerVerdictsIntervalAlwaysExcludesOne) {
  // Whole milliseconds on a coarse clock, with an outlier now and then:
  // many ties within and between the two sides, and many small p-values.
  int decided = 0, p_alone = 0;
  for (std::uint32_t seed = 0; seed < 1000; ++seed) {
    std::mt19937 random(seed);
    Sample now, then;
    const std::size_t n = 4 + random() % 9, m = 4 + random() % 9;
    for (std::size_t i = 0; i < n; ++i) now.push_back(36 + random() % 3 + (random() % 10 == 0 ? 20 : 0));
    for (std::size_t i = 0; i < m; ++i) then.push_back(35 + random() % 3);
    const suite::RatioInterval interval = suite::ratio_interval(now, then);
    const std::string verdict =
        suite::verdict_of(n, m, suite::mann_whitney_p(now, then), interval, suite::default_margin_percent);
    if (verdict == "slower") {
      EXPECT_GT(interval.low, 1) << "seed " << seed;
    }
    if (verdict == "faster") {
      EXPECT_LT(interval.high, 1) << "seed " << seed;
    }
    decided += verdict == "slower" || verdict == "faster";
    p_alone += suite::mann_whitney_p(now, then) < suite::significance_level && interval.low <= 1 &&
               interval.high >= 1;
  }
  EXPECT_GT(decided, 50);  // the samples do reach verdicts
  EXPECT_GT(p_alone, 5);   // and the p-value alone would have contradicted the interval
}

TEST(PooledSample, APartAgainstTheRestGivesTheFiguresOfTheTwoSidesApart) {
  // Seeded sides, tied and untied, small (the exact test) and large (the
  // normal approximation): the same p-value and interval, to the last bit,
  // as the two sides given apart, and the pairwise way of the interval too.
  for (std::uint32_t seed = 0; seed < 400; ++seed) {
    std::mt19937 random(seed);
    const bool tied = seed % 2 == 0;
    const auto run = [&] { return tied ? 90.0 + random() % 7 : 90 + (random() % 100000) / 1000.0; };
    Sample part, rest;
    const std::size_t n = 1 + random() % 25, m = 1 + random() % 300;
    for (std::size_t i = 0; i < n; ++i) part.push_back(run());
    for (std::size_t i = 0; i < m; ++i) rest.push_back(run());
    Sample all = rest;
    all.insert(all.end(), part.begin(), part.end());
    const suite::PooledSample whole(all);
    SCOPED_TRACE("seed " + std::to_string(seed));
    EXPECT_EQ(suite::mann_whitney_p_of_part(part, whole), suite::mann_whitney_p(part, rest));
    const suite::RatioInterval apart = suite::ratio_interval(part, rest);
    const suite::RatioInterval of_part = suite::ratio_interval_of_part(part, whole);
    EXPECT_EQ(of_part.estimate, apart.estimate);
    EXPECT_EQ(of_part.low, apart.low);
    EXPECT_EQ(of_part.high, apart.high);
    // Every one of the n*m differences of the logarithms, sorted.
    Sample differences;
    for (const double x : part) {
      for (const double y : rest) differences.push_back(std::log(x) - std::log(y));
    }
    std::sort(differences.begin(), differences.end());
    const std::size_t middle = differences.size() / 2;
    const double median = differences.size() % 2 == 1 ? differences[middle]
                                                      : (differences[middle - 1] + differences[middle]) / 2;
    EXPECT_EQ(apart.estimate, std::exp(median));
  }
}

TEST(ComparisonVerdicts, HolmOverTheProgramsOfOneComparison) {
  // Alone, p = 0.0303 (R's wilcox.test) says faster; beside two programs
  // whose runs agree, Holm makes it 3 * 0.0303 and undecided.
  const suite::ProgramRuns overlapping{
      {10.2, 11.5, 9.8, 12.1, 10.9}, {11.0, 12.4, 13.1, 11.8, 12.9, 13.5}, {}};
  const suite::ProgramRuns interleaved{
      {812, 815, 809, 820, 811, 818, 813, 816}, {808, 817, 814, 810, 819, 812.5, 821, 807}, {}};
  const suite::ProgramRuns agreeing{{100, 100.5, 99.5, 100.2, 99.8}, {100, 100.5, 99.5, 100.2, 99.8}, {}};
  const auto alone = suite::comparison_verdicts({overlapping}, 2, true);
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(alone[0].verdict, "faster");
  EXPECT_NEAR(alone[0].p_adjusted, 0.030303030303030304, 1e-12);

  const auto three = suite::comparison_verdicts({overlapping, interleaved, agreeing}, 2, true);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_NEAR(three[0].p_value, 0.030303030303030304, 1e-12);
  EXPECT_NEAR(three[0].p_adjusted, 3 * 0.030303030303030304, 1e-12);
  EXPECT_NEAR(three[0].interval.high, 0.99090909090909074, 1e-12);
  const char* const expected[] = {"undecided", "same", "same"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(three[i].verdict, expected[i]) << i;
    EXPECT_EQ(three[i].rule, suite::DriftRule::same_rounds) << i;
  }
}

TEST(ComparisonVerdicts, AnEarlierSessionIsWidenedWithHistoryAndMustClearTheMarginWithout) {
  const suite::SessionSpread spread{0.05, 6};
  const Sample then{100.2, 99.8, 100.5, 99.6, 100.1, 100.9, 99.4, 100.3, 99.9, 100.0};
  Sample now;
  for (const double t : then) now.push_back(t * 1.06);
  const auto verdicts =
      suite::comparison_verdicts({{now, then, spread}, {now, then, std::nullopt}}, 2, false);
  ASSERT_EQ(verdicts.size(), 2u);
  EXPECT_EQ(verdicts[0].rule, suite::DriftRule::widened);
  const suite::RatioInterval widened = suite::widened_by_sessions(suite::ratio_interval(now, then), spread);
  EXPECT_DOUBLE_EQ(verdicts[0].interval.low, widened.low);
  EXPECT_DOUBLE_EQ(verdicts[0].interval.high, widened.high);
  EXPECT_EQ(verdicts[0].verdict, "undecided");
  EXPECT_EQ(verdicts[1].rule, suite::DriftRule::beyond_margin);
  EXPECT_EQ(verdicts[1].verdict, "slower");
  // In the same rounds, a spread between sessions does not apply.
  EXPECT_EQ(suite::comparison_verdicts({{now, then, spread}}, 2, true)[0].rule,
            suite::DriftRule::same_rounds);
}

TEST(SessionDrift, TheSpreadBetweenSessionsAndTheWidenedIntervalAgreeWithR) {
  const std::optional<suite::SessionSpread> spread = suite::session_spread({100, 104, 98, 110, 101});
  ASSERT_TRUE(spread.has_value());
  EXPECT_NEAR(spread->log_sd, 0.044834203598582825, 1e-15);
  EXPECT_EQ(spread->sessions, 5u);
  const suite::RatioInterval widened = suite::widened_by_sessions({1.01, 0.99, 1.03}, *spread);
  EXPECT_DOUBLE_EQ(widened.estimate, 1.01);
  EXPECT_NEAR(widened.low, 0.84601085470346427, 1e-12);
  EXPECT_NEAR(widened.high, 1.20572362485212636, 1e-12);
  // Sessions that agree widen nothing.
  const suite::RatioInterval kept = suite::widened_by_sessions({1.01, 0.99, 1.03}, {0, 3});
  EXPECT_NEAR(kept.low, 0.99, 1e-15);
  EXPECT_NEAR(kept.high, 1.03, 1e-15);
}

TEST(SessionDrift, AMoveBetweenSessionsWithinTheirUsualSpreadGivesNoVerdict) {
  // Ten tight runs a side, the later session 6% slower; the earlier sessions
  // of this machine and build had medians some 4% apart.
  const Sample then{100.2, 99.8, 100.5, 99.6, 100.1, 100.9, 99.4, 100.3, 99.9, 100.0};
  Sample now;
  for (const double t : then) now.push_back(t * 1.06);
  const double p = suite::mann_whitney_p(now, then);
  const suite::RatioInterval interval = suite::ratio_interval(now, then);
  const std::optional<suite::SessionSpread> spread = suite::session_spread({100, 104, 97, 101, 96});
  ASSERT_TRUE(spread.has_value());
  const suite::RatioInterval widened = suite::widened_by_sessions(interval, *spread);
  using Rule = suite::DriftRule;
  EXPECT_EQ(suite::verdict_of(10, 10, p, interval, 2, Rule::same_rounds), "slower");
  EXPECT_EQ(suite::verdict_of(10, 10, p, widened, 2, Rule::widened), "undecided");
  EXPECT_LT(widened.low, 1);
  // Without history the 6% (interval 1.056-1.064) clears a 2% margin, not a 6% one.
  EXPECT_EQ(suite::verdict_of(10, 10, p, interval, 2, Rule::beyond_margin), "slower");
  EXPECT_EQ(suite::verdict_of(10, 10, p, interval, 6, Rule::beyond_margin), "undecided");
}

TEST(SessionDrift, NoSpreadFromTooFewSessionsOrMediansThatAreNoTimes) {
  const Sample cases[] = {{}, {100}, {100, 104}, {100, 0, 98}, {100, -1, 98}, {100, std::nan(""), 98}};
  for (const Sample& medians : cases) EXPECT_FALSE(suite::session_spread(medians).has_value());
  ASSERT_TRUE(suite::session_spread({50, 50, 50}).has_value());
  EXPECT_EQ(suite::session_spread({50, 50, 50})->log_sd, 0);
}

TEST(SessionDrift, StudentsTQuantileAgreesWithR) {
  struct Case {
    std::size_t degrees;
    double t, tolerance;
  };
  const Case cases[] = {
      {1, 12.706204736174694, 1e-12},  {2, 4.3026527297494619, 1e-12},   {4, 2.7764451051977934, 1e-12},
      {9, 2.2621571627982049, 1e-12},  {30, 2.0422724563012378, 1e-12},  {40, 2.0210753903062733, 1e-4},
      {100, 1.9839715185235516, 1e-4}, {1000, 1.9623390808264076, 1e-4},
  };
  for (const Case& c : cases) EXPECT_NEAR(suite::t_quantile_975(c.degrees), c.t, c.tolerance) << c.degrees;
}

}  // namespace
