/*
 * Builds the chart as one string, from top to bottom: the SVG header, a white background, the
 * title, the run's context, one row per program, then the axis and the legend. Bars are scaled to
 * the longest median, and the rows, the axis and the total height are all placed from `top`,
 * `row_height` and the number of programs, so a change to one of these moves them together.
 */
#include "suite/output/svg.h"

#include <algorithm>  // std::max

#include "suite/output/layout.h"

namespace suite {

std::string svg_chart(const SuiteResults& results) {
  constexpr int width = 960, label_width = 400, bar_area = 440, row_height = 30, top = 70;
  // Three programs give 70 + 3 * 30 + 40 = 200; the last 40 hold the legend, whose baseline is 26
  // below the axis.
  const int height = top + static_cast<int>(results.programs.size()) * row_height + 40;
  const double longest = longest_median(results);
  const RunContext& c = results.context;
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
                    " " + std::to_string(height) + "\" font-family=\"sans-serif\" font-size=\"13\">\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  out += "<text x=\"16\" y=\"26\" font-size=\"17\" font-weight=\"bold\">Median time per program, ms (" +
         std::to_string(results.repeat) + (results.repeat == 1 ? " run" : " runs") + " each)</text>\n";
  std::string added;
  for (const auto& [key, value] : c.added) added += "; " + key + "=" + value;
  // Free text is escaped, since a bare `<` or `&` in a flag or an added value would make the SVG
  // malformed.
  out += "<text x=\"16\" y=\"48\" fill=\"#555\">" +
         escaped_markup(c.cpu + "; " + c.compiler + " " + c.flags + "; commit " + c.commit + "; " + c.date +
                        added) +
         "</text>\n";
  for (std::size_t i = 0; i < results.programs.size(); ++i) {
    const ProgramResult& p = results.programs[i];
    const int y = top + static_cast<int>(i) * row_height;
    const std::string label = p.program.name + "  (" + p.program.build + ")";
    out += "<text x=\"" + std::to_string(label_width - 8) + "\" y=\"" + std::to_string(y + 19) +
           "\" text-anchor=\"end\">" + escaped_markup(label) + "</text>\n";
    // A failed program keeps its row, so the rows after it stay at `top + i * row_height`.
    if (!p.ok) {
      out += "<text x=\"" + std::to_string(label_width) + "\" y=\"" + std::to_string(y + 19) +
             "\" fill=\"#c00000\">failed</text>\n";
      continue;
    }
    // With a longest median of 200 ms, one of 50 ms gets 50 / 200 * 440 = 110 units. A longest of
    // 0 skips the division, and the minimum of 1.0 below keeps a tiny bar visible.
    const double length = longest > 0 ? p.summary.median / longest * bar_area : 0;
    // The legend at the end names these two colours in fixed text, so change both together.
    const std::string colour = p.program.workload == "loop" ? "#4477aa" : "#ee7733";
    out += "<rect x=\"" + std::to_string(label_width) + "\" y=\"" + std::to_string(y + 5) + "\" width=\"" +
           fixed(std::max(length, 1.0), 1) + "\" height=\"" + std::to_string(row_height - 10) + "\" fill=\"" +
           colour + "\"><title>" +
           escaped_markup(p.program.name + ": " + fixed(p.summary.median, 1) + " ms") + "</title></rect>\n";
    out += "<text x=\"" + fixed(label_width + std::max(length, 1.0) + 6, 1) + "\" y=\"" +
           std::to_string(y + 19) + "\">" + fixed(p.summary.median, 1) + " ms</text>\n";
  }
  const int axis_bottom = top + static_cast<int>(results.programs.size()) * row_height;
  out += "<line x1=\"" + std::to_string(label_width) + "\" y1=\"" + std::to_string(top) + "\" x2=\"" +
         std::to_string(label_width) + "\" y2=\"" + std::to_string(axis_bottom) + "\" stroke=\"#333\"/>\n";
  out += "<text x=\"16\" y=\"" + std::to_string(axis_bottom + 26) +
         "\" fill=\"#555\">blue: loop workload; orange: fibonacci(40)</text>\n";
  return out + "</svg>\n";
}

}  // namespace suite
