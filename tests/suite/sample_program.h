// A program's results as the tests of the results file and of the
// comparison build them: a loop program that passed, with runs of these
// times in milliseconds.
#pragma once

#include <string>  // the program's name
#include <vector>  // the times

#include "suite/results/records.h"     // ProgramResult
#include "suite/results/statistics.h"  // summarize

namespace suite_test {

inline suite::ProgramResult program(const std::string& name, std::vector<double> times) {
  suite::ProgramResult p;
  p.program.name = name;
  p.program.workload = "loop";
  p.program.build = "int32/int32, empty, bottom";
  p.program.work = 15'000'001;
  p.program.work_unit = "pass";
  p.ok = true;
  for (const double t : times)
    p.runs.push_back({std::to_string(static_cast<int>(t)) + " msec", t, std::nullopt});
  p.summary = suite::summarize(times);
  p.resolution = "1 ms";
  p.step_ms = 1;
  return p;
}

}  // namespace suite_test
