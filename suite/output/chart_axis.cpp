#include "suite/output/chart_axis.h"

#include <algorithm>  // std::min_element, std::max_element, std::clamp
#include <cmath>      // std::floor, std::ceil, std::log10, std::pow, std::fabs, std::isfinite

#include "suite/output/layout.h"  // fixed

namespace suite {

std::string number(double value) { return fixed(value, 2); }

std::string percent(double value) { return fixed(value, 2) + "%"; }

double Axis::place(double value) const {
  const double share = high > low ? (value - low) / (high - low) : 0.5;
  return from + std::clamp(share, 0.0, 1.0) * (to - from);
}

int Axis::decimals() const { return std::max(0, static_cast<int>(-std::floor(std::log10(tick) + 1e-9))); }

std::vector<double> Axis::ticks() const {
  std::vector<double> out;
  // Whole multiples of the tick, each computed afresh so that no error adds
  // up; + 0.0 makes a -0 (from ceil of a tiny negative) a 0.
  const double first = std::ceil(low / tick - 1e-9) + 0.0;
  for (double k = first; k * tick <= high + tick * 1e-9; k += 1) out.push_back(k * tick + 0.0);
  return out;
}

Axis axis_over(const std::vector<double>& values, double least_share) {
  Axis axis;
  if (values.empty()) return axis;
  double low = *std::min_element(values.begin(), values.end());
  double high = *std::max_element(values.begin(), values.end());
  if (!std::isfinite(low) || !std::isfinite(high)) return axis;
  if (const double least = least_share * std::fabs(high); high - low < least) {
    const double middle = (low + high) / 2;
    low = middle - least / 2;
    high = middle + least / 2;
  }
  const double pad = std::max((high - low) * 0.08, std::max(std::fabs(high) * 0.002, 0.05));
  low = std::max(0.0, low - pad);
  high += pad;
  const double rough = (high - low) / 5;
  const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
  const double scaled = rough / magnitude;
  axis.tick = (scaled < 1.5 ? 1 : scaled < 3 ? 2 : scaled < 7 ? 5 : 10) * magnitude;
  axis.low = std::floor(low / axis.tick) * axis.tick;
  axis.high = std::ceil(high / axis.tick) * axis.tick;
  return axis;
}

}  // namespace suite
