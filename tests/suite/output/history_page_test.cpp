// The page of history --html on hand-made trends: points placed by when
// they ran, round ticks, one chart per program with a numbered series of its
// own mark per machine and build, each point's runs, the changes of a new
// build, and no text from outside as markup.
#include <gmock/gmock.h>  // HasSubstr
#include <gtest/gtest.h>

#include <algorithm>  // std::sort
#include <ctime>      // the stored dates
#include <regex>      // the places and labels in the charts
#include <string>     // pages
#include <vector>     // trends

#include "suite/output/history_page.h"

namespace {

using testing::HasSubstr;
using testing::Not;

constexpr std::int64_t may_1 = 1714551342;  // 2024-05-01 10:15:42 +0200
constexpr std::int64_t hour = 3600, day = 24 * hour;

suite::TrendPoint point(std::int64_t id, std::int64_t seconds, std::vector<double> times,
                        const std::string& commit = "c1") {
  // The stored date as the suite writes it, at +0200.
  const std::time_t local = static_cast<std::time_t>(seconds + 2 * hour);
  std::tm parts{};
  gmtime_r(&local, &parts);
  char date[40];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S +0200", &parts);
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
  return {id, date, seconds, commit, std::move(times), median};
}

// Every match of the first group of `pattern` in `text`.
std::vector<std::string> all_of(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  const std::regex expression(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), expression); it != std::sregex_iterator();
       ++it)
    found.push_back((*it)[1]);
  return found;
}

// The places across the chart (percent) of its points, in the page's order.
std::vector<double> point_places(const std::string& chart) {
  std::vector<double> places;
  for (const std::string& x : all_of(chart, "<g class=\"point [^>]*>.*?<svg x=\"([0-9.]+)%\""))
    places.push_back(std::stod(x));
  return places;
}

// The labels of the axes: every text of the chart that is a tick's.
std::vector<std::string> tick_labels(const std::string& chart, const std::string& anchor) {
  return all_of(chart, "<text x=\"[0-9.]+%\" y=\"[0-9.]+\" text-anchor=\"" + anchor + "\">([^<]*)</text>");
}

TEST(HistoryChart, PointsArePlacedByWhenTheyRanOnATimeAxisOfRoundLocalTimes) {
  const suite::ProgramTrend trend{
      "loop_console_plain",
      {{"lab1",
        "GNU 12 Release",
        {point(1, may_1, {800}), point(2, may_1 + day, {810}), point(3, may_1 + 9 * day, {790})}}}};
  const std::string chart = suite::trend_chart_html(trend);
  const std::vector<double> x = point_places(chart);
  ASSERT_EQ(x.size(), 3U) << chart;
  EXPECT_NEAR((x[1] - x[0]) / (x[2] - x[0]), 1.0 / 9, 0.01);
  EXPECT_EQ(all_of(chart, "(<line class=\"series s1\")").size(), 2U);  // the points joined in order

  struct Case {
    std::vector<std::int64_t> times;
    std::string label;  // the form of every label of the time axis
  };
  const Case cases[] = {
      {{may_1}, "[0-2][0-9]:00|May [0-9]+"},                    // one run: hours around it
      {{may_1, may_1 + 3 * hour}, "[0-2][0-9]:00|May [0-9]+"},  // a few hours
      {{may_1, may_1 + 9 * day}, "May [0-9]+"},                 // days
      {{may_1, may_1 + 200 * day}, "[A-Z][a-z]{2} 202[45]"},    // months
      {{may_1, may_1 + 3000 * day}, "20[23][0-9]"},             // years
  };
  for (const Case& c : cases) {
    suite::ProgramTrend one{"p", {{"m", "b", {}}}};
    for (std::size_t i = 0; i < c.times.size(); ++i)
      one.series[0].points.push_back(point(static_cast<std::int64_t>(i + 1), c.times[i], {100}));
    const std::vector<std::string> labels = tick_labels(suite::trend_chart_html(one), "middle");
    EXPECT_GE(labels.size(), 2U) << c.label;
    EXPECT_LE(labels.size(), 4U) << c.label;
    for (const std::string& label : labels)
      EXPECT_TRUE(std::regex_match(label, std::regex(c.label))) << label;
  }
}

TEST(HistoryChart, TheMedianAxisHasRoundTicksEvenForOneRun) {
  struct Case {
    std::vector<double> medians;
    std::string tick;  // the form of every tick's label
  };
  const Case cases[] = {
      {{63.0}, "[0-9]+"},
      {{812.4, 815.0, 790.25}, "[0-9]+0"},
      {{0.8}, "0\\.[0-9][05]"},
  };
  for (const Case& c : cases) {
    suite::ProgramTrend trend{"p", {{"m", "b", {}}}};
    for (std::size_t i = 0; i < c.medians.size(); ++i)
      trend.series[0].points.push_back(
          point(static_cast<std::int64_t>(i + 1), may_1 + i * day, {c.medians[i]}));
    const std::vector<std::string> ticks = tick_labels(suite::trend_chart_html(trend), "end");
    EXPECT_GE(ticks.size(), 3U) << c.tick;
    EXPECT_LE(ticks.size(), 9U) << c.tick;
    for (const std::string& tick : ticks) EXPECT_TRUE(std::regex_match(tick, std::regex(c.tick))) << tick;
  }
}

TEST(HistoryChart, EachMachineAndBuildIsASeriesOfItsOwnMarkAndNumberAndEachPointShowsItsRuns) {
  const suite::ProgramTrend trend{
      "fib_console_stream",
      {{"lab1, CPU One (4 cores)",
        "GNU 12.2.0 Release -O2 -fno-math-errno",
        {point(1, may_1, {500}), point(3, may_1 + day, {480, 500, 510, 520, 530, 490, 505, 515, 495, 525})}},
       {"lab2, CPU Two (8 cores)", "GNU 12.2.0 Release -O2", {point(2, may_1 + hour, {700, 720, 710})}}}};
  const std::string chart = suite::trend_chart_html(trend);
  // Two keys, each with its mark's shape and number; a flag is never broken.
  EXPECT_EQ(all_of(chart, "<li class=\"series-key\">.*?<path class=\"mark\" [^>]* d=\"([^\"]+)\"").size(),
            2U);
  const std::vector<std::string> shapes = all_of(chart, "<li class=\"series-key\">.*?d=\"([^\"]+)\"");
  ASSERT_EQ(shapes.size(), 2U);
  EXPECT_NE(shapes[0], shapes[1]);
  EXPECT_THAT(chart, HasSubstr("<strong>1</strong> <span class=\"word\">lab1,</span>"));
  EXPECT_THAT(chart, HasSubstr("<span class=\"word\">-fno-math-errno</span>"));
  // What both builds share is said once, so the second key is its machine alone.
  EXPECT_THAT(
      chart,
      HasSubstr("<li>every build: <span class=\"word\">GNU</span> <span class=\"word\">12.2.0</span>"));
  EXPECT_THAT(chart, HasSubstr("<span class=\"word\">(8</span> <span class=\"word\">cores)</span></li>"));
  std::vector<std::string> numbers = all_of(chart, "<text class=\"series-label\"[^>]*>([0-9]+)</text>");
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2"}));
  // The marks of the points are those of their series.
  for (const std::string& shape : shapes) {
    EXPECT_GE(all_of(chart, "d=\"(" + std::regex_replace(shape, std::regex("[.]"), "\\.") + ")\"").size(), 2U)
        << shape;
  }
  // One run: the smallest mark and no whisker; ten runs: a larger mark and a whisker.
  const std::vector<std::string> scales = all_of(chart, "data-runs=\"[0-9]+\">.*?scale\\(([0-9.]+)\\)");
  const std::vector<std::string> runs = all_of(chart, "data-runs=\"([0-9]+)\"");
  ASSERT_EQ(runs, (std::vector<std::string>{"1", "10", "3"}));
  ASSERT_EQ(scales.size(), 3U);
  EXPECT_LT(std::stod(scales[0]), std::stod(scales[2]));
  EXPECT_LT(std::stod(scales[2]), std::stod(scales[1]));
  EXPECT_EQ(all_of(chart, "(<line class=\"whisker\")").size(), 2U);
  EXPECT_THAT(chart,
              HasSubstr("@3, 2024-05-02 10:15:42 +0200: median 510.0 ms of 10 runs, 480.0 to 530.0 ms"));
  // Every figure also in the table.
  EXPECT_THAT(chart,
              HasSubstr("<tr><td>2024-05-01 11:15:42 +0200</td><td>@2</td><td class=\"num\">2</td>"
                        "<td class=\"num\">3</td><td class=\"num\">710.0</td><td class=\"num\">700.0</td>"
                        "<td class=\"num\">720.0</td></tr>"));
}

TEST(HistoryChart, ANewBuildThatChangedTheMedianIsMarkedWithItsVerdict) {
  const std::vector<double> fast{100, 101, 102, 103, 104, 105}, slow{120, 121, 122, 123, 124, 125};
  struct Case {
    std::string name;
    std::vector<suite::TrendSeries> series;
    std::vector<std::string> changes;  // the runs marked, with their verdicts
  };
  const Case cases[] = {
      {"another build, slower",
       {{"m", "-O2", {point(1, may_1, fast)}}, {"m", "-O3", {point(2, may_1 + day, slow)}}},
       {"slower @2"}},
      {"another commit, faster",
       {{"m", "-O2", {point(1, may_1, slow, "a"), point(2, may_1 + day, fast, "b")}}},
       {"faster @2"}},
      {"the same build: no change", {{"m", "-O2", {point(1, may_1, fast), point(2, may_1 + day, slow)}}}, {}},
      {"another machine: no change",
       {{"m", "-O2", {point(1, may_1, fast)}}, {"n", "-O3", {point(2, may_1 + day, slow)}}},
       {}},
      {"too few runs to tell",
       {{"m", "-O2", {point(1, may_1, {100})}}, {"m", "-O3", {point(2, may_1 + day, {200})}}},
       {}},
      {"back and forth",
       {{"m", "-O2", {point(1, may_1, fast), point(3, may_1 + 2 * day, fast)}},
        {"m", "-O3", {point(2, may_1 + day, slow)}}},
       {"slower @2", "faster @3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const suite::ProgramTrend trend{"p", c.series};
    std::vector<std::string> marked;
    for (const suite::TrendChange& change : suite::trend_changes(trend))
      marked.push_back(change.verdict + " @" + std::to_string(change.run_id));
    EXPECT_EQ(marked, c.changes);
    const std::string chart = suite::trend_chart_html(trend);
    EXPECT_EQ(all_of(chart, "(<line class=\"change\")").size(), c.changes.size());
    EXPECT_EQ(all_of(chart, "(<li class=\"verdict-)").size(), c.changes.size());
  }
  const std::string chart = suite::trend_chart_html({"p", cases[0].series});
  EXPECT_THAT(chart,
              HasSubstr("&#9650; slower at @2 (series 2): 1.195&#215; the median of @1, 95% interval "));
  EXPECT_THAT(chart, HasSubstr("<text class=\"slower\""));
}

TEST(HistoryPage, OneChartPerProgramAndNoTextFromOutsideAsMarkup) {
  const std::vector<suite::ProgramTrend> trends{
      {"loop_console_plain", {{"lab1", "b", {point(1, may_1, {800})}}}},
      {"<b>", {{"<i>lab</i>", "-O2 <script>", {point(1, may_1, {800})}}}},
      {"fib_console_print", {}},
  };
  const std::string page = suite::history_page(trends);
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n"));
  EXPECT_EQ(all_of(page, "(<figure class=\"plot trend\")").size(), 3U);
  EXPECT_THAT(page, HasSubstr("data-program=\"&lt;b&gt;\""));
  EXPECT_THAT(page, HasSubstr("&lt;i&gt;lab&lt;/i&gt;"));
  EXPECT_THAT(page, HasSubstr("the median of 0 runs stored"));
  EXPECT_THAT(page, Not(HasSubstr("<b>")));
  EXPECT_THAT(page, Not(HasSubstr("<i>")));
  EXPECT_THAT(page, Not(HasSubstr("<script")));
}

}  // namespace
