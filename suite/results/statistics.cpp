#include "suite/results/statistics.h"

#include <algorithm>  // std::sort, std::stable_sort, std::minmax_element, std::min_element
#include <bit>        // std::bit_cast of the differences' order
#include <cmath>      // std::fabs, std::sqrt, std::erfc, std::log, std::exp, std::isnan, std::hypot
#include <cstdint>    // the differences' order as integers
#include <iterator>   // std::back_inserter of the rest of a pooled sample
#include <limits>     // NaN for no values

#include "suite/results/records.h"

namespace suite {

double median_of(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  if (values.size() % 2 == 1) return values[middle];
  return (values[middle - 1] + values[middle]) / 2;
}

Summary summarize(std::vector<double> values) {
  Summary summary;
  if (values.empty()) return summary;
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  summary.minimum = *low;
  summary.maximum = *high;
  summary.median = median_of(values);
  for (double& value : values) value = std::fabs(value - summary.median);
  summary.median_absolute_deviation = median_of(values);
  return summary;
}

double mean_of(const std::vector<double>& values) {
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  double sum = 0;
  for (const double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

double standard_deviation(const std::vector<double>& values) {
  if (values.size() < 2) return std::numeric_limits<double>::quiet_NaN();
  const double mean = mean_of(values);
  double squares = 0;
  for (const double v : values) squares += (v - mean) * (v - mean);
  return std::sqrt(squares / static_cast<double>(values.size() - 1));
}

std::vector<double> cpu_ms(const ProgramResult& result) {
  std::vector<double> cpu;
  if (!result.has_usage()) return cpu;
  for (const RunRecord& run : result.runs) cpu.push_back(run.usage->user_ms + run.usage->system_ms);
  return cpu;
}

double cpu_median_ms(const ProgramResult& result) { return median_of(cpu_ms(result)); }

bool coarse_clock(const ProgramResult& result) {
  if (!result.ok || result.runs.empty() || !(result.step_ms > 0)) return false;
  const std::vector<double> times = result.times_ms();
  return *std::min_element(times.begin(), times.end()) < minimum_steps * result.step_ms;
}

std::vector<Warning> time_warnings(const ProgramResult& result) {
  std::vector<Warning> warnings;
  if (!result.ok || result.runs.empty()) return warnings;
  const std::string& name = result.program.name;
  const std::vector<double> times = result.times_ms();
  const double shortest = *std::min_element(times.begin(), times.end());
  if (coarse_clock(result)) {
    Warning few{"few_steps",
                name,
                {{"shortest_ms", shortest},
                 {"steps", shortest / result.step_ms},
                 {"minimum_steps", minimum_steps},
                 {"resolution", result.resolution}}};
    if (result.has_usage()) few.figures.push_back({"cpu_median_ms", cpu_median_ms(result)});
    warnings.push_back(std::move(few));
  }
  if (times.size() < 3) return warnings;
  const Summary& s = result.summary;
  const double step = std::max(result.step_ms, 0.0);
  if (s.median > 0 && s.median_absolute_deviation > spread_fraction * s.median &&
      s.median_absolute_deviation > step) {
    warnings.push_back(
        {"wide_spread", name, {{"mad_ms", s.median_absolute_deviation}, {"median_ms", s.median}}});
  }
  std::vector<double> runs, outlier_times;
  for (const std::size_t i : outlier_places(times, s, step)) {
    runs.push_back(static_cast<double>(i + 1));
    outlier_times.push_back(times[i]);
  }
  if (!runs.empty()) {
    warnings.push_back(
        {"outliers", name, {{"runs", runs}, {"times_ms", outlier_times}, {"median_ms", s.median}}});
  }
  return warnings;
}

std::vector<std::size_t> outlier_places(const std::vector<double>& values, const Summary& summary,
                                        double step_ms) {
  std::vector<std::size_t> places;
  if (values.size() < 3) return places;
  const double step = std::max(step_ms, 0.0);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double distance = std::fabs(values[i] - summary.median);
    if (distance > outlier_mads * summary.median_absolute_deviation &&
        distance > outlier_fraction * summary.median && distance > 2 * step) {
      places.push_back(i);
    }
  }
  return places;
}

}  // namespace suite

namespace suite {

namespace {

// The midranks of the pooled values (1-based, ties sharing the mean of their
// ranks), doubled so that they are whole numbers; and for each group of ties
// its size.
struct PooledRanks {
  std::vector<long> doubled;  // the first a.size() belong to `a`
  std::vector<std::size_t> tie_sizes;
};

PooledRanks pooled_ranks(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> pooled = a;
  pooled.insert(pooled.end(), b.begin(), b.end());
  std::vector<std::size_t> order(pooled.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return pooled[x] < pooled[y]; });
  PooledRanks ranks{std::vector<long>(pooled.size()), {}};
  for (std::size_t first = 0; first < order.size();) {
    std::size_t last = first;
    while (last + 1 < order.size() && pooled[order[last + 1]] == pooled[order[first]]) ++last;
    // Ranks first+1 .. last+1 share their mean; doubled: first + last + 2.
    for (std::size_t i = first; i <= last; ++i) ranks.doubled[order[i]] = static_cast<long>(first + last + 2);
    ranks.tie_sizes.push_back(last - first + 1);
    first = last + 1;
  }
  return ranks;
}

// How many ways `count` of the doubled ranks can be chosen with each sum
// (index: the sum): the permutation distribution of a rank sum. Counts up to
// C(60, 30) ~ 1.2e17 stay exact in a long double's 64-bit mantissa.
std::vector<long double> rank_sum_counts(const std::vector<long>& doubled, std::size_t count) {
  long total = 0;
  for (const long r : doubled) total += r;
  std::vector<std::vector<long double>> ways(count + 1,
                                             std::vector<long double>(static_cast<std::size_t>(total) + 1));
  ways[0][0] = 1;
  std::size_t seen = 0;
  for (const long rank : doubled) {
    ++seen;
    for (std::size_t k = std::min(count, seen); k >= 1; --k) {
      std::vector<long double>& with = ways[k];
      const std::vector<long double>& without = ways[k - 1];
      for (long s = total; s >= rank; --s)
        with[static_cast<std::size_t>(s)] += without[static_cast<std::size_t>(s - rank)];
    }
  }
  return ways[count];
}

double normal_upper_tail(double z) { return 0.5 * std::erfc(z / std::sqrt(2.0)); }

// The 97.5% point of the standard normal distribution.
constexpr double z_975 = 1.959963984540054;

// The smallest u with P(U <= u) >= 2.5% for the U statistic of n and m runs
// without ties: exact up to exact_test_runs runs in all, else by the normal
// approximation with a continuity correction.
long u_lower_quantile(std::size_t n, std::size_t m) {
  constexpr double p = 0.025;
  const std::size_t all = n + m;
  if (all <= exact_test_runs) {
    std::vector<long> doubled;
    for (std::size_t r = 1; r <= all; ++r) doubled.push_back(static_cast<long>(2 * r));
    const std::vector<long double> counts = rank_sum_counts(doubled, n);
    long double total = 0;
    for (const long double c : counts) total += c;
    // A doubled rank sum 2w is U = w - n(n+1)/2.
    const long lowest = static_cast<long>(n * (n + 1));
    long double below = 0;
    for (std::size_t s = static_cast<std::size_t>(lowest); s < counts.size(); s += 2) {
      below += counts[s];
      if (below / total >= p) return (static_cast<long>(s) - lowest) / 2;
    }
    return static_cast<long>(n * m);
  }
  const double nm = static_cast<double>(n * m);
  const double sigma = std::sqrt(nm * static_cast<double>(all + 1) / 12);
  return static_cast<long>(std::ceil(nm / 2 - 0.5 - z_975 * sigma));
}

// How many of the differences x - y (x of `xs`, y of `ys`, both sorted
// ascending) are at most `t`, each found by a binary search along the
// longer side.
std::size_t differences_at_most(const std::vector<double>& xs, const std::vector<double>& ys, double t) {
  std::size_t count = 0;
  if (xs.size() <= ys.size()) {
    for (const double x : xs) {  // from some y on
      count += static_cast<std::size_t>(
          ys.end() - std::partition_point(ys.begin(), ys.end(), [&](double y) { return !(x - y <= t); }));
    }
  } else {
    for (const double y : ys) {  // up to some x
      count += static_cast<std::size_t>(
          std::partition_point(xs.begin(), xs.end(), [&](double x) { return x - y <= t; }) - xs.begin());
    }
  }
  return count;
}

// Doubles as integers in the same order (-0 and 0 the same), so that a
// bisection over the integers meets every double between two, and comes to
// a tie at 0 as soon as to any other.
std::int64_t order_key(double value) {
  const auto bits = std::bit_cast<std::int64_t>(value);
  return bits >= 0 ? bits : std::numeric_limits<std::int64_t>::min() - bits;
}

double from_order_key(std::int64_t key) {
  return std::bit_cast<double>(key >= 0 ? key : std::numeric_limits<std::int64_t>::min() - key);
}

// The smallest difference x - y above `t` (infinity when none is).
double smallest_difference_above(const std::vector<double>& xs, const std::vector<double>& ys, double t) {
  double smallest = std::numeric_limits<double>::infinity();
  for (const double x : xs) {  // the last y before those within t
    const auto within = std::partition_point(ys.begin(), ys.end(), [&](double y) { return !(x - y <= t); });
    if (within != ys.begin()) smallest = std::min(smallest, x - *(within - 1));
  }
  return smallest;
}

// The differences x - y above `low` and at most `high`, added to `out`.
void differences_between(const std::vector<double>& xs, const std::vector<double>& ys, double low,
                         double high, std::vector<double>& out) {
  if (xs.size() <= ys.size()) {
    for (const double x : xs) {  // the ys from the first within `high` to the first within `low`
      const auto from =
          std::partition_point(ys.begin(), ys.end(), [&](double y) { return !(x - y <= high); });
      const auto to = std::partition_point(from, ys.end(), [&](double y) { return !(x - y <= low); });
      for (auto y = from; y != to; ++y) out.push_back(x - *y);
    }
  } else {
    for (const double y : ys) {  // the xs from the first beyond `low` to the first beyond `high`
      const auto from = std::partition_point(xs.begin(), xs.end(), [&](double x) { return x - y <= low; });
      const auto to = std::partition_point(from, xs.end(), [&](double x) { return x - y <= high; });
      for (auto x = from; x != to; ++x) out.push_back(*x - y);
    }
  }
}

// The k-th smallest (from 1) of some differences x - y, exactly as a sort
// of all of them would place it, without making them all: the span from
// below `smallest` to `largest` (which bound them) is halved (over the
// doubles in their order, as integers), keeping the k-th within it, and its
// lower end moved up to the next difference after each halving, so that a
// value many differences tie at is passed at once; until few enough lie in
// the span to be made and sorted. `at_most(t)` counts the differences at
// most t, `above(t)` gives the smallest above t (or of a set that holds
// them all), and `between(low, high, out)` adds those above low and at
// most high to out.
template <class Count, class Above, class Between>
double kth_difference(std::size_t k, double smallest, double largest, std::size_t few, const Count& at_most,
                      const Above& above, const Between& between) {
  std::int64_t below = order_key(smallest) - 1;  // fewer than k differences at most this
  std::int64_t enough = order_key(largest);      // k or more
  std::size_t count_below = 0, count_enough = at_most(largest);
  // The span is taken unsigned: far apart keys overflow a signed difference.
  const auto span = [&] { return static_cast<std::uint64_t>(enough) - static_cast<std::uint64_t>(below); };
  while (count_enough - count_below > few) {
    if (span() <= 1) return from_order_key(enough);  // no double between: the k-th is the upper end
    const std::int64_t middle = below + static_cast<std::int64_t>(span() / 2);
    const std::size_t count = at_most(from_order_key(middle));
    if (count >= k) {
      enough = middle;
      count_enough = count;
    } else {
      below = middle;
      count_below = count;
    }
    // None lies between the lower end and the next difference: when k or
    // more are at most that one, it is the k-th.
    const double next = above(from_order_key(below));
    if (!(next <= from_order_key(enough))) continue;
    const std::size_t up_to_next = at_most(next);
    if (up_to_next >= k) return next;
    below = order_key(next);
    count_below = up_to_next;
  }
  std::vector<double> within;
  between(from_order_key(below), from_order_key(enough), within);
  std::sort(within.begin(), within.end());
  return within[k - count_below - 1];
}

std::vector<double> sorted_logs(const std::vector<double>& values) {
  std::vector<double> logs;
  logs.reserve(values.size());
  for (const double x : values) logs.push_back(std::log(x));
  std::sort(logs.begin(), logs.end());
  return logs;
}

// The Hodges-Lehmann estimate and interval of n runs against m from the
// n*m differences of their logarithms, which `at_most` counts, `above`
// steps through, `between` makes, and `smallest` and `largest` bound. Only the differences near the
// ranks sought are made: a machine's runs against a thousand of its peers'
// would be tens of thousands.
template <class Count, class Above, class Between>
RatioInterval interval_of_differences(std::size_t n, std::size_t m, double smallest, double largest,
                                      const Count& at_most, const Above& above, const Between& between) {
  const std::size_t count = n * m;
  constexpr std::size_t few = 64;  // differences few enough to make and sort
  const auto kth = [&](std::size_t k) {
    return kth_difference(k, smallest, largest, few, at_most, above, between);
  };
  RatioInterval interval;
  interval.estimate =
      std::exp(count % 2 == 1 ? kth(count / 2 + 1) : (kth(count / 2) + kth(count / 2 + 1)) / 2);
  if (n < 2 || m < 2) {
    interval.low = interval.high = interval.estimate;
    return interval;
  }
  // The ranks of the ends: the 2.5% point of U, at least 1 (1-based).
  const long rank = std::clamp<long>(u_lower_quantile(n, m), 1, static_cast<long>(count));
  interval.low = std::exp(kth(static_cast<std::size_t>(rank)));
  interval.high = std::exp(kth(count - static_cast<std::size_t>(rank) + 1));
  return interval;
}

bool all_positive(const std::vector<double>& values) {
  return !values.empty() &&
         std::all_of(values.begin(), values.end(), [](double x) { return x > 0 && std::isfinite(x); });
}

// The U test's two-sided p-value by the normal approximation, from the
// doubled rank sum of the n runs of one side among n + m, with the tie
// correction of the variance and a continuity correction of 1/2.
double approximate_p(long doubled_rank_sum, std::size_t n, std::size_t m,
                     const std::vector<std::size_t>& tie_sizes) {
  const std::size_t all = n + m;
  const double u = static_cast<double>(doubled_rank_sum) / 2 - static_cast<double>(n * (n + 1)) / 2;
  const double nm = static_cast<double>(n * m);
  double ties = 0;
  for (const std::size_t t : tie_sizes) ties += static_cast<double>(t * t * t - t);
  const double variance =
      nm / 12 *
      (static_cast<double>(all + 1) - ties / (static_cast<double>(all) * static_cast<double>(all - 1)));
  if (!(variance > 0)) return 1;
  const double z = std::max(0.0, std::fabs(u - nm / 2) - 0.5) / std::sqrt(variance);
  return std::min(1.0, 2 * normal_upper_tail(z));
}

double binomial_coefficient(std::size_t n, std::size_t k) {
  double c = 1;
  for (std::size_t i = 1; i <= k; ++i) c = c * static_cast<double>(n - k + i) / static_cast<double>(i);
  return c;
}

}  // namespace

double mann_whitney_p(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.empty() || b.empty()) return 1;
  const PooledRanks ranks = pooled_ranks(a, b);
  const std::size_t n = a.size(), m = b.size(), all = n + m;
  if (ranks.tie_sizes.size() == 1) return 1;  // every run ties
  long observed = 0;
  for (std::size_t i = 0; i < n; ++i) observed += ranks.doubled[i];
  if (all <= exact_test_runs) {
    const std::vector<long double> counts = rank_sum_counts(ranks.doubled, n);
    long double total = 0, low = 0, high = 0;
    for (std::size_t s = 0; s < counts.size(); ++s) {
      total += counts[s];
      if (static_cast<long>(s) <= observed) low += counts[s];
      if (static_cast<long>(s) >= observed) high += counts[s];
    }
    return static_cast<double>(std::min<long double>(1, 2 * std::min(low, high) / total));
  }
  return approximate_p(observed, n, m, ranks.tie_sizes);
}

double smallest_p_value(std::size_t n, std::size_t m) {
  if (n == 0 || m == 0) return 1;
  return std::min(1.0, 2 / binomial_coefficient(n + m, std::min(n, m)));
}

bool enough_runs(std::size_t n, std::size_t m) { return smallest_p_value(n, m) < significance_level; }

RatioInterval ratio_interval(const std::vector<double>& a, const std::vector<double>& b) {
  if (!all_positive(a) || !all_positive(b)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan, nan};
  }
  const std::vector<double> xs = sorted_logs(a), ys = sorted_logs(b);
  return interval_of_differences(
      a.size(), b.size(), xs.front() - ys.back(), xs.back() - ys.front(),
      [&](double t) { return differences_at_most(xs, ys, t); },
      [&](double t) { return smallest_difference_above(xs, ys, t); },
      [&](double low, double high, std::vector<double>& out) {
        differences_between(xs, ys, low, high, out);
      });
}

PooledSample::PooledSample(std::vector<double> values) : sorted(std::move(values)) {
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t first = 0; first < sorted.size();) {
    std::size_t last = first;
    while (last + 1 < sorted.size() && sorted[last + 1] == sorted[first]) ++last;
    tie_sizes.push_back(last - first + 1);
    first = last + 1;
  }
  if (all_positive(sorted)) logs = sorted_logs(sorted);
}

namespace {

// The pooled runs without those of `part` (each of which is among them).
std::vector<double> rest_of(const std::vector<double>& part, const PooledSample& whole) {
  std::vector<double> taken = part, rest;
  std::sort(taken.begin(), taken.end());
  std::set_difference(whole.sorted.begin(), whole.sorted.end(), taken.begin(), taken.end(),
                      std::back_inserter(rest));
  return rest;
}

}  // namespace

double mann_whitney_p_of_part(const std::vector<double>& part, const PooledSample& whole) {
  const std::size_t n = part.size(), all = whole.sorted.size();
  if (n == 0 || n >= all) return 1;
  if (all <= exact_test_runs) return mann_whitney_p(part, rest_of(part, whole));
  if (whole.tie_sizes.size() == 1) return 1;  // every run ties
  // Each run's midrank among the pooled runs, doubled: the first and the
  // last place of its value, counted from 1, added.
  long doubled = 0;
  for (const double x : part) {
    const auto first = std::lower_bound(whole.sorted.begin(), whole.sorted.end(), x);
    const auto last = std::upper_bound(first, whole.sorted.end(), x);
    doubled += (first - whole.sorted.begin()) + (last - whole.sorted.begin()) + 1;
  }
  return approximate_p(doubled, n, all - n, whole.tie_sizes);
}

RatioInterval ratio_interval_of_part(const std::vector<double>& part, const PooledSample& whole) {
  const std::size_t n = part.size(), all = whole.sorted.size();
  if (n >= all || whole.logs.empty() || !all_positive(part)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan, nan};
  }
  // The differences against the rest: those against every pooled run, less
  // those of the part against itself.
  const std::vector<double> xs = sorted_logs(part);
  const std::vector<double>& ws = whole.logs;
  return interval_of_differences(
      n, all - n, xs.front() - ws.back(), xs.back() - ws.front(),
      [&](double t) { return differences_at_most(xs, ws, t) - differences_at_most(xs, xs, t); },
      // Against every pooled run: the part's own differences are among them.
      [&](double t) { return smallest_difference_above(xs, ws, t); },
      [&](double low, double high, std::vector<double>& out) {
        std::vector<double> with_whole, with_itself;
        differences_between(xs, ws, low, high, with_whole);
        differences_between(xs, xs, low, high, with_itself);
        std::sort(with_whole.begin(), with_whole.end());
        std::sort(with_itself.begin(), with_itself.end());
        std::set_difference(with_whole.begin(), with_whole.end(), with_itself.begin(), with_itself.end(),
                            std::back_inserter(out));
      });
}

std::vector<double> holm_adjusted(const std::vector<double>& p_values) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < p_values.size(); ++i) {
    if (!std::isnan(p_values[i])) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return p_values[x] < p_values[y]; });
  std::vector<double> adjusted = p_values;
  double highest = 0;  // the running maximum keeps the adjusted values in the p-values' order
  for (std::size_t rank = 0; rank < order.size(); ++rank) {
    const double factor = static_cast<double>(order.size() - rank);
    highest = std::max(highest, std::min(1.0, factor * p_values[order[rank]]));
    adjusted[order[rank]] = highest;
  }
  return adjusted;
}

std::string verdict_of(std::size_t now_runs, std::size_t then_runs, double p_adjusted,
                       const RatioInterval& interval, double margin_percent, DriftRule rule) {
  if (!enough_runs(now_runs, then_runs)) return "too few runs";
  const double margin = margin_percent / 100;
  if (interval.low >= 1 - margin && interval.high <= 1 + margin) return "same";
  const double beyond = rule == DriftRule::beyond_margin ? margin : 0;
  if (p_adjusted < significance_level && interval.low > 1 + beyond) return "slower";
  if (p_adjusted < significance_level && interval.high < 1 - beyond) return "faster";
  return "undecided";
}

std::optional<SessionSpread> session_spread(const std::vector<double>& session_medians) {
  if (session_medians.size() < fewest_sessions_for_spread) return std::nullopt;
  std::vector<double> logs;
  for (const double median : session_medians) {
    if (!(median > 0) || !std::isfinite(median)) return std::nullopt;
    logs.push_back(std::log(median));
  }
  return SessionSpread{standard_deviation(logs), logs.size()};
}

double t_quantile_975(std::size_t degrees) {
  // qt(0.975, 1:30) in R.
  static constexpr double table[] = {
      12.706204736174694, 4.3026527297494619, 3.1824463052837078, 2.7764451051977934, 2.5705818356363137,
      2.4469118511449688, 2.3646242515927844, 2.3060041352041658, 2.2621571627982049, 2.2281388519862739,
      2.2009851600916388, 2.1788128296672284, 2.1603686564627917, 2.1447866879178039, 2.1314495455597751,
      2.1199052992212541, 2.1098155778333165, 2.1009220402410382, 2.0930240544083092, 2.0859634472658648,
      2.0796138447276800, 2.0738730679040258, 2.0686576104190482, 2.0638985616280254, 2.0595385527532977,
      2.0555294386428726, 2.0518305164802850, 2.0484071417952445, 2.0452296421327034, 2.0422724563012378};
  constexpr std::size_t tabled = sizeof table / sizeof table[0];
  if (degrees <= tabled) return table[std::max<std::size_t>(degrees, 1) - 1];
  const double z = z_975, v = static_cast<double>(degrees);
  const double z3 = z * z * z, z5 = z3 * z * z;
  return z + (z3 + z) / (4 * v) + (5 * z5 + 16 * z3 + 3 * z) / (96 * v * v);
}

RatioInterval widened_by_sessions(const RatioInterval& interval, const SessionSpread& spread) {
  if (spread.sessions < 2) return interval;
  const double between = t_quantile_975(spread.sessions - 1) * std::sqrt(2.0) * spread.log_sd;
  const double centre = std::log(interval.estimate);
  RatioInterval widened = interval;
  widened.low = std::exp(centre - std::hypot(centre - std::log(interval.low), between));
  widened.high = std::exp(centre + std::hypot(std::log(interval.high) - centre, between));
  return widened;
}

std::vector<ProgramVerdict> comparison_verdicts(const std::vector<ProgramRuns>& programs,
                                                double margin_percent, bool same_rounds) {
  std::vector<ProgramVerdict> verdicts(programs.size());
  std::vector<double> p_values;
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const ProgramRuns& runs = programs[i];
    ProgramVerdict& v = verdicts[i];
    v.p_value = mann_whitney_p(runs.now, runs.then);
    v.interval = ratio_interval(runs.now, runs.then);
    v.rule = same_rounds   ? DriftRule::same_rounds
             : runs.spread ? DriftRule::widened
                           : DriftRule::beyond_margin;
    if (v.rule == DriftRule::widened) v.interval = widened_by_sessions(v.interval, *runs.spread);
    p_values.push_back(v.p_value);
  }
  const std::vector<double> adjusted = holm_adjusted(p_values);
  for (std::size_t i = 0; i < programs.size(); ++i) {
    ProgramVerdict& v = verdicts[i];
    v.p_adjusted = adjusted[i];
    v.verdict = verdict_of(programs[i].now.size(), programs[i].then.size(), v.p_adjusted, v.interval,
                           margin_percent, v.rule);
  }
  return verdicts;
}

std::optional<double> median_interval_percent(const std::vector<double>& values) {
  const std::size_t n = values.size();
  if (n < 6) return std::nullopt;
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  const double median = median_of(sorted);
  if (!(median > 0)) return std::nullopt;
  // The largest k with 2 * P(B <= k - 1) <= 5% for B ~ Binomial(n, 1/2): the
  // k-th smallest and the k-th largest run hold the median with at least 95%.
  // Beyond exact_test_runs runs, by the normal approximation.
  std::size_t k = 0;
  if (n > exact_test_runs) {
    k = static_cast<std::size_t>(
        std::floor(static_cast<double>(n) / 2 + 0.5 - z_975 * std::sqrt(static_cast<double>(n)) / 2));
  }
  double below = 0;  // P(B <= k - 1)
  for (std::size_t j = 0; n <= exact_test_runs && j < n; ++j) {
    const double next = below + binomial_coefficient(n, j) * std::pow(0.5, static_cast<double>(n));
    if (2 * next > significance_level) break;
    below = next;
    k = j + 1;
  }
  const double low = sorted[k - 1], high = sorted[n - k];
  return std::max(median - low, high - median) / median * 100;
}

}  // namespace suite
