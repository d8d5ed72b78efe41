/*
 * Both functions take their values by copy, so sorting and overwriting them leaves the caller's
 * list in run order.
 */
#include "suite/statistics.h"

#include <algorithm>  // std::sort, std::minmax_element
#include <cmath>      // std::fabs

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
  // Overwrites the values with their distances from the median: 10, 12 and 20 have median 12,
  // distances 2, 0 and 8, and so a deviation of 2.
  for (double& value : values) value = std::fabs(value - summary.median);
  summary.median_absolute_deviation = median_of(values);
  return summary;
}

}  // namespace suite
