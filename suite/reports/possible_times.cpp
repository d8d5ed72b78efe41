/*
 * Tests a printed time against two lower bounds, one from the work done and one from the CPU time
 * used, and words the first that it breaks.
 */
#include "suite/reports/possible_times.h"

#include <cstdio>  // std::snprintf of the reason

namespace suite {

std::string impossible_time(const ProgramInfo& program, double printed_ms, double step_ms, double cpu_ms) {
  char text[256];
  const double longest_ms = printed_ms + step_ms;
  // With 90,000,000 units the bound is 4.5 ms: 3 ms printed on a 1 ms clock fails, on a 2 ms clock
  // it passes.
  if (program.work > 0 && longest_ms * 1e6 / static_cast<double>(program.work) < least_ns_per_unit) {
    std::snprintf(text, sizeof text,
                  "the time %g ms cannot be true: %lld %ss in it would take %.3g ns a %s, under a cycle of "
                  "any processor",
                  printed_ms, static_cast<long long>(program.work), program.work_unit.c_str(),
                  printed_ms * 1e6 / static_cast<double>(program.work), program.work_unit.c_str());
    return text;
  }
  // For 2250 ms of CPU time the bound is 500 ms.
  if (longest_ms < least_share_of_cpu * (cpu_ms - cpu_ms_outside_the_timing)) {
    std::snprintf(text, sizeof text, "the time %g ms cannot be true: the run used %.0f ms of CPU time",
                  printed_ms, cpu_ms);
    return text;
  }
  return {};
}

}  // namespace suite
