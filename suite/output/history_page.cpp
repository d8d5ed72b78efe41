#include "suite/output/history_page.h"

#include "suite/output/chart_axis.h"
#include "suite/output/html.h"    // the page around the charts
#include "suite/output/layout.h"  // fixed, escaped_markup

namespace suite {

namespace {

std::string runs_word(std::size_t count) { return std::to_string(count) + (count == 1 ? " run" : " runs"); }

}  // namespace

std::string trend_chart_html(const std::string& program, const std::vector<TrendPoint>& points) {
  std::string out = "<figure class=\"plot trend\" data-program=\"" + escaped_markup(program) +
                    "\">\n<figcaption><span class=\"name\">" + escaped_markup(program) +
                    "</span>: the median of " + runs_word(points.size()) +
                    " stored, oldest first, ms</figcaption>\n";
  std::vector<double> medians;
  for (const TrendPoint& point : points) medians.push_back(point.median_ms);
  Axis y = axis_over(medians);
  y.from = 150;  // the axis runs up the chart, in pixels
  y.to = 12;
  const double left = 12, right = 96;
  const auto x_of = [&](std::size_t i) {
    return points.size() < 2
               ? (left + right) / 2
               : left + static_cast<double>(i) / static_cast<double>(points.size() - 1) * (right - left);
  };
  out += "<svg class=\"chart\" height=\"180\" aria-label=\"" + escaped_markup("the medians of " + program) +
         "\">\n";
  for (const double t : y.ticks()) {
    const std::string at = number(y.place(t));
    out += "<line class=\"step\" x1=\"" + percent(left) + "\" x2=\"" + percent(right) + "\" y1=\"" + at +
           "\" y2=\"" + at + "\"/>\n<text x=\"" + percent(left - 1) + "\" y=\"" + number(y.place(t) + 4) +
           "\" text-anchor=\"end\">" + fixed(t, y.decimals()) + "</text>\n";
  }
  for (std::size_t i = 1; i < points.size(); ++i) {
    out += "<line class=\"trend\" x1=\"" + percent(x_of(i - 1)) + "\" x2=\"" + percent(x_of(i)) + "\" y1=\"" +
           number(y.place(points[i - 1].median_ms)) + "\" y2=\"" + number(y.place(points[i].median_ms)) +
           "\"/>\n";
  }
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TrendPoint& point = points[i];
    out += "<use href=\"#mark-printed\" class=\"m-printed\" x=\"" + percent(x_of(i)) + "\" y=\"" +
           number(y.place(point.median_ms)) + "\"><title>" +
           escaped_markup(point.id + ", " + point.date + ": " + fixed(point.median_ms, 1) + " ms") +
           "</title></use>\n";
  }
  if (!points.empty()) {
    // The first and the last day under the chart; every date is in the table.
    out += "<text x=\"" + percent(x_of(0)) + "\" y=\"172\"" +
           (points.size() > 1 ? "" : " text-anchor=\"middle\"") + ">" +
           escaped_markup(points.front().date.substr(0, 10)) + "</text>\n";
    if (points.size() > 1) {
      out += "<text x=\"" + percent(right) + "\" y=\"172\" text-anchor=\"end\">" +
             escaped_markup(points.back().date.substr(0, 10)) + "</text>\n";
    }
  }
  out +=
      "</svg>\n<details><summary>The medians</summary>\n<div class=\"table-wrap\"><table>\n<thead><tr>"
      "<th scope=\"col\">date</th><th scope=\"col\" class=\"num\">median ms</th><th scope=\"col\">run</th>"
      "</tr></thead>\n<tbody>\n";
  for (const TrendPoint& point : points) {
    out += "<tr><td>" + escaped_markup(point.date) + "</td><td class=\"num\">" + fixed(point.median_ms, 1) +
           "</td><td>" + escaped_markup(point.id) + "</td></tr>\n";
  }
  return out + "</tbody>\n</table></div>\n</details>\n</figure>\n";
}

std::string history_page(const std::vector<ProgramTrend>& trends) {
  std::string body =
      "<header>\n<h1>Benchmark history</h1>\n<p>Each program's median time in the stored runs, "
      "oldest first.</p>\n</header>\n<section id=\"trends\">\n";
  for (const ProgramTrend& trend : trends) body += trend_chart_html(trend.program, trend.points);
  return html_document("Benchmark history", body + "</section>\n");
}

}  // namespace suite
