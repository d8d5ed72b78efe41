// The page of history --html: one chart per program of its medians over the
// stored runs, on a time axis, with one series per machine and build (told
// apart by a numbered marker of its own shape), each point's runs as its
// size and a whisker from the fastest to the slowest, and the changes that a
// new build made on a machine marked where they happened; the figures also
// as a table. Like the results page it loads nothing and has no script, and
// every text from outside is escaped.
#pragma once

#include <cstdint>  // run ids, seconds
#include <string>   // the page
#include <vector>   // programs, series and points

namespace suite {

// One stored run's result of a program.
struct TrendPoint {
  std::int64_t run_id = 0;       // the stored run, shown as @ID
  std::string date;              // as stored: "2024-05-01 10:15:42 +0200"
  std::int64_t seconds = 0;      // when it ran, seconds since 1970
  std::string commit;            // the suite's commit that it ran
  std::vector<double> times_ms;  // its runs
  double median_ms = 0;
};

// A program's results on one machine with one build, oldest first.
struct TrendSeries {
  std::string machine;
  std::string build;  // compiler, build type and flags
  std::vector<TrendPoint> points;
};

struct ProgramTrend {
  std::string program;
  std::vector<TrendSeries> series;
};

// Where a new build (another build, or another commit) on one machine made
// the program "faster" or "slower" by the U test, with the ratio of the
// medians and its 95% interval: the run after the change against the run
// before it on that machine.
struct TrendChange {
  std::size_t series = 0;  // the series of the run after the change
  std::int64_t run_id = 0, before_id = 0;
  std::int64_t seconds = 0;
  std::string verdict;
  double ratio = 1, low = 1, high = 1;
};
std::vector<TrendChange> trend_changes(const ProgramTrend& trend);

// One program's chart with its legend, its changes in words and its figures.
std::string trend_chart_html(const ProgramTrend& trend);

// The page of charts, one per program in the order given.
std::string history_page(const std::vector<ProgramTrend>& trends);

}  // namespace suite
