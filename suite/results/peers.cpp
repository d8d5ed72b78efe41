/*
 * Tests each machine's run medians as a part of one pool per group and program, then folds the
 * comparisons into one summary per machine. Verdicts wait for a second pass, because Holm's
 * adjustment needs the p-values of all comparisons first. The summaries rest on the verdict
 * strings and intervals set there, so they must be made from finished comparisons.
 */
#include "suite/results/peers.h"

#include <algorithm>  // std::sort, std::max
#include <cmath>      // std::fabs, std::log, std::isnan
#include <map>        // machines by group and program
#include <utility>    // std::pair

namespace suite {

std::vector<PeerComparison> peer_comparisons(const std::vector<MachineRuns>& runs, double margin_percent) {
  // The machines of each group that ran each program, and their runs pooled
  // once: each machine's peers are the pool without it.
  std::map<std::pair<std::string, std::string>, std::vector<const MachineRuns*>> ran;
  for (const MachineRuns& r : runs) {
    if (!r.medians_ms.empty()) ran[{r.group, r.program}].push_back(&r);
  }
  std::map<std::pair<std::string, std::string>, PooledSample> pooled;
  // A key with one machine gets no pool, and that absence is what leaves the machine out below.
  for (const auto& [key, machines] : ran) {
    if (machines.size() < 2) continue;
    std::vector<double> all;
    for (const MachineRuns* m : machines) all.insert(all.end(), m->medians_ms.begin(), m->medians_ms.end());
    pooled.emplace(key, PooledSample(std::move(all)));
  }
  std::vector<PeerComparison> comparisons;
  for (const MachineRuns& r : runs) {
    const auto whole = pooled.find({r.group, r.program});
    if (r.medians_ms.empty() || whole == pooled.end()) continue;
    PeerComparison c;
    c.machine = r.machine;
    c.group = r.group;
    c.program = r.program;
    c.runs = r.medians_ms.size();
    // This counts entries, so `runs` should hold one entry per machine and program. Three machines
    // with 5 runs each give 2 peers and 15 - 5 = 10 peer runs.
    c.peers = ran[{r.group, r.program}].size() - 1;
    c.peer_runs = whole->second.sorted.size() - c.runs;
    c.p_value = mann_whitney_p_of_part(r.medians_ms, whole->second);
    c.interval = ratio_interval_of_part(r.medians_ms, whole->second);
    comparisons.push_back(std::move(c));
  }
  std::vector<double> p_values;
  for (const PeerComparison& c : comparisons) p_values.push_back(c.p_value);
  // All groups and programs form one family: p-values 0.01, 0.04 and 0.03 become 0.03, 0.06 and
  // 0.06, so one more comparison can change the verdicts of others.
  const std::vector<double> adjusted = holm_adjusted(p_values);
  for (std::size_t i = 0; i < comparisons.size(); ++i) {
    PeerComparison& c = comparisons[i];
    c.p_adjusted = adjusted[i];
    c.verdict =
        verdict_of(c.runs, c.peer_runs, c.p_adjusted, c.interval, margin_percent, DriftRule::beyond_margin);
  }
  return comparisons;
}

std::vector<PeerSummary> peer_summaries(const std::vector<PeerComparison>& comparisons) {
  std::map<std::pair<std::string, std::string>, std::vector<const PeerComparison*>> of_machine;
  for (const PeerComparison& c : comparisons) of_machine[{c.group, c.machine}].push_back(&c);
  std::vector<PeerSummary> summaries;
  for (const auto& [key, compared] : of_machine) {
    PeerSummary s;
    s.group = key.first;
    s.machine = key.second;
    std::vector<double> estimates, lows, highs;
    for (const PeerComparison* c : compared) {
      s.peers = std::max(s.peers, c->peers);
      ++s.programs;
      s.slower += c->verdict == "slower" ? 1 : 0;
      s.faster += c->verdict == "faster" ? 1 : 0;
      s.too_few += c->verdict == "too few runs" ? 1 : 0;
      // The interval is NaN when a time in the pool is not positive and finite; such a program
      // still counts above but must stay out of the medians, whose sort needs ordered values.
      if (std::isnan(c->interval.estimate)) continue;
      estimates.push_back(c->interval.estimate);
      lows.push_back(c->interval.low);
      highs.push_back(c->interval.high);
    }
    if (!estimates.empty()) {
      s.median = median_of(estimates);
      s.low = median_of(lows);
      s.high = median_of(highs);
    }
    summaries.push_back(std::move(s));
  }
  const auto apart = [](const PeerSummary& s) { return s.slower + s.faster; };
  // The logarithm puts ratios 2 and 0.5 equally far from 1. Stability matters, since ties keep the
  // map's order: group, then machine.
  std::stable_sort(summaries.begin(), summaries.end(), [&](const PeerSummary& a, const PeerSummary& b) {
    if (apart(a) != apart(b)) return apart(a) > apart(b);
    if (apart(a) == 0) return false;  // the others stay in order of their names
    return std::fabs(std::log(a.median)) > std::fabs(std::log(b.median));
  });
  return summaries;
}

}  // namespace suite
