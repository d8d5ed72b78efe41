// The summary of repeated runs of one program.
#pragma once

#include <vector>  // the times of the runs

namespace suite {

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

}  // namespace suite
