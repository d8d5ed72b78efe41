// The page of history --html: each program's medians over the stored runs
// as a trend chart, with its figures as a table. Like the results page it
// loads nothing and has no script, and every text from outside is escaped.
#pragma once

#include <string>  // the page
#include <vector>  // programs and points

namespace suite {

// One stored run's median of a program.
struct TrendPoint {
  std::string date;
  double median_ms = 0;
  std::string id;  // the stored run's identifier
};

// A program's medians over stored runs, in the order given (oldest first),
// as a chart with the points' figures beside it as a table.
std::string trend_chart_html(const std::string& program, const std::vector<TrendPoint>& points);

// The page of trend charts, one per program in the order given, from a
// results store's medians (history --html).
struct ProgramTrend {
  std::string program;
  std::vector<TrendPoint> points;
};
std::string history_page(const std::vector<ProgramTrend>& trends);

}  // namespace suite
