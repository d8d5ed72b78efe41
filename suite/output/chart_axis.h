// What the page's charts share: an axis with round ticks over some values,
// and the figures written into the charts' attributes.
#pragma once

#include <string>  // attribute values
#include <vector>  // values and ticks

namespace suite {

// A figure as a number for an attribute.
std::string number(double value);

// A figure as a percentage for an attribute.
std::string percent(double value);

// An axis with round ticks over some values, and where a value lies on it as
// a percentage of the chart's width (or of any length).
struct Axis {
  double low = 0, high = 1, tick = 1;
  double from = 4, to = 96;  // the part of the chart the axis spans, in percent

  double place(double value) const;
  int decimals() const;
  std::vector<double> ticks() const;
};

// An axis over the values, padded a little; values that spread over less
// than `least_share` of the largest are shown over that share around their
// middle, so that one value or a few equal ones get round ticks.
Axis axis_over(const std::vector<double>& values, double least_share = 0);

}  // namespace suite
