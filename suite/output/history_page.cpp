/*
 * Turns stored benchmark trends into an HTML page of inline SVG charts. A program's changes are
 * worked out once and feed the legend, the dashed lines in the chart and the list in words, so the
 * three agree. Both axes are computed from all the points before anything is drawn, and each
 * drawing step then places itself through them: across in percent of the width, so that a chart
 * stretches with the page, and down in pixels. A series' index is the shared key: it picks the
 * colour, the mark and the number shown in legend, chart and table.
 */
#include "suite/output/history_page.h"

#include <algorithm>  // std::sort, std::minmax_element, std::clamp
#include <cmath>      // std::log2, std::ceil
#include <cstdio>     // std::snprintf of the hours
#include <ctime>      // gmtime_r, timegm: the calendar of the time axis
#include <iterator>   // std::size
#include <utility>    // std::pair

#include "suite/output/chart_axis.h"
#include "suite/output/html.h"    // the page around the charts
#include "suite/output/layout.h"  // fixed, escaped_markup
#include "suite/results/comparison.h"
#include "suite/results/statistics.h"

namespace suite {

namespace {

// The series' colours (light and dark) beside their marks; the charts' texts
// are filled only, never stroked.
constexpr const char* history_style = R"css(
:root{--c1:#2b5d8c;--c2:#a04f00;--c3:#17692e;--c4:#7b3fa0;--c5:#b00020;--c6:#4d4d4d}
@media (prefers-color-scheme:dark){:root{--c1:#8fbfef;--c2:#f0a35e;--c3:#6fd08c;--c4:#c9a0ff;--c5:#ff8a94;
--c6:#d0d0d0}}
.s1{--s:var(--c1)}.s2{--s:var(--c2)}.s3{--s:var(--c3)}.s4{--s:var(--c4)}.s5{--s:var(--c5)}.s6{--s:var(--c6)}
.word{white-space:nowrap}
svg.chart text{stroke:none}
svg text.series-label{font-weight:600}
.series{stroke:var(--s);stroke-width:2;fill:none}
.mark{fill:var(--s);stroke:var(--bg);stroke-width:.6}
.whisker{stroke:var(--s);stroke-width:1.5}
.grid{stroke:var(--line);stroke-width:1}
.change{stroke:var(--fg);stroke-width:1;stroke-dasharray:4 3}
svg text.slower{fill:var(--slower)}
svg text.faster{fill:var(--faster)}
ul.changes{margin:4px 0 8px;padding-left:1.2em}
)css";

// The marks of the series in turn, about 11 pixels across, centred on 0,0.
constexpr const char* mark_paths[] = {
    "M5,0A5,5 0 1 1 -5,0A5,5 0 1 1 5,0Z",  // circle
    "M-4.5,-4.5H4.5V4.5H-4.5Z",            // square
    "M0,-6L5.5,4H-5.5Z",                   // triangle
    "M0,-6L6,0L0,6L-6,0Z",                 // diamond
    "M0,6L5.5,-4H-5.5Z",                   // triangle down
    "M-2,-6H2V-2H6V2H2V6H-2V2H-6V-2H-2Z",  // cross
};
// The style holds one colour class for each mark, s1 to s6, so a new mark needs a new colour class
// as well. Colour and mark wrap round together: a seventh series looks like the first, and only
// its number tells the two apart.
constexpr std::size_t mark_count = std::size(mark_paths);

// The chart's frame: the plot between these heights (pixels) and widths
// (percent), with the change symbols above it, the series' numbers to its
// right and the time under it.
constexpr int chart_height = 244;
// SVG heights grow downwards, so the top of the plot is the smaller number. The time labels at 218
// still fit into the chart's 244 pixels.
constexpr int plot_top = 30, plot_bottom = 200, time_labels = 218;
constexpr double plot_left = 13, plot_right = 85, series_labels = 88;
constexpr int label_gap = 15;  // the least distance of two series' numbers, pixels

std::string runs_word(std::size_t count) { return std::to_string(count) + (count == 1 ? " run" : " runs"); }

// The name holds nothing but "@" and the characters of an integer, which is why callers may put it
// into markup and attributes without escaping it.
std::string run_name(std::int64_t id) { return "@" + std::to_string(id); }

// Classes count from 1 and series from 0: series 0 is "s1", series 5 is "s6" and series 6 is "s1"
// again.
std::string series_class(std::size_t series) { return "s" + std::to_string(series % mark_count + 1); }

// The text escaped, each of its words kept on one line (a flag such as
// "-fno-math-errno" never breaks at its hyphens).
std::string unbroken_words(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  // A text that ends in a space brings `start` to exactly its size; that last turn finds no word
  // and adds nothing. An empty text gives an empty result.
  while (start <= text.size()) {
    // After the last space `find` gives npos, which the minimum turns into the end of the text, so
    // the last word takes the same path as the others.
    const std::size_t end = std::min(text.find(' ', start), text.size());
    // Two spaces in a row enclose an empty word, which gets no span. Splitting comes before
    // escaping, so an entity such as "&amp;" is never cut.
    if (end > start)
      out += "<span class=\"word\">" + escaped_markup(text.substr(start, end - start)) + "</span>";
    if (end < text.size()) out += " ";
    start = end + 1;
  }
  return out;
}

// The time zone of a stored date ("... +0200"), in seconds east of UTC; 0
// when it has none.
std::int64_t zone_of(const std::string& date) {
  const std::size_t space = date.rfind(' ');
  // A zone is a sign and four digits after the last space, hence six characters from that space
  // on: "2024-05-01 10:15:42 +0200" has its last space at 19 and a size of 25. Without a zone the
  // last space is at 10 and the size 19, which fails. The test for npos comes first, since npos +
  // 6 would wrap round to a small number.
  if (space == std::string::npos || date.size() != space + 6) return 0;
  const char sign = date[space + 1];
  int hhmm = 0;
  for (std::size_t i = space + 2; i < date.size(); ++i) {
    if (date[i] < '0' || date[i] > '9') return 0;
    hhmm = hhmm * 10 + (date[i] - '0');
  }
  if (sign != '+' && sign != '-') return 0;
  // The four digits are hours and minutes, not a count: 0200 gives 2 * 60 + 0 = 120 minutes or
  // 7200 seconds, and -0530 gives 330 minutes or -19800 seconds.
  const std::int64_t seconds = (hhmm / 100 * 60 + hhmm % 100) * 60;
  return sign == '-' ? -seconds : seconds;
}

// Indexed by a month counted from 0, as tm_mon is.
constexpr const char* month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Expects seconds already shifted by the zone of the run. Reading them as UTC then gives that
// zone's wall clock, whatever time zone the program itself runs in.
std::tm calendar_of(std::int64_t local_seconds) {
  const std::time_t t = static_cast<std::time_t>(local_seconds);
  std::tm parts{};
  gmtime_r(&t, &parts);
  return parts;
}

std::string day_label(const std::tm& parts) {
  return std::string(month_names[parts.tm_mon]) + " " + std::to_string(parts.tm_mday);
}

// The time axis: from `low` to `high` (seconds since 1970), with at most
// four ticks at round local times (hours, days, weeks, months or years by
// the span) and their labels.
struct TimeAxis {
  double low = 0, high = 1;
  std::vector<std::pair<std::int64_t, std::string>> ticks;
  double place(double seconds) const {
    // An axis with no length puts its time in the middle rather than dividing by zero. The clamp
    // below keeps a time outside the axis at the edge of the plot.
    const double share = high > low ? (seconds - low) / (high - low) : 0.5;
    return plot_left + std::clamp(share, 0.0, 1.0) * (plot_right - plot_left);
  }
};

constexpr std::size_t most_time_ticks = 4;

// Tries steps from the finest to the coarsest and keeps the first that gives at most four ticks:
// first steps of a fixed length, then calendar months, whose lengths differ. Ticks are chosen in
// local time, so that they fall on round hours and days there, but are stored in UTC seconds like
// the runs.
TimeAxis time_axis(std::int64_t first, std::int64_t last, std::int64_t zone) {
  constexpr std::int64_t hour = 3600, day = 24 * hour;
  constexpr std::int64_t least_span = 6 * hour;
  TimeAxis axis;
  double span = static_cast<double>(last - first);
  double low = static_cast<double>(first), high = static_cast<double>(last);
  // A single run, or runs close together, would give an axis of little or no length. It is widened
  // equally on both sides to six hours: one run gets three hours before it and three after, and so
  // stands in the middle.
  if (span < least_span) {
    low -= (least_span - span) / 2;
    high += (least_span - span) / 2;
    span = least_span;
  }
  // The 4% on each side keeps the first and the last mark off the edges of the plot. With the
  // least span of 6 hours the axis is 6.48 hours long, so the hourly step always gives too many
  // ticks and the two-hour step gives three or four.
  axis.low = low - span * 0.04;
  axis.high = high + span * 0.04;
  const auto in_range = [&](std::int64_t t) { return t >= axis.low && t <= axis.high; };
  // Steps of a fixed length, counted in local time (weeks from a Monday).
  for (const std::int64_t step :
       {hour, 2 * hour, 3 * hour, 6 * hour, 12 * hour, day, 2 * day, 7 * day, 14 * day}) {
    const std::int64_t origin = step >= 7 * day ? 4 * day : 0;  // 1970-01-05 was a Monday
    const std::int64_t local_low = static_cast<std::int64_t>(std::ceil(axis.low)) + zone - origin;
    std::vector<std::pair<std::int64_t, std::string>> ticks;
    // The first tick is the axis' low end rounded up to a whole step from the origin: with a step
    // of 7200, no zone and a low end of 10000, (10000 + 7199) / 7200 is 2, so the first tick is at
    // 14400, or 04:00.
    for (std::int64_t local = (local_low + step - 1) / step * step + origin; in_range(local - zone);
         local += step) {
      const std::tm parts = calendar_of(local);
      // A tick at midnight names the day in place of "00:00", so a chart over several days shows
      // where each begins. Steps of a day or more land only on midnights and so show only days.
      const bool midnight = parts.tm_hour == 0 && parts.tm_min == 0;
      char hhmm[8];
      std::snprintf(hhmm, sizeof hhmm, "%02d:%02d", parts.tm_hour, parts.tm_min);
      ticks.emplace_back(local - zone, midnight ? day_label(parts) : std::string(hhmm));
      // A fifth tick is enough to reject the step. Stopping here also keeps an hourly step over
      // years of runs from building thousands of labels.
      if (ticks.size() > most_time_ticks) break;
    }
    if (ticks.size() <= most_time_ticks) {
      axis.ticks = std::move(ticks);
      return axis;
    }
  }
  // Months, then years, from the first of a month.
  const std::tm start = calendar_of(static_cast<std::int64_t>(axis.low) + zone);
  // Getting here means that five ticks 14 days apart did fit, so the axis spans at least 56 days
  // and holds at least one first of a month.
  for (const int months : {1, 2, 3, 6, 12, 24, 60, 120, 240, 600}) {
    std::vector<std::pair<std::int64_t, std::string>> ticks;
    // Months are counted from year 0 with January as 0; tm_mon counts the same way, so the + 1
    // moves on to the month after the start. March 2024 gives 2024 * 12 + 2 + 1 = 24291, which is
    // April.
    int index = (start.tm_year + 1900) * 12 + start.tm_mon + 1;  // the next first of a month
    // Rounding up to a multiple of the step lines ticks up with the calendar: from April 2024 a
    // step of 3 stays at 24291, April, and a step of 6 goes to 24294, July. Steps of 12 and more
    // therefore always fall on a January, and the year alone is label enough.
    index = (index + months - 1) / months * months;
    for (;; index += months) {
      std::tm parts{};
      parts.tm_year = index / 12 - 1900;
      parts.tm_mon = index % 12;
      parts.tm_mday = 1;
      // timegm reads the parts as UTC; taking off the zone gives the moment when that month began
      // in local time.
      const std::int64_t at = static_cast<std::int64_t>(timegm(&parts)) - zone;
      if (!in_range(at)) break;
      ticks.emplace_back(at, months >= 12
                                 ? std::to_string(index / 12)
                                 : std::string(month_names[index % 12]) + " " + std::to_string(index / 12));
      if (ticks.size() > most_time_ticks) break;
    }
    if (ticks.size() <= most_time_ticks) {
      axis.ticks = std::move(ticks);
      break;
    }
  }
  return axis;
}

// A mark grows with the runs it stands for: one run the smallest, thirty
// and more the largest.
double mark_scale(std::size_t runs) {
  // The maximum with 1 keeps the logarithm finite for a point without runs. One run gives 0.8,
  // four give 0.8 + 0.25 * 2 = 1.3, sixteen give 1.8, and from 28 on the upper limit of 2.0 holds.
  return std::clamp(0.8 + 0.25 * std::log2(static_cast<double>(std::max<std::size_t>(runs, 1))), 0.8, 2.0);
}

std::string mark_svg(std::size_t series, double x, double y, double scale) {
  // The mark's path is drawn round 0,0 and moved by an svg element of its own. Half of it lies at
  // negative coordinates, so without the visible overflow that half would be clipped.
  return "<svg x=\"" + number(x) + "\" y=\"" + number(y) + "\" overflow=\"visible\" class=\"" +
         series_class(series) + "\"><path class=\"mark\" transform=\"scale(" + number(scale) + ")\" d=\"" +
         mark_paths[series % mark_count] + "\"/></svg>";
}

std::string legend_mark(std::size_t series) {
  return "<svg width=\"22\" height=\"20\" aria-hidden=\"true\">" + mark_svg(series, 11, 10, 1.3) + "</svg>";
}

struct Extent {
  double low, high;
};

Extent extent_of(const TrendPoint& point) {
  // A point without runs gets its median as both ends: it still counts for the axis and draws no
  // whisker. The search below must not see an empty list, as it would give iterators that cannot
  // be read.
  if (point.times_ms.empty()) return {point.median_ms, point.median_ms};
  const auto [low, high] = std::minmax_element(point.times_ms.begin(), point.times_ms.end());
  return {*low, *high};
}

// Everything but "slower" gets the downward triangle. That is enough here, because trend_changes
// keeps no verdicts but "slower" and "faster".
std::string verdict_symbol(const std::string& verdict) { return verdict == "slower" ? "&#9650;" : "&#9660;"; }

// The places of a chart: the medians' axis, upwards over the plot's height,
// and the time axis from the first run to the last.
struct ChartAxes {
  Axis y;
  TimeAxis x;
};

// The starting zeros are never used as times for a drawn chart: trend_chart_html returns before
// the chart when there is no point at all, and the first point seen replaces them through `any`.
ChartAxes chart_axes(const ProgramTrend& trend) {
  std::vector<double> values;
  std::int64_t first = 0, last = 0, zone = 0;
  bool any = false;
  for (const TrendSeries& series : trend.series) {
    for (const TrendPoint& point : series.points) {
      const Extent e = extent_of(point);
      values.insert(values.end(), {e.low, e.high, point.median_ms});
      if (!any || point.seconds < first) first = point.seconds;
      // The zone of the latest run serves the whole axis, even when earlier runs were stored with
      // another one. Of runs at the same second, the one met last decides.
      if (!any || point.seconds >= last) {
        last = point.seconds;
        zone = zone_of(point.date);
      }
      any = true;
    }
  }
  Axis y = axis_over(values, 0.1);
  // The axis runs from the bottom to the top of the plot, so that a longer time stands higher
  // although SVG heights grow downwards.
  y.from = plot_bottom;
  y.to = plot_top;
  return {y, time_axis(first, last, zone)};
}

// The grid with the medians' ticks, and the time axis with its ticks.
std::string axes_svg(const ChartAxes& axes) {
  const Axis& y = axes.y;
  std::string out;
  for (const double t : y.ticks()) {
    const std::string at = number(y.place(t));
    out += "<line class=\"grid\" x1=\"" + percent(plot_left) + "\" x2=\"" + percent(plot_right) + "\" y1=\"" +
           at + "\" y2=\"" + at + "\"/>\n<text x=\"" + percent(plot_left - 1.5) + "\" y=\"" +
           number(y.place(t) + 4) + "\" text-anchor=\"end\">" + fixed(t, y.decimals()) + "</text>\n";
  }
  out += "<line class=\"axis\" x1=\"" + percent(plot_left) + "\" x2=\"" + percent(plot_right) + "\" y1=\"" +
         std::to_string(plot_bottom) + "\" y2=\"" + std::to_string(plot_bottom) + "\"/>\n";
  for (const auto& [at, label] : axes.x.ticks) {
    const std::string where = percent(axes.x.place(static_cast<double>(at)));
    out += "<line class=\"axis\" x1=\"" + where + "\" x2=\"" + where + "\" y1=\"" +
           std::to_string(plot_bottom) + "\" y2=\"" + std::to_string(plot_bottom + 5) + "\"/>\n<text x=\"" +
           where + "\" y=\"" + std::to_string(time_labels) + "\" text-anchor=\"middle\">" +
           escaped_markup(label) + "</text>\n";
  }
  return out;
}

// The changes: a dashed line each, and its symbol above the plot in one of
// two rows; a symbol with no room in either is left to the list.
std::string changes_svg(const std::vector<TrendChange>& changes, const TimeAxis& x) {
  std::string out;
  // The far negative start leaves both rows free for the first symbol, wherever it falls.
  double row_end[2] = {-100, -100};
  constexpr double symbol_room = 4;  // percent of the width
  for (const TrendChange& change : changes) {
    const double at = x.place(static_cast<double>(change.seconds));
    const std::string where = percent(at);
    out += "<line class=\"change\" x1=\"" + where + "\" x2=\"" + where + "\" y1=\"" +
           std::to_string(plot_top - 4) + "\" y2=\"" + std::to_string(plot_bottom) + "\"/>\n";
    // The changes must come sorted by time, since a row remembers only its last symbol. Changes at
    // 20, 22, 23 and 24.5 percent go to the first row, the second row, no row (3 and 1 are both
    // under 4) and the first row again (4.5 is enough). The dashed line is drawn in each case.
    for (int row = 0; row < 2; ++row) {
      if (at - row_end[row] < symbol_room) continue;
      row_end[row] = at;
      out += "<text class=\"" + change.verdict + "\" x=\"" + where + "\" y=\"" +
             std::to_string(11 + row * 12) + "\" text-anchor=\"middle\">" + verdict_symbol(change.verdict) +
             "<title>" + change.verdict + " at " + run_name(change.run_id) + "</title></text>\n";
      break;
    }
  }
  return out;
}

// The series numbered `s` (with points): its line, then each point's
// whisker and mark.
std::string series_svg(const std::vector<TrendPoint>& points, std::size_t s, const ChartAxes& axes) {
  const Axis& y = axes.y;
  const TimeAxis& x = axes.x;
  const std::string group = series_class(s);
  std::string out;
  // Single lines are used because the points of a polyline cannot be percentages. A series of one
  // point has no line, only its mark.
  for (std::size_t i = 1; i < points.size(); ++i) {
    out += "<line class=\"series " + group + "\" x1=\"" +
           percent(x.place(static_cast<double>(points[i - 1].seconds))) + "\" x2=\"" +
           percent(x.place(static_cast<double>(points[i].seconds))) + "\" y1=\"" +
           number(y.place(points[i - 1].median_ms)) + "\" y2=\"" + number(y.place(points[i].median_ms)) +
           "\"/>\n";
  }
  for (const TrendPoint& point : points) {
    const std::string where = percent(x.place(static_cast<double>(point.seconds)));
    const Extent e = extent_of(point);
    out += "<g class=\"point " + group + "\" data-runs=\"" + std::to_string(point.times_ms.size()) +
           "\"><title>" +
           escaped_markup(run_name(point.run_id) + ", " + point.date + ": median " +
                          fixed(point.median_ms, 1) + " ms of " + runs_word(point.times_ms.size()) + ", " +
                          fixed(e.low, 1) + " to " + fixed(e.high, 1) + " ms") +
           "</title>";
    if (e.high > e.low) {
      out += "<line class=\"whisker\" x1=\"" + where + "\" x2=\"" + where + "\" y1=\"" +
             number(y.place(e.low)) + "\" y2=\"" + number(y.place(e.high)) + "\"/>";
    }
    // The outer svg carries the place across in percent and the inner one, from mark_svg, the
    // height in pixels. Marks come after the lines, so they lie on top of them.
    out += "<svg x=\"" + where + "\" overflow=\"visible\">" +
           mark_svg(s, 0, y.place(point.median_ms), mark_scale(point.times_ms.size())) + "</svg></g>\n";
  }
  return out;
}

// The series' numbers beside the plot, at their last median's height
// (`ends`: that height and the series' number), kept apart from each other
// and inside the plot's height.
std::string series_labels_svg(std::vector<std::pair<double, std::size_t>> ends) {
  std::sort(ends.begin(), ends.end());
  // Two passes over the heights, from the top down and back. For 190, 195 and 198 the first pushes
  // each label at least 15 below the one before, giving 190, 205 and 220; the second starts from
  // the plot's bottom at 200 and lifts the others to 185 and 170.
  for (std::size_t i = 1; i < ends.size(); ++i)
    ends[i].first = std::max(ends[i].first, ends[i - 1].first + label_gap);
  for (std::size_t i = ends.size(); i-- > 0;) {
    const double most = i + 1 < ends.size() ? ends[i + 1].first - label_gap : plot_bottom;
    ends[i].first = std::min(ends[i].first, most);
  }
  std::string out;
  for (const auto& [height, s] : ends) {
    out += "<text class=\"series-label\" x=\"" + percent(series_labels) + "\" y=\"" + number(height + 4) +
           "\">" + std::to_string(s + 1) + "</text>\n";
  }
  return out;
}

std::string chart_svg(const ProgramTrend& trend, const std::vector<TrendChange>& changes) {
  const ChartAxes axes = chart_axes(trend);
  std::string out = "<svg class=\"chart\" height=\"" + std::to_string(chart_height) + "\" aria-label=\"" +
                    escaped_markup("the medians of " + trend.program + " over time, in milliseconds") +
                    "\">\n" + axes_svg(axes) + changes_svg(changes, axes.x);
  std::vector<std::pair<double, std::size_t>> ends;  // the last point's height, by series
  for (std::size_t s = 0; s < trend.series.size(); ++s) {
    const std::vector<TrendPoint>& points = trend.series[s].points;
    // A series without points is skipped, but `s` goes on counting, so the numbers beside the plot
    // still match the legend. Points are oldest first, so the last one is where the line ends and
    // its number belongs.
    if (points.empty()) continue;
    out += series_svg(points, s, axes);
    ends.emplace_back(axes.y.place(points.back().median_ms), s);
  }
  return out + series_labels_svg(std::move(ends)) + "</svg>\n";
}

std::string date_part(const std::string& date) { return date.substr(0, 10); }

}  // namespace

std::vector<TrendChange> trend_changes(const ProgramTrend& trend) {
  // Points are referred to by address, which holds because the trend is not changed while this
  // function runs. The series index goes with each, since the build is stored on the series.
  struct At {
    std::size_t series;
    const TrendPoint* point;
  };
  // Every machine's runs in the order they ran.
  std::vector<std::pair<std::string, std::vector<At>>> machines;
  // Runs are gathered by machine across series, because a new build opens another series and the
  // change lies between the two. Machines keep the order in which they first appear.
  for (std::size_t s = 0; s < trend.series.size(); ++s) {
    const std::string& machine = trend.series[s].machine;
    auto found =
        std::find_if(machines.begin(), machines.end(), [&](const auto& m) { return m.first == machine; });
    if (found == machines.end()) found = machines.insert(machines.end(), {machine, {}});
    for (const TrendPoint& point : trend.series[s].points) found->second.push_back({s, &point});
  }
  std::vector<TrendChange> changes;
  for (auto& [machine, runs] : machines) {
    std::sort(runs.begin(), runs.end(), [](const At& a, const At& b) {
      return a.point->seconds != b.point->seconds ? a.point->seconds < b.point->seconds
                                                  : a.point->run_id < b.point->run_id;
    });
    // Each run is judged only against the one just before it on the same machine. A slow drift
    // over several builds shows up only where one single step is large enough.
    for (std::size_t i = 1; i < runs.size(); ++i) {
      const At& before = runs[i - 1];
      const At& now = runs[i];
      // Either sign of a new build is enough: other compiler settings, known from the series, or
      // another commit, known from the point. Differences between runs of an unchanged build are
      // passed over.
      const bool new_build = trend.series[now.series].build != trend.series[before.series].build ||
                             now.point->commit != before.point->commit;
      if (!new_build) continue;
      // The newer run comes first, so the ratio is new over old, and above 1 means slower.
      const std::vector<double>& a = now.point->times_ms;
      const std::vector<double>& b = before.point->times_ms;
      const RatioInterval interval = ratio_interval(a, b);
      // Two sessions apart: a change must clear the margin (see verdict_of).
      const std::string verdict = verdict_of(a.size(), b.size(), mann_whitney_p(a, b), interval,
                                             default_margin_percent, DriftRule::beyond_margin);
      if (verdict != "faster" && verdict != "slower") continue;
      changes.push_back({now.series, now.point->run_id, before.point->run_id, now.point->seconds, verdict,
                         interval.estimate, interval.low, interval.high});
    }
  }
  // The changes were found machine by machine; sorting them by time puts them in the order that
  // changes_svg needs for its rows and that the list reads in.
  std::sort(changes.begin(), changes.end(),
            [](const TrendChange& a, const TrendChange& b) { return a.seconds < b.seconds; });
  return changes;
}

std::string trend_chart_html(const ProgramTrend& trend) {
  std::vector<const TrendPoint*> all;
  for (const TrendSeries& series : trend.series) {
    for (const TrendPoint& point : series.points) all.push_back(&point);
  }
  std::sort(all.begin(), all.end(), [](const TrendPoint* a, const TrendPoint* b) {
    return a->seconds != b->seconds ? a->seconds < b->seconds : a->run_id < b->run_id;
  });
  std::string out = "<figure class=\"plot trend\" data-program=\"" + escaped_markup(trend.program) +
                    "\">\n<figcaption><span class=\"name\">" + escaped_markup(trend.program) +
                    "</span>: the median of " + runs_word(all.size()) + " stored, in ms";
  // Without runs the figure is closed here: there is no first or last date to read and nothing to
  // set up the axes from.
  if (all.empty()) return out + "</figcaption>\n</figure>\n";
  const std::string from = date_part(all.front()->date), to = date_part(all.back()->date);
  out += ", " + escaped_markup(from) + (from == to ? "" : " to " + escaped_markup(to)) + "</figcaption>\n";

  // What every series' build shares is said once; each key says what differs.
  std::vector<std::string> builds;
  // One build is passed for each series, in order, so that `words.rest` can be read by the series'
  // index below.
  for (const TrendSeries& series : trend.series) builds.push_back(series.build);
  const SharedWords words = shared_words(builds);
  out += "<ul class=\"legend\">\n";
  if (!words.shared.empty()) out += "<li>every build: " + unbroken_words(words.shared) + "</li>\n";
  for (std::size_t s = 0; s < trend.series.size(); ++s) {
    // When a build has nothing beyond the shared words, the key is the machine's name alone,
    // without a comma after it.
    const std::string& rest = words.rest[s];
    out += "<li class=\"series-key\">" + legend_mark(s) + "<strong>" + std::to_string(s + 1) + "</strong> " +
           unbroken_words(trend.series[s].machine + (rest.empty() ? "" : ", " + rest)) + "</li>\n";
  }
  out += "<li>size: the runs; whisker: the fastest to the slowest run</li>\n";
  const std::vector<TrendChange> changes = trend_changes(trend);
  if (!changes.empty()) out += "<li>&#9650; slower, &#9660; faster after a new build (dashed line)</li>\n";
  out += "</ul>\n" + chart_svg(trend, changes);

  if (!changes.empty()) {
    out += "<ul class=\"changes\">\n";
    for (const TrendChange& c : changes) {
      out += "<li class=\"verdict-" + c.verdict + "\" data-run=\"" + run_name(c.run_id) + "\">" +
             verdict_symbol(c.verdict) + " " + c.verdict + " at " + run_name(c.run_id) + " (series " +
             std::to_string(c.series + 1) + "): " + fixed(c.ratio, 3) + "&#215; the median of " +
             run_name(c.before_id) + ", 95% interval " + fixed(c.low, 3) + "&#8211;" + fixed(c.high, 3) +
             "</li>\n";
    }
    out += "</ul>\n";
  }

  out +=
      "<details><summary>The medians, in ms</summary>\n<div class=\"table-wrap\"><table>\n<thead><tr>"
      "<th scope=\"col\">date</th><th scope=\"col\">run</th><th scope=\"col\" class=\"num\">series</th>"
      "<th scope=\"col\" class=\"num\">runs</th><th scope=\"col\" class=\"num\">median</th>"
      "<th scope=\"col\" class=\"num\">min</th><th scope=\"col\" class=\"num\">max</th></tr></thead>\n"
      "<tbody>\n";
  for (std::size_t s = 0; s < trend.series.size(); ++s) {
    for (const TrendPoint& point : trend.series[s].points) {
      const Extent e = extent_of(point);
      out += "<tr><td>" + escaped_markup(point.date) + "</td><td>" + run_name(point.run_id) +
             "</td><td class=\"num\">" + std::to_string(s + 1) + "</td><td class=\"num\">" +
             std::to_string(point.times_ms.size()) + "</td><td class=\"num\">" + fixed(point.median_ms, 1) +
             "</td><td class=\"num\">" + fixed(e.low, 1) + "</td><td class=\"num\">" + fixed(e.high, 1) +
             "</td></tr>\n";
    }
  }
  return out + "</tbody>\n</table></div>\n</details>\n</figure>\n";
}

std::string history_page(const std::vector<ProgramTrend>& trends) {
  std::string body =
      "<header>\n<h1>Benchmark history</h1>\n<p>Each program's median time in the stored runs over time, one "
      "series for each machine and build.</p>\n</header>\n<section id=\"trends\">\n";
  for (const ProgramTrend& trend : trends) body += trend_chart_html(trend);
  // The shared page puts this style after its own, so a rule here wins over an equally specific
  // one there.
  return html_document("Benchmark history", body + "</section>\n", history_style);
}

}  // namespace suite
