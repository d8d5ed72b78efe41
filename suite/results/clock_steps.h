// The steps in which each program's clock advances, which decide how finely
// its printed time can be compared.
#pragma once

#include <string>  // the steps in words

#include "suite/catalog/catalog.h"

namespace suite {

// The steps a program's clock advances in, and how the runner describes them.
struct ClockResolution {
  double step_ms = 0;  // the smallest change of a reported time
  std::string text;    // "1 ms", "1/100 s; single: 1/256 s", ...
};

// The resolution of a clock for a run made at `seconds_since_midnight`: the
// single-precision programs keep seconds since midnight in a single, whose
// steps are 1/256 s from 09:06:08 and 1/128 s from 18:12:16.
ClockResolution clock_resolution(ClockKind clock, double seconds_since_midnight);

// The spacing of single-precision values at x (x > 0): 2^(exponent - 23).
double single_spacing(double x);

}  // namespace suite
