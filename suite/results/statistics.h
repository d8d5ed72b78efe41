// Every statistic the suite takes of its runs: the summary of repeated runs
// (median, minimum, maximum, median absolute deviation), the mean and the
// sample standard deviation, the CPU time's median, the warnings that a
// program's times give, and the tests that compare two sets of runs.
#pragma once

#include <cstddef>   // counts and places of runs
#include <optional>  // an interval that needs more runs
#include <string>    // verdicts
#include <vector>    // the values of the runs

#include "suite/results/warning.h"

namespace suite {

struct ProgramResult;

struct Summary {
  double median = 0;
  double minimum = 0;
  double maximum = 0;
  double median_absolute_deviation = 0;  // median of |time - median|
};

// The summary of one or more values; the median of an even count is the mean
// of the two middle values. All zero for no values.
Summary summarize(std::vector<double> values);

// The median alone (same rule).
double median_of(std::vector<double> values);

// The mean; NaN for no values.
double mean_of(const std::vector<double>& values);

// The sample standard deviation; NaN below two values.
double standard_deviation(const std::vector<double>& values);

// User + system CPU time per run, and its median; empty and 0 when the runs
// were not measured from outside.
std::vector<double> cpu_ms(const ProgramResult& result);
double cpu_median_ms(const ProgramResult& result);

// A time shorter than this many steps of its clock is too coarse to compare.
inline constexpr double minimum_steps = 20;

// Whether the program's printed time is too coarse to compare: its shortest
// run is below minimum_steps steps of its clock.
bool coarse_clock(const ProgramResult& result);

// The warnings of a program's result: a time below minimum_steps steps
// (naming the CPU figure to compare instead); with three runs or more, a
// MAD above spread_fraction of the median, and an outlier run.
std::vector<Warning> time_warnings(const ProgramResult& result);

// A MAD above this fraction of the median is a wide spread.
inline constexpr double spread_fraction = 0.05;
// A run is an outlier when it lies farther from the median than this many
// MADs, and also more than outlier_fraction of the median and two clock steps.
inline constexpr double outlier_mads = 5;
inline constexpr double outlier_fraction = 0.10;

// --- Comparing two sets of runs ---------------------------------------------

// The two-sided level below which a difference counts as real.
inline constexpr double significance_level = 0.05;

// The two-sided p-value of the Mann-Whitney U test of `a` against `b`: the
// chance, were both drawn from one distribution, of a rank sum of `a` as far
// out as the one seen. Up to exact_test_runs runs in all it
// is exact, conditional on the ties: the permutation distribution of the
// rank sum of `a` over the midranks of the pooled runs, and the p-value is
// twice its smaller tail (at most 1), as exact tests have it. Beyond, the normal
// approximation with the tie correction of the variance and a continuity
// correction of 1/2. 1 when either side is empty or every run ties.
double mann_whitney_p(const std::vector<double>& a, const std::vector<double>& b);
inline constexpr std::size_t exact_test_runs = 60;

// The smallest two-sided p-value the test can give with n and m runs (no
// ties): 2 / C(n + m, n), at most 1.
double smallest_p_value(std::size_t n, std::size_t m);

// Whether n and m runs can give a p-value below significance_level: from 4
// runs a side (3 and 5, 2 and 8, 1 and 40 also do; 3 a side never do).
bool enough_runs(std::size_t n, std::size_t m);

// The Hodges-Lehmann estimate of how many times longer the `a` runs take than
// the `b` runs, and its distribution-free 95% interval: the median and the
// order statistics of the n*m ratios a_i / b_j (of the differences of the
// logarithms), at the ranks that the U distribution gives (exact up to
// exact_test_runs runs, the normal approximation beyond). The interval is
// degenerate (low = estimate = high) below two runs a side.
struct RatioInterval {
  double estimate = 1;
  double low = 1;
  double high = 1;
};
RatioInterval ratio_interval(const std::vector<double>& a, const std::vector<double>& b);

// Many parts of one pooled sample, each against the rest of it (a machine's
// runs against those of all the other machines of its group): the pooled
// runs sorted once for all its parts, with their ties, and their logarithms
// (none when a run is not a positive number).
struct PooledSample {
  explicit PooledSample(std::vector<double> values);
  std::vector<double> sorted, logs;
  std::vector<std::size_t> tie_sizes;
};

// The same figures as mann_whitney_p(part, rest) and ratio_interval(part,
// rest), where each run of `part` is one of the pooled runs and `rest` are
// the others.
double mann_whitney_p_of_part(const std::vector<double>& part, const PooledSample& whole);
RatioInterval ratio_interval_of_part(const std::vector<double>& part, const PooledSample& whole);

// --- One verdict per program of a comparison --------------------------------

// Holm's step-down adjustment of the p-values of one family of tests (the
// programs of one comparison), in their order: the i-th smallest of k is
// multiplied by k - i + 1, the products are made non-decreasing in that order
// and capped at 1. A verdict from an adjusted p below significance_level
// keeps the chance of any false verdict in the family at most that level,
// whatever the tests' dependence. A NaN stays NaN and is not counted in k.
std::vector<double> holm_adjusted(const std::vector<double>& p_values);

// The equivalence margin by default: a ratio within 1 +- 2% is the same.
inline constexpr double default_margin_percent = 2;

// How a comparison counts the machine's change between the two sides' runs.
// The U test and its interval see only the spread within each side's runs;
// runs of two sessions also differ by what the machine did between them
// (other work, clock speed, where the programs were placed), which moves a
// program's median by more than its runs spread.
enum class DriftRule {
  same_rounds,   // both sides ran in the same rounds: no change between them to count
  widened,       // earlier session with history: the interval widened by the spread between sessions
  beyond_margin  // earlier session without history: "faster" or "slower" only beyond the margin
};

// The verdict on a program's runs (`now_runs` against `then_runs`) from its
// adjusted p-value and its ratio's 95% interval:
// - "too few runs" when the sizes cannot give p < significance_level;
// - "same" when the whole interval lies within 1 +- margin_percent/100 (a
//   difference, if any, smaller than the margin: what the margin says not to
//   act on, even where the test finds one);
// - "slower" when p_adjusted is below significance_level and the interval
//   lies wholly above 1, "faster" when it lies wholly below; with
//   beyond_margin, wholly above 1 + margin_percent/100 or below
//   1 - margin_percent/100, so that a change between sessions smaller than
//   the margin gives neither (for `widened`, pass the widened interval);
// - "undecided" otherwise: no difference shown, nor one within the margin.
// Both the test and the interval must exclude 1 for "faster" or "slower":
// with ties the exact test is conditional on them and can reach 5% while the
// interval, whose ends may be tied pairs (a ratio of exactly 1), still
// holds 1; the verdict then never contradicts the interval shown beside it.
// An interval that is not a number (a zero time) gives "undecided".
std::string verdict_of(std::size_t now_runs, std::size_t then_runs, double p_adjusted,
                       const RatioInterval& interval, double margin_percent,
                       DriftRule rule = DriftRule::same_rounds);

// --- Comparing with an earlier session ---------------------------------------

// The fewest earlier sessions from which a program's spread between sessions
// is estimated.
inline constexpr std::size_t fewest_sessions_for_spread = 3;

// A program's spread between sessions of one machine and build: the sample
// standard deviation of the natural logarithms of its medians, one median a
// session, with the count of sessions. Nothing below
// fewest_sessions_for_spread sessions, or for a median that is not positive.
// The medians' own spread within each session is in it too, which errs on the
// side of a wider interval.
struct SessionSpread {
  double log_sd = 0;
  std::size_t sessions = 0;
};
std::optional<SessionSpread> session_spread(const std::vector<double>& session_medians);

// The 97.5% point of Student's t distribution with `degrees` degrees of
// freedom (at least 1): exact to double precision up to 30, beyond by the
// Cornish-Fisher expansion to 1/degrees^2 (off by less than 1e-4).
double t_quantile_975(std::size_t degrees);

// The ratio's interval widened by the spread between sessions: each half of
// the interval, on the logarithmic scale, is combined in quadrature with
// t(sessions - 1) * sqrt(2) * log_sd, the 95% half-width of the difference
// between two sessions' effects (one for each side, independent, each with
// the spread estimated from `sessions` sessions). The estimate is kept.
RatioInterval widened_by_sessions(const RatioInterval& interval, const SessionSpread& spread);

// One program of a comparison: the figures compared, and for runs of an
// earlier session the program's spread between sessions where the store has
// enough of them.
struct ProgramRuns {
  std::vector<double> now, then;
  std::optional<SessionSpread> spread;  // ignored when both sides ran in the same rounds
};

// What a comparison says of one program.
struct ProgramVerdict {
  double p_value = 1;
  double p_adjusted = 1;   // Holm over the programs of the comparison
  RatioInterval interval;  // widened for DriftRule::widened
  DriftRule rule = DriftRule::same_rounds;
  std::string verdict;
};

// The verdicts of one comparison (one baseline), in the programs' order: the
// U test's p-value of each, Holm's adjustment over all of them, the ratio's
// interval (widened by the spread between sessions where there is one), and
// verdict_of under the rule that applies: same_rounds when `same_rounds`,
// else widened with a spread and beyond_margin without.
std::vector<ProgramVerdict> comparison_verdicts(const std::vector<ProgramRuns>& programs,
                                                double margin_percent, bool same_rounds);

// The distribution-free 95% interval of a median from the order statistics
// of the runs (binomial with p = 1/2), as the largest distance of its ends
// from the median, in percent of the median; nothing below six runs, which
// cannot hold 95%.
std::optional<double> median_interval_percent(const std::vector<double>& values);

// The places (from 0) of the outliers among `values` by the rule above,
// against their summary and a clock step (0 for none); none below three
// values.
std::vector<std::size_t> outlier_places(const std::vector<double>& values, const Summary& summary,
                                        double step_ms);

}  // namespace suite
