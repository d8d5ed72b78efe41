/*
 * Turns a flat list of peer comparisons into one HTML page with a section per group. A first pass
 * sorts the comparisons into groups, programs and machines in order of first appearance; a second
 * writes, for each group, an SVG chart per program and then a table of the same ratios. Charts and
 * tables share the helpers that word a ratio and mark a verdict, so both show a comparison alike.
 * The comparisons are held by pointer, not copied, so the caller's list must stay unchanged until
 * the page is built.
 */
#include "suite/output/fleet_page.h"

#include <algorithm>  // std::find
#include <cmath>      // std::isnan
#include <map>        // the comparisons by group and program

#include "suite/output/chart_axis.h"  // the ratio axis
#include "suite/output/html.h"        // the page around the charts
#include "suite/output/layout.h"      // fixed, escaped_markup

namespace suite {

namespace {

constexpr const char* fleet_style = R"css(
.interval{stroke:var(--muted);stroke-width:2}
.ratio{fill:var(--printed)}
.ratio.slower{fill:var(--slower)}
.ratio.faster{fill:var(--faster)}
.grid{stroke:var(--line);stroke-width:1}
.peers{stroke:var(--fg);stroke-width:1;stroke-dasharray:4 3}
svg text.slower{fill:var(--slower)}
svg text.faster{fill:var(--faster)}
)css";

// Each machine's row of a chart, in pixels; the plot between these
// widths (percent), the machines' names left of it, the verdicts right.
constexpr int row_height = 18, chart_top = 8, axis_room = 26;
// Percentages of the chart's width, while the heights above are pixels: the chart stretches
// sideways with the page but its rows keep their height.
constexpr double plot_left = 22, plot_right = 84, verdict_place = 86;

// Only these two verdicts become class names and get a symbol; any other is shown as plain text
// without a colour.
bool apart(const std::string& verdict) { return verdict == "slower" || verdict == "faster"; }

// The result is already markup, so it must be joined to the page unescaped; escaping it would show
// the entity's code in place of the triangle.
std::string symbol_of(const std::string& verdict) {
  return verdict == "slower" ? "&#9650; " : verdict == "faster" ? "&#9660; " : "";
}

std::string ratio_words(const RatioInterval& interval) {
  if (std::isnan(interval.estimate)) return "-";
  return fixed(interval.estimate, 3) + "x (" + fixed(interval.low, 3) + "-" + fixed(interval.high, 3) + ")";
}

// One program's chart of the machines of a group.
std::string program_chart(const std::string& program, const std::vector<const PeerComparison*>& machines) {
  // Starting from 1 keeps the peers' line within the axis even when all machines lie on one side
  // of it, and leaves a value to build the axis on when no machine has a ratio.
  std::vector<double> values{1};
  for (const PeerComparison* c : machines) {
    if (!std::isnan(c->interval.estimate))
      values.insert(values.end(), {c->interval.low, c->interval.estimate, c->interval.high});
  }
  // The least share of 0.02 widens nearly equal ratios. With the value 1 alone, the span becomes
  // 0.99 to 1.01, padding takes it to 0.94 to 1.06, and the ticks come 0.02 apart with two
  // decimals.
  Axis x = axis_over(values, 0.02);
  x.from = plot_left;
  x.to = plot_right;
  // Three machines put the bottom of the rows at 8 + 3 * 18 = 62 and make the chart 88 pixels
  // high, the last 26 for the tick labels.
  const int rows_bottom = chart_top + row_height * static_cast<int>(machines.size());
  const int height = rows_bottom + axis_room;
  std::string out =
      "<figure class=\"plot fleet\" data-program=\"" + escaped_markup(program) +
      "\">\n<figcaption><span class=\"name\">" + escaped_markup(program) +
      "</span>: each machine's time against its peers'</figcaption>\n<svg class=\"chart\" height=\"" +
      std::to_string(height) + "\" aria-label=\"" +
      escaped_markup("the time of each machine against its peers' in " + program) + "\">\n";
  for (const double t : x.ticks()) {
    const std::string at = percent(x.place(t));
    out += "<line class=\"grid\" x1=\"" + at + "\" x2=\"" + at + "\" y1=\"" + std::to_string(chart_top) +
           "\" y2=\"" + std::to_string(rows_bottom) + "\"/>\n<text x=\"" + at + "\" y=\"" +
           std::to_string(rows_bottom + 16) + "\" text-anchor=\"middle\">" + fixed(t, x.decimals()) +
           "x</text>\n";
  }
  // The dashed line at ratio 1, where a machine takes as long as its peers. It is drawn before the
  // rows so that their intervals and dots lie over it, and starts 4 pixels above the grid.
  const std::string one = percent(x.place(1));
  out += "<line class=\"peers\" x1=\"" + one + "\" x2=\"" + one + "\" y1=\"" + std::to_string(chart_top - 4) +
         "\" y2=\"" + std::to_string(rows_bottom) + "\"/>\n";
  // The middle of the first row, 17 pixels down; each later row is 18 further. Texts sit 4 pixels
  // lower, as y sets their baseline and not their middle.
  int y = chart_top + row_height / 2;
  for (const PeerComparison* c : machines) {
    const std::string row = std::to_string(y);
    out += "<g class=\"machine\" data-machine=\"" + escaped_markup(c->machine) + "\" data-verdict=\"" +
           escaped_markup(c->verdict) + "\">\n<text class=\"row\" x=\"" + percent(plot_left - 1.5) +
           "\" y=\"" + std::to_string(y + 4) + "\" text-anchor=\"end\">" + escaped_markup(c->machine) +
           "</text>\n";
    // A machine without a ratio keeps its row, with name and verdict, but gets no line or dot: a
    // NaN has no place on the axis.
    if (!std::isnan(c->interval.estimate)) {
      out += "<line class=\"interval\" x1=\"" + percent(x.place(c->interval.low)) + "\" x2=\"" +
             percent(x.place(c->interval.high)) + "\" y1=\"" + row + "\" y2=\"" + row +
             "\"/>\n<circle class=\"ratio" + (apart(c->verdict) ? " " + c->verdict : "") + "\" cx=\"" +
             percent(x.place(c->interval.estimate)) + "\" cy=\"" + row + "\" r=\"4.5\"><title>" +
             escaped_markup(c->machine + ": " + ratio_words(c->interval) + ", " + c->verdict) +
             "</title></circle>\n";
    }
    out += "<text" + (apart(c->verdict) ? " class=\"" + c->verdict + "\"" : std::string()) + " x=\"" +
           percent(verdict_place) + "\" y=\"" + std::to_string(y + 4) + "\">" + symbol_of(c->verdict) +
           escaped_markup(c->verdict) + "</text>\n</g>\n";
    y += row_height;
  }
  return out + "</svg>\n</figure>\n";
}

// The group's ratios as a table: a row per machine, a column per program.
std::string group_table(const std::vector<std::string>& machines, const std::vector<std::string>& programs,
                        const std::map<std::pair<std::string, std::string>, const PeerComparison*>& cells) {
  std::string out = "<div class=\"table-wrap\"><table>\n<thead><tr><th>machine</th>";
  for (const std::string& p : programs) out += "<th>" + escaped_markup(p) + "</th>";
  out += "</tr></thead>\n<tbody>\n";
  for (const std::string& m : machines) {
    out += "<tr><th>" + escaped_markup(m) + "</th>";
    for (const std::string& p : programs) {
      const auto found = cells.find({m, p});
      // A machine with no comparison for this program gets a bare "-", whereas one compared
      // without a ratio gets "-" followed by its verdict.
      if (found == cells.end()) {
        out += "<td>-</td>";
        continue;
      }
      const PeerComparison& c = *found->second;
      out += std::string("<td") + (apart(c.verdict) ? " class=\"verdict-" + c.verdict + "\"" : "") + ">" +
             symbol_of(c.verdict) + ratio_words(c.interval) + " " + escaped_markup(c.verdict) + "</td>";
    }
    out += "</tr>\n";
  }
  return out + "</tbody>\n</table></div>\n";
}

}  // namespace

std::string fleet_page(const std::vector<PeerComparison>& comparisons) {
  // The vectors keep the order in which groups, programs and machines first appear; the maps,
  // sorted by key, serve only for lookup.
  std::vector<std::string> groups;
  std::map<std::string, std::vector<std::string>> programs_of, machines_of;
  std::map<std::string, std::map<std::string, std::vector<const PeerComparison*>>> charts;
  std::map<std::string, std::map<std::pair<std::string, std::string>, const PeerComparison*>> cells;
  for (const PeerComparison& c : comparisons) {
    if (std::find(groups.begin(), groups.end(), c.group) == groups.end()) groups.push_back(c.group);
    auto& programs = programs_of[c.group];
    if (std::find(programs.begin(), programs.end(), c.program) == programs.end())
      programs.push_back(c.program);
    auto& machines = machines_of[c.group];
    if (std::find(machines.begin(), machines.end(), c.machine) == machines.end())
      machines.push_back(c.machine);
    charts[c.group][c.program].push_back(&c);
    // If a machine and program come twice in a group, the table shows the last comparison, while
    // the chart draws a row for each.
    cells[c.group][{c.machine, c.program}] = &c;
  }
  std::string body =
      "<header>\n<h1>The fleet side by side</h1>\n<p>Each machine against its peers, the other machines of "
      "its CPU model and build: per program, how many times its peers' time its stored runs take (the "
      "Hodges-Lehmann estimate of the ratio of its runs' medians to the pooled ones of the rest of its "
      "group), with the 95% interval, and the verdict of the U test, Holm-adjusted over every "
      "machine and program (&#9650; slower, &#9660; faster).</p>\n</header>\n";
  if (groups.empty()) body += "<p>No machine has peers of the same CPU model and build in the store.</p>\n";
  for (const std::string& group : groups) {
    body += "<section class=\"group\">\n<h2>" + escaped_markup(group) + ": " +
            std::to_string(machines_of[group].size()) + " machines</h2>\n";
    // The first pass filled these maps for every group and program listed, so the lookups by []
    // find entries and add none.
    for (const std::string& program : programs_of[group])
      body += program_chart(program, charts[group][program]);
    body += group_table(machines_of[group], programs_of[group], cells[group]) + "</section>\n";
  }
  return html_document("The fleet side by side", body, fleet_style);
}

}  // namespace suite
