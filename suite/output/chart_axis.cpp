#include "suite/output/chart_axis.h"

#include <algorithm>  // std::min_element, std::max_element, std::clamp
#include <cmath>      // std::floor, std::ceil, std::log10, std::pow, std::fabs, std::isfinite, std::log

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

double RatioAxis::place(double ratio) const {
  if (!(ratio > 0) || !std::isfinite(ratio)) ratio = ratio > 0 ? high : low;
  const double share = (std::log(ratio) - std::log(low)) / (std::log(high) - std::log(low));
  return from + std::clamp(share, 0.0, 1.0) * (to - from);
}

std::vector<double> RatioAxis::ticks() const {
  // Round ratios for each width of the axis, fewer as it widens, so that
  // their labels never crowd one another.
  static const std::vector<double> narrow{0.9, 0.95, 0.98, 1, 1.02, 1.05, 1.1};
  static const std::vector<double> middle{0.5, 0.67, 0.8, 1, 1.25, 1.5, 2};
  static const std::vector<double> wide{0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20};
  const double widest = std::max(high, 1 / low);
  const auto& round = widest <= 1.12 ? narrow : widest <= 2.05 ? middle : wide;
  std::vector<double> out;
  for (const double r : round) {
    if (r >= low * (1 - 1e-9) && r <= high * (1 + 1e-9)) out.push_back(r);
  }
  return out;
}

RatioAxis ratio_axis_over(const std::vector<double>& ratios, double margin_percent) {
  const double margin = std::clamp(margin_percent, 0.0, 90.0) / 100;
  double low = std::min(1.0, 1 - margin), high = std::max(1.0, 1 + margin);
  for (const double r : ratios) {
    if (!(r > 0) || !std::isfinite(r)) continue;
    low = std::min(low, r);
    high = std::max(high, r);
  }
  // The ends a twentieth of the span further out, on the log scale.
  const double pad = std::max((std::log(high) - std::log(low)) * 0.05, 0.002);
  RatioAxis axis;
  axis.low = std::max(1.0 / 20, std::exp(std::log(low) - pad));
  axis.high = std::min(20.0, std::exp(std::log(high) + pad));
  return axis;
}

}  // namespace suite
