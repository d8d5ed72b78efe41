/*
 * Derives figures and pass or fail answers from the stored runs on each call, keeping no state of
 * its own. The lists follow the order of the runs, so equal places in them belong to the same run.
 */
#include "suite/results/records.h"

#include <algorithm>  // std::all_of
#include <cmath>      // std::fabs

namespace suite {

namespace {

// All or nothing: one run without usage empties the whole list, so a list never has gaps that
// would shift its places. The same check makes the dereference of each run's usage valid.
template <class Figure>
std::vector<double> usage_figures(const ProgramResult& p, Figure figure) {
  std::vector<double> out;
  if (!p.has_usage()) return out;
  for (const RunRecord& run : p.runs) out.push_back(figure(*run.usage));
  return out;
}

}  // namespace

std::string ProgramResult::median_printed() const {
  if (runs.empty()) return {};
  std::size_t nearest = 0;
  for (std::size_t i = 1; i < runs.size(); ++i) {
    // The strict comparison keeps the earlier run on a tie: for 10 and 12 ms with median 11, the
    // text of the 10 ms run is returned.
    if (std::fabs(runs[i].milliseconds - summary.median) <
        std::fabs(runs[nearest].milliseconds - summary.median)) {
      nearest = i;
    }
  }
  return runs[nearest].printed;
}

bool ProgramResult::has_usage() const {
  // std::all_of is true for an empty range, so a program without runs has to be ruled out first.
  return !runs.empty() &&
         std::all_of(runs.begin(), runs.end(), [](const RunRecord& r) { return r.usage.has_value(); });
}

std::vector<double> ProgramResult::times_ms() const {
  std::vector<double> out;
  for (const RunRecord& run : runs) out.push_back(run.milliseconds);
  return out;
}

std::vector<std::string> ProgramResult::printed() const {
  std::vector<std::string> out;
  for (const RunRecord& run : runs) out.push_back(run.printed);
  return out;
}

std::vector<double> ProgramResult::wall_ms() const {
  return usage_figures(*this, [](const process::Usage& u) { return u.wall_ms; });
}
std::vector<double> ProgramResult::user_ms() const {
  return usage_figures(*this, [](const process::Usage& u) { return u.user_ms; });
}
std::vector<double> ProgramResult::system_ms() const {
  return usage_figures(*this, [](const process::Usage& u) { return u.system_ms; });
}
std::vector<double> ProgramResult::peak_rss_kib() const {
  return usage_figures(*this, [](const process::Usage& u) { return static_cast<double>(u.peak_rss_kib); });
}

// True when there are no programs; skipped ones are not consulted.
bool SuiteResults::all_ok() const {
  return std::all_of(programs.begin(), programs.end(), [](const ProgramResult& p) { return p.ok; });
}

}  // namespace suite
