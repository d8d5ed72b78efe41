// What the page's charts share: an axis with round ticks over some values,
// a logarithmic axis of ratios, and the figures written into the charts'
// attributes.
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

// A logarithmic axis of ratios (this run's figure over an earlier one's), so
// that twice as slow and twice as fast lie equally far from 1, with ticks at
// round ratios.
struct RatioAxis {
  double low = 0.9, high = 1.1;  // the ratios at the axis's ends
  double from = 2, to = 98;      // the part of the chart the axis spans, in percent

  // Where a ratio lies, as a percentage; a ratio beyond an end (or none
  // that can be drawn) lies at that end.
  double place(double ratio) const;
  std::vector<double> ticks() const;
};

// A ratio axis over 1, the band of the margin (1 -+ margin) and the ratios
// given, padded a little; ratios that are not positive and finite are left
// out, and the axis spans at most 1/20 to 20.
RatioAxis ratio_axis_over(const std::vector<double>& ratios, double margin_percent);

}  // namespace suite
