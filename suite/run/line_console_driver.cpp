/*
 * Runs the program through run_piped and returns the outcome unjudged, with no trouble or report
 * lines set.
 */
#include "suite/run/line_console_driver.h"

namespace suite {

Observation run_line_console(const std::string& path, std::chrono::milliseconds limit,
                             std::optional<int> cpu) {
  Observation observation;
  observation.process = run_piped(path, limit, cpu);
  return observation;
}

}  // namespace suite
