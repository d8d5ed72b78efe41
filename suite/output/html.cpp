/*
 * Builds the page of one benchmark run as a single HTML string, with charts in inline SVG, and
 * lends its page frame and style to other pages. The answer comes first: verdicts and forest plots
 * against each earlier results file, then the tables, the strip plots of single runs, and the
 * context and notes. Sections are built by functions that return markup, several of them an empty
 * string when they have nothing to show, so they can be joined without tests. A program's place in
 * the results and a baseline's place in the list give the numbers that tie tables, links and plots
 * together.
 */
#include "suite/output/html.h"

#include <algorithm>   // std::min, std::max, std::find_if
#include <cmath>       // std::floor, std::ceil, std::log10, std::pow, std::lround, std::isfinite
#include <filesystem>  // the name of an earlier results file
#include <map>         // runs stacked at one place

#include "suite/output/chart_axis.h"
#include "suite/output/layout.h"
#include "suite/output/sections.h"
#include "suite/reports/visible_text.h"  // the baselines' labels, shown as text
#include "suite/results/statistics.h"

namespace suite {

namespace {

// Light and dark schemes by the reader's preference, the light one on paper;
// on a narrow screen each row of a table becomes a card of labelled figures,
// and the table of every column scrolls inside its own box, so the page never
// scrolls sideways; program names never break; charts are as wide as the
// page and keep their text at its size (the charts place their marks in
// percentages of their width).
constexpr const char* style_sheet = R"css(
:root{color-scheme:light dark;--bg:#fff;--fg:#1b1b1b;--muted:#555;--line:#ccc;--band:rgba(43,93,140,.16);
--printed:#2b5d8c;--cpu:#a04f00;--earlier:#6b6b6b;--outlier:#b00020;--step:#888;--faster:#17692e;--slower:#b00020}
@media (prefers-color-scheme:dark){:root{--bg:#141414;--fg:#e6e6e6;--muted:#b3b3b3;--line:#444;
--band:rgba(143,191,239,.2);--printed:#8fbfef;--cpu:#f0a35e;--earlier:#c4c4c4;--outlier:#ff7a85;--step:#8a8a8a;
--faster:#6fd08c;--slower:#ff8a94}}
*{box-sizing:border-box}
body{margin:0 auto;max-width:1200px;padding:16px;background:var(--bg);color:var(--fg);
font:15px/1.45 system-ui,-apple-system,"Segoe UI",sans-serif}
h1{font-size:1.5rem;margin:.2em 0}
h2{font-size:1.2rem;margin:1.5em 0 .5em;padding-bottom:2px;border-bottom:1px solid var(--line)}
p,li{overflow-wrap:anywhere}
dl.context{display:grid;grid-template-columns:max-content 1fr;gap:2px 14px;margin:0}
dl.context dt{font-weight:600}
dl.context dd{margin:0;overflow-wrap:anywhere}
@media (max-width:600px){body{padding:10px;font-size:14px}dl.context{grid-template-columns:1fr}
dl.context dd{margin-bottom:6px}
table.cards,table.cards tbody{display:block}
table.cards thead{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0)}
table.cards tr{display:grid;grid-template-columns:repeat(2,minmax(0,1fr));column-gap:10px;padding:5px 0;
border-bottom:1px solid var(--line)}
table.cards th,table.cards td{border:0;padding:1px 0;text-align:left;min-width:0}
table.cards tbody th{grid-column:1/-1;position:static;overflow:hidden;text-overflow:ellipsis}
table.cards td::before{content:attr(data-label) ": ";color:var(--muted)}
table.cards td[data-label="printed"]{grid-column:1/-1}}
.table-wrap{overflow-x:auto;max-width:100%}
table{border-collapse:collapse;font-size:.82rem}
th,td{padding:3px 5px;border-bottom:1px solid var(--line);text-align:left;vertical-align:top}
thead th{vertical-align:bottom}
td{overflow-wrap:break-word}
.num{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap;min-width:0}
tbody th{position:sticky;left:0;background:var(--bg);min-width:8.5em;white-space:nowrap}
ul.summaries{margin:0 0 12px;padding-left:1.2em;font-size:1.05rem}
figure.forest{margin:0 0 20px}
figure.forest figcaption{margin-bottom:4px}
.forest-row{display:grid;grid-template-columns:minmax(6em,15em) minmax(0,1fr) 12em 9em;
grid-template-areas:"name bar ratio word";column-gap:10px;align-items:center}
.forest-name{grid-area:name;font-weight:600;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
.forest-bar{grid-area:bar;display:block;width:100%;overflow:visible}
.forest-ratio{grid-area:ratio;text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}
.forest-word{grid-area:word;white-space:nowrap}
.forest-axis .forest-name{font-weight:400;color:var(--muted);font-size:.85rem}
.one{stroke:var(--fg);stroke-width:1}
.interval{stroke:var(--fg);stroke-width:2.5}
.m-ratio{fill:var(--fg)}
.m-ratio.v-slower{fill:var(--slower)}
.m-ratio.v-faster{fill:var(--faster)}
.muted{color:var(--muted)}
@media (max-width:600px){.forest-row{grid-template-columns:minmax(0,1fr) 10.5em;
grid-template-areas:"name word" "bar ratio";column-gap:8px}
.forest-ratio{font-size:.85rem}
.forest-axis{grid-template-areas:"name name" "bar ratio"}}
details.all-columns{margin-top:12px}
details.all-columns summary{cursor:pointer}
tr.failed td,tr.failed th{color:var(--outlier)}
.legend{display:flex;flex-wrap:wrap;gap:4px 18px;margin:0 0 12px;padding:0;list-style:none;font-size:.9rem}
.legend svg{vertical-align:middle}
a{color:var(--printed)}
figure.plot{margin:0 0 20px;break-inside:avoid}
figcaption{overflow-wrap:anywhere}
figcaption .name{font-weight:600}
svg.chart{display:block;width:100%;overflow:visible}
svg text{fill:var(--fg);font-size:12px}
svg text.row{fill:var(--muted)}
.axis{stroke:var(--muted);stroke-width:1}
.range{stroke:var(--muted);stroke-width:1.5}
.band{fill:var(--band)}
.median{stroke:var(--fg);stroke-width:3}
.step{stroke:var(--step);stroke-width:1;stroke-dasharray:2 2}
.trend{stroke:var(--printed);stroke-width:2}
.m-printed{fill:var(--printed)}
.m-cpu{fill:var(--cpu)}
.m-earlier{fill:var(--earlier)}
.m-outlier{fill:none;stroke:var(--outlier);stroke-width:2}
.outliers{color:var(--outlier)}
.verdict-slower{color:var(--slower);font-weight:600}
.verdict-faster{color:var(--faster);font-weight:600}
@media print{@page{size:A4;margin:12mm}
:root{--bg:#fff;--fg:#000;--muted:#444;--line:#bbb;--band:rgba(43,93,140,.16);--printed:#2b5d8c;--cpu:#a04f00;
--earlier:#6b6b6b;--outlier:#b00020;--step:#888;--faster:#17692e;--slower:#b00020}
body{max-width:none;padding:0;font-size:9pt}
.table-wrap{overflow:visible}
table{font-size:7pt}
th,td{padding:1px 3px}
tbody th{position:static}
h2{break-after:avoid}}
)css";

// The marks of the charts, drawn once and used by every chart: a run's
// printed time, its CPU time, an earlier run's time, the ring around an
// outlier, and a comparison's ratio, so that each is told by its shape as well
// as its colour.
constexpr const char* mark_definitions =
    "<svg width=\"0\" height=\"0\" style=\"position:absolute\" aria-hidden=\"true\"><defs>"
    "<circle id=\"mark-printed\" r=\"4.5\"/>"
    "<rect id=\"mark-cpu\" x=\"-4\" y=\"-4\" width=\"8\" height=\"8\"/>"
    "<path id=\"mark-earlier\" d=\"M0,-5.5 L5,4 L-5,4 Z\"/>"
    "<circle id=\"mark-outlier\" r=\"8\"/>"
    "<path id=\"mark-ratio\" d=\"M0,-6 L6,0 L0,6 L-6,0 Z\"/>"
    "</defs></svg>\n";

// The title is escaped here, while the body and the extra style go in as they are, so whoever
// builds them must escape text from outside. The extra style follows the common one and can
// override it. The mark definitions come before the body, once, because the charts refer to them
// by id.
std::string page(const std::string& title, const std::string& body, const std::string& more_style = {}) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<meta name=\"color-scheme\" content=\"light dark\">\n<title>" +
         escaped_markup(title) + "</title>\n<style>" + style_sheet + more_style +
         "</style>\n</head>\n<body>\n" + mark_definitions + body + "</body>\n</html>\n";
}

// One row of a program's strip plot: a label, every run's figure, the ring
// around each outlier, the line from the minimum to the maximum, the band of
// the median plus and minus the MAD, and the median's bar.
struct Strip {
  std::string label;
  std::vector<double> values;
  // The word is built into both the id "mark-..." and the class "m-...", so a new kind needs a
  // shape in the mark definitions and a colour in the style sheet.
  std::string mark;    // "printed", "cpu" or "earlier"
  double step_ms = 0;  // the clock's step, drawn when it shows at this scale
};

constexpr int strip_height = 46;
// More steps than this across the axis are too fine to draw, and too fine to matter.
constexpr double most_steps_drawn = 40;

std::string strip_svg(const Strip& strip, const Axis& axis, int top) {
  const Summary s = summarize(strip.values);
  const int middle = top + 30;
  std::string out = "<text class=\"row\" x=\"" + percent(axis.from) + "\" y=\"" + std::to_string(top + 12) +
                    "\">" + escaped_markup(strip.label) + "</text>\n";
  // A strip without figures keeps its label but draws nothing more, as there is no median or range
  // to place.
  if (strip.values.empty()) return out;
  // The test for a positive step comes first because the next one divides by it. On an axis from
  // 90 to 150 ms a step of 16 ms gives 3.75 steps and is drawn; a step of 1 ms gives 60, over the
  // limit of 40, and is not.
  if (strip.step_ms > 0 && (axis.high - axis.low) / strip.step_ms <= most_steps_drawn) {
    // Starts at the first whole multiple of the step inside the axis: for 90 and 16 that is 6 * 16
    // = 96, then 112, 128 and 144. These are the times such a clock can show.
    for (double t = std::ceil(axis.low / strip.step_ms) * strip.step_ms; t <= axis.high; t += strip.step_ms) {
      const std::string x = percent(axis.place(t));
      out += "<line class=\"step\" x1=\"" + x + "\" x2=\"" + x + "\" y1=\"" + std::to_string(middle - 12) +
             "\" y2=\"" + std::to_string(middle + 12) + "\"/>\n";
    }
  }
  out += "<line class=\"range\" x1=\"" + percent(axis.place(s.minimum)) + "\" x2=\"" +
         percent(axis.place(s.maximum)) + "\" y1=\"" + std::to_string(middle) + "\" y2=\"" +
         std::to_string(middle) + "\"/>\n";
  const double band_low = axis.place(s.median - s.median_absolute_deviation);
  const double band_high = axis.place(s.median + s.median_absolute_deviation);
  out += "<rect class=\"band\" x=\"" + percent(band_low) + "\" width=\"" + percent(band_high - band_low) +
         "\" y=\"" + std::to_string(middle - 10) + "\" height=\"20\"/>\n";
  const std::string median_x = percent(axis.place(s.median));
  out += "<line class=\"median\" x1=\"" + median_x + "\" x2=\"" + median_x + "\" y1=\"" +
         std::to_string(middle - 11) + "\" y2=\"" + std::to_string(middle + 11) + "\"><title>median " +
         fixed(s.median, 1) + " ms, MAD " + fixed(s.median_absolute_deviation, 1) + " ms</title></line>\n";
  // The result holds places in `strip.values`, not times, and is compared with the loop's index
  // below.
  const std::vector<std::size_t> outliers = outlier_places(strip.values, s, strip.step_ms);
  // Runs at one place are spread up and down, so that each stays visible.
  std::map<long, int> at_place;
  for (std::size_t i = 0; i < strip.values.size(); ++i) {
    const double x = axis.place(strip.values[i]);
    // Places are in percent of the width, so doubling and rounding sorts the runs into cells half
    // a percent wide. `k` is the number of runs already drawn in this cell.
    const int k = at_place[std::lround(x * 2)]++;
    // Runs in one cell fan out from the middle: the first is at 0, the second at -5, the third at
    // +5, the fourth at -10 and the fifth at +10 pixels. From there on the distance stays at 10,
    // so that a crowded strip does not run into its neighbours, and later runs lie on top of
    // earlier ones.
    const int shift = std::min(2, (k + 1) / 2) * 5 * (k % 2 == 1 ? -1 : 1);
    const std::string where = "x=\"" + percent(x) + "\" y=\"" + std::to_string(middle + shift) + "\"";
    const bool outlier = std::find(outliers.begin(), outliers.end(), i) != outliers.end();
    const std::string title = "<title>run " + std::to_string(i + 1) + ": " + fixed(strip.values[i], 1) +
                              " ms" + (outlier ? ", an outlier" : "") + "</title>";
    // The title inside the mark is what a browser shows when the pointer rests on it. Runs are
    // numbered from 1 in the order in which they are stored.
    out += "<use href=\"#mark-" + strip.mark + "\" class=\"m-" + strip.mark + "\" " + where + ">" + title +
           "</use>\n";
    // The ring takes exactly the same place as its run, shift included, and is drawn after it.
    if (outlier) out += "<use href=\"#mark-outlier\" class=\"m-outlier\" " + where + "/>\n";
  }
  return out;
}

// `top` is the height of the axis line; ticks reach 5 pixels below it and their labels stand 18
// below.
std::string axis_svg(const Axis& axis, int top) {
  std::string out = "<line class=\"axis\" x1=\"" + percent(axis.from) + "\" x2=\"" + percent(axis.to) +
                    "\" y1=\"" + std::to_string(top) + "\" y2=\"" + std::to_string(top) + "\"/>\n";
  for (const double t : axis.ticks()) {
    const std::string x = percent(axis.place(t));
    out += "<line class=\"axis\" x1=\"" + x + "\" x2=\"" + x + "\" y1=\"" + std::to_string(top) + "\" y2=\"" +
           std::to_string(top + 5) + "\"/>\n<text x=\"" + x + "\" y=\"" + std::to_string(top + 18) +
           "\" text-anchor=\"middle\">" + fixed(t, axis.decimals()) + "</text>\n";
  }
  return out;
}

const ProgramResult* program_named(const SuiteResults& results, const std::string& name) {
  // A program that failed in that file counts as absent, so no strip is drawn for it. The pointer
  // leads into `results` and holds only as long as that does.
  const auto found = std::find_if(results.programs.begin(), results.programs.end(),
                                  [&](const ProgramResult& p) { return p.program.name == name && p.ok; });
  return found == results.programs.end() ? nullptr : &*found;
}

std::string runs_word(std::size_t count) { return std::to_string(count) + (count == 1 ? " run" : " runs"); }

// A program's strip plot: this run's printed and CPU times, then each
// earlier run's, all on one axis in milliseconds.
std::string program_plot(const ProgramResult& p, std::size_t index, const std::vector<Baseline>& baselines) {
  // All strips are collected before any is drawn, because the common axis and the chart's height
  // depend on all of them.
  std::vector<Strip> strips;
  strips.push_back(
      {"printed time, this run (" + runs_word(p.runs.size()) + ")", p.times_ms(), "printed", p.step_ms});
  if (p.has_usage()) strips.push_back({"CPU time (user + system), this run", cpu_ms(p), "cpu", 0});
  // The number in brackets is the baseline's place in the list. It is kept when an earlier file
  // lacks the program, so "[2]" means the same file in each plot, table and note.
  for (std::size_t i = 0; i < baselines.size(); ++i) {
    const ProgramResult* then = program_named(baselines[i].results, p.program.name);
    if (then == nullptr) continue;
    const std::string which = "[" + std::to_string(i + 1) + "] ";
    // The file's own name, as the chart's text cannot wrap; the context
    // and the forest plots name it whole.
    const std::string label = printable_text(baselines[i].label);
    // A label that ends in a slash has an empty file name; the whole label is shown then, so the
    // strip never stands without a name.
    const std::string name = std::filesystem::path(label).filename().string();
    const std::string file = name.empty() ? label : name;
    strips.push_back({which + "printed time, " + file + " (" + runs_word(then->runs.size()) + ")",
                      then->times_ms(), "earlier", then->step_ms});
    // A clock step of 0 is passed for CPU times: the step belongs to the printed times, and 0
    // turns the dashed lines off.
    if (then->has_usage()) strips.push_back({which + "CPU time, " + file, cpu_ms(*then), "earlier", 0});
  }
  std::vector<double> all;
  for (const Strip& strip : strips) all.insert(all.end(), strip.values.begin(), strip.values.end());
  // One axis over the figures of all strips makes the earlier runs comparable by eye with this
  // one. Each program has its own, as a slow program would squeeze a fast one into a single spot.
  const Axis axis = axis_over(all);
  // The last 34 pixels are for the axis. Three strips take 138 pixels and the chart 172; the axis
  // line is then at 144 and its labels at 162.
  const int height = static_cast<int>(strips.size()) * strip_height + 34;
  std::string svg = "<svg class=\"chart\" height=\"" + std::to_string(height) + "\" aria-label=\"" +
                    escaped_markup("the runs of " + p.program.name + " in milliseconds") + "\">\n";
  for (std::size_t i = 0; i < strips.size(); ++i)
    svg += strip_svg(strips[i], axis, static_cast<int>(i) * strip_height);
  svg += axis_svg(axis, static_cast<int>(strips.size()) * strip_height + 6) + "</svg>\n";

  std::string caption = "<span class=\"name\">" + escaped_markup(p.program.name) + "</span> (" +
                        escaped_markup(p.program.build) + "): median " + fixed(p.summary.median, 1) +
                        " ms, MAD " + fixed(p.summary.median_absolute_deviation, 1) + " ms";
  if (p.has_usage()) caption += ", CPU " + fixed(cpu_median_ms(p), 1) + " ms";
  caption += "; clock step " + escaped_markup(p.resolution);
  // This must stay the same test as in strip_svg, or the caption would speak of dashed lines that
  // are not drawn.
  if (p.step_ms > 0 && (axis.high - axis.low) / p.step_ms <= most_steps_drawn) caption += " (dashed lines)";
  std::string outliers_text;
  const std::vector<double> times = p.times_ms();
  // The outliers are also given in words, with the numbers used in the marks' titles, so that a
  // reader on paper or without a pointer can find them.
  for (const std::size_t i : outlier_places(times, p.summary, p.step_ms)) {
    outliers_text += (outliers_text.empty() ? "" : ", ") + std::string("run ") + std::to_string(i + 1) +
                     " (" + fixed(times[i], 1) + " ms)";
  }
  if (p.has_usage()) {
    const std::vector<double> cpu = cpu_ms(p);
    std::string cpu_text;
    for (const std::size_t i : outlier_places(cpu, summarize(cpu), 0)) {
      cpu_text += (cpu_text.empty() ? "" : ", ") + std::string("run ") + std::to_string(i + 1) + " (" +
                  fixed(cpu[i], 1) + " ms)";
    }
    // The separator depends on what is already there: with outliers in both, the text reads "run 3
    // (12.5 ms); in CPU time run 3 (12.1 ms)", and with CPU outliers alone it starts at "in CPU
    // time".
    if (!cpu_text.empty())
      outliers_text += (outliers_text.empty() ? "in CPU time " : "; in CPU time ") + cpu_text;
  }
  if (!outliers_text.empty())
    caption += "<br><span class=\"outliers\">Outliers: " + outliers_text + "</span>";
  // The id is the target of the links in answer_table, which count in the same way: the program's
  // place in the results plus 1. Failed programs have no plot but still take a number, so the ids
  // may have gaps.
  return "<figure class=\"plot\" id=\"plot-" + std::to_string(index + 1) + "\" data-program=\"" +
         escaped_markup(p.program.name) + "\">\n<figcaption>" + caption + "</figcaption>\n" + svg +
         "</figure>\n";
}

// `extra` is markup drawn over the mark at the same centre, 10,10; the legend uses it to put the
// outlier's ring round a printed time.
std::string legend_mark(const std::string& mark, const std::string& extra = {}) {
  return "<svg width=\"20\" height=\"20\" aria-hidden=\"true\"><use href=\"#mark-" + mark + "\" class=\"m-" +
         mark + "\" x=\"10\" y=\"10\"/>" + extra + "</svg> ";
}

std::string legend() {
  return "<ul class=\"legend\">\n<li>" + legend_mark("printed") + "a run's printed time</li>\n<li>" +
         legend_mark("cpu") + "a run's CPU time</li>\n<li>" + legend_mark("earlier") +
         "a run of an earlier results file</li>\n<li>" +
         legend_mark("printed", "<use href=\"#mark-outlier\" class=\"m-outlier\" x=\"10\" y=\"10\"/>") +
         "an outlier</li>\n<li>bar: the median; band: the median &#177; MAD; line: the fastest to the "
         "slowest "
         "run</li>\n</ul>\n";
}

// The table of every column, as the plain report has it.
std::string every_column_table(const ComparedRun& run) {
  const SuiteResults& results = run.results;
  // The columns are this function's own copy, so one can be removed here without touching the
  // table that answer_table builds.
  std::vector<Column> columns = table_columns(run);
  std::erase_if(columns, [](const Column& c) { return c.heading == "bar"; });  // the plots below show more
  std::string out = "<div class=\"table-wrap\">\n<table>\n<thead><tr>";
  for (const Column& column : columns) {
    out += std::string("<th scope=\"col\"") + (column.numeric ? " class=\"num\"" : "") + ">" +
           escaped_markup(column.heading) + "</th>";
  }
  out += "</tr></thead>\n<tbody>\n";
  for (std::size_t r = 0; r < results.programs.size(); ++r) {
    const ProgramResult& p = results.programs[r];
    out += "<tr class=\"detail" + std::string(p.ok ? "" : " failed") + "\">";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // Each column holds its cells in the order of the programs, so the program's place `r` is
      // the row in all of them.
      const std::string cell = escaped_markup(columns[i].cells[r]);
      // The first column becomes the row's heading. The style keeps such cells in view while the
      // wide table scrolls sideways.
      if (i == 0) {
        out += "<th scope=\"row\">" + cell + "</th>";
      } else {
        out += std::string("<td") + (columns[i].numeric ? " class=\"num\"" : "") + ">" + cell + "</td>";
      }
    }
    out += "</tr>\n";
  }
  return out + "</tbody>\n</table>\n</div>\n";
}

// Only the items are escaped; the id and the heading are taken as markup and must be fixed words.
// With no items the whole section, heading included, is left out, so html_page can call this
// without asking first.
std::string list_section(const std::string& id, const std::string& heading,
                         const std::vector<std::string>& items) {
  if (items.empty()) return {};
  std::string out = "<section id=\"" + id + "\">\n<h2>" + heading + "</h2>\n<ul class=\"notes\">\n";
  for (const std::string& item : items) out += "<li>" + escaped_markup(item) + "</li>\n";
  return out + "</ul>\n</section>\n";
}

// The programs of each earlier results file that this run has not run.
std::vector<std::string> only_earlier(const ComparedRun& run) {
  std::vector<std::string> notes;
  for (std::size_t i = 0; i < run.baselines.size(); ++i) {
    const SuiteResults& results = run.results;
    std::string names;
    for (const ProgramResult& then : run.baselines[i].results.programs) {
      // Here the name alone decides, unlike in program_named: a program that was tried this time
      // and failed does count as run, and is listed under the failures instead.
      const bool here =
          std::any_of(results.programs.begin(), results.programs.end(),
                      [&](const ProgramResult& p) { return p.program.name == then.program.name; });
      if (!here) names += (names.empty() ? "" : ", ") + then.program.name;
    }
    // A file that adds no program gets no note, but keeps its number. The notes are plain text,
    // and list_section escapes them.
    if (!names.empty()) {
      const std::string file = printable_text(run.baselines[i].label);
      notes.push_back("[" + std::to_string(i + 1) + "] " + file + " also holds " + names +
                      ", not run this time");
    }
  }
  return notes;
}

// Returns markup. Each verdict is told by a symbol and a word, so that it does not depend on
// colour. A verdict not known here is shown as it stands, escaped.
std::string verdict_words(const std::string& verdict) {
  if (verdict == "slower") return "<span class=\"verdict-slower\">&#9650; slower</span>";
  if (verdict == "faster") return "<span class=\"verdict-faster\">&#9660; faster</span>";
  if (verdict == "same") return "= same";
  if (verdict == "undecided") return "~ undecided";
  if (verdict == "too few runs") return "? too few runs";
  return escaped_markup(verdict);
}

std::string figure_words(const std::string& figure) {
  if (figure == "printed") return "printed time";
  if (figure == "cpu") return "CPU time";
  return escaped_markup(figure);
}

// A table cell with the heading it stands under, which a card shows as its label.
std::string labelled_cell(const std::string& label, const std::string& markup, bool numeric) {
  // The label is escaped but `markup` is not: callers pass either finished markup or text they
  // have escaped. On a narrow screen, where the table's head is hidden, the style prints the
  // data-label before the cell's content; the label "printed" also gets the full width of the card
  // there.
  return std::string("<td") + (numeric ? " class=\"num\"" : "") + " data-label=\"" + escaped_markup(label) +
         "\">" + markup + "</td>";
}

// A comparison's interval in figures, "1.031&#8211;1.074" (the ends apart
// by `dash`), or nothing when it has none (a run's figure was 0).
std::string interval_words(const ComparisonRecord& c, const std::string& dash = "&#8211;") {
  // One end that is infinite or not a number is enough to drop the whole interval. Callers test
  // for the empty string and show a dash or leave the brackets out.
  if (!std::isfinite(c.ci_low) || !std::isfinite(c.ci_high)) return {};
  return fixed(c.ci_low, 3) + dash + fixed(c.ci_high, 3);
}

// The ratio as the table and the forest plots show it, marked when the CPU
// times were compared.
std::string ratio_words(const ComparisonRecord& c) {
  return fixed(c.ratio, 3) + "&#215;" + (c.figure == "cpu" ? " <span class=\"muted\">CPU</span>" : "");
}

// The table as a reader needs it first: each program's printed time, median
// and CPU time, and its ratio and verdict against each baseline.
std::string answer_table(const ComparedRun& run) {
  const SuiteResults& results = run.results;
  // `shown` points into this vector, so it has to stay alive and unchanged until the last row is
  // written.
  const std::vector<Column> all = table_columns(run);
  std::vector<const Column*> shown;
  // Columns are picked by heading, in this order. A heading that the table lacks is passed over,
  // so a run without CPU times simply has no such column.
  for (const char* heading : {"printed", "median ms", "ms", "CPU ms"}) {
    const auto found =
        std::find_if(all.begin(), all.end(), [&](const Column& c) { return c.heading == heading; });
    if (found != all.end()) shown.push_back(&*found);
  }
  std::string out =
      "<div class=\"table-wrap\">\n<table class=\"cards\">\n<thead><tr><th scope=\"col\">program</th>";
  for (const Column* column : shown) {
    out += std::string("<th scope=\"col\"") + (column->numeric ? " class=\"num\"" : "") + ">" +
           escaped_markup(column->heading) + "</th>";
  }
  // Two headings for each baseline; the loop over the baselines in each row below must add the
  // same two cells in the same order.
  for (std::size_t i = 0; i < run.baselines.size(); ++i) {
    const std::string which = "[" + std::to_string(i + 1) + "]";
    out += "<th scope=\"col\" class=\"num\">" + which + " ratio</th><th scope=\"col\">" + which +
           " verdict</th>";
  }
  out += "</tr></thead>\n<tbody>\n";
  for (std::size_t r = 0; r < results.programs.size(); ++r) {
    const ProgramResult& p = results.programs[r];
    const std::string name = escaped_markup(p.program.name);
    // A failed program is marked for the style and gets its bare name, because html_page draws no
    // plot that a link could lead to.
    out += "<tr class=\"program" + std::string(p.ok ? "" : " failed") + "\" data-program=\"" + name +
           "\"><th scope=\"row\">" +
           (p.ok ? "<a href=\"#plot-" + std::to_string(r + 1) + "\">" + name + "</a>" : name) + "</th>";
    for (const Column* column : shown)
      out += labelled_cell(column->heading, escaped_markup(column->cells[r]), column->numeric);
    for (std::size_t i = 0; i < run.baselines.size(); ++i) {
      const std::string which = "[" + std::to_string(i + 1) + "]";
      // A program may have no record against a baseline, for example when it is new or failed. The
      // cells are filled with a dash then, so that the row keeps its columns.
      const ComparisonRecord* c = record_against(p, i);
      out += labelled_cell(which + " ratio", c != nullptr ? ratio_words(*c) : "-", true);
      out += labelled_cell(which + " verdict", c != nullptr ? verdict_words(c->verdict) : "-", false);
    }
    out += "</tr>\n";
  }
  return out + "</tbody>\n</table>\n</div>\n";
}

std::string vertical_line(const std::string& css_class, const std::string& x, int height) {
  return "<line class=\"" + css_class + "\" x1=\"" + x + "\" x2=\"" + x + "\" y1=\"0\" y2=\"" +
         std::to_string(height) + "\"/>";
}

// The forest plot of one baseline: a row for each program, its ratio as a
// point and its 95% interval as a bar on one logarithmic axis, over the band
// of the margin and the line at 1; beside it the ratio and the interval in
// figures and the verdict as a symbol and a word. Each row's bar is a small
// chart of its own in a grid, so that the figures beside it are text that
// wraps and the rows stay aligned at every width.
std::string forest_plot(const ComparedRun& run, std::size_t place) {
  // The ratios and interval ends of all programs go into one axis, so that the points and bars of
  // different rows can be compared down the page.
  std::vector<double> ratios;
  for (const ProgramResult& p : run.results.programs) {
    if (const ComparisonRecord* c = record_against(p, place))
      ratios.insert(ratios.end(), {c->ratio, c->ci_low, c->ci_high});
  }
  const RatioAxis axis = ratio_axis_over(ratios, run.margin_percent);
  const double margin = run.margin_percent / 100;
  constexpr int row_height = 24, middle = row_height / 2;
  // The margin is a percentage turned into a share: 5 gives a band from 0.95 to 1.05. Both ends
  // and the line at 1 are placed by the logarithmic axis, so the line is not exactly in the middle
  // of the band.
  const double band_low = axis.place(1 - margin), band_high = axis.place(1 + margin);
  // Built once and repeated in each row. As all rows have the same height and columns, the pieces
  // line up and read as one band and one line down the figure.
  const std::string backdrop = "<rect class=\"band\" x=\"" + percent(band_low) + "\" width=\"" +
                               percent(band_high - band_low) + "\" y=\"0\" height=\"" +
                               std::to_string(row_height) + "\"/>" +
                               vertical_line("one", percent(axis.place(1)), row_height);
  const std::string label = printable_text(run.baselines[place].label);
  std::string out = "<figure class=\"forest\" id=\"forest-" + std::to_string(place + 1) +
                    "\">\n<figcaption>[" + std::to_string(place + 1) + "] this run over " +
                    escaped_markup(label) +
                    ": the ratio (&#9670;) and its 95% interval (bar); the band is within &#177;" +
                    fixed_number(run.margin_percent) + "%, the same</figcaption>\n";
  for (const ProgramResult& p : run.results.programs) {
    const ComparisonRecord* c = record_against(p, place);
    const std::string name = escaped_markup(p.program.name);
    out += "<div class=\"forest-row\" data-program=\"" + name + "\"><span class=\"forest-name\" title=\"" +
           name + "\">" + name + "</span><svg class=\"forest-bar\" height=\"" + std::to_string(row_height) +
           "\" aria-hidden=\"true\">" + backdrop;
    // The bar needs two finite ends. The point is tested on its own below, so a comparison without
    // an interval can still show its ratio.
    if (c != nullptr && std::isfinite(c->ci_low) && std::isfinite(c->ci_high)) {
      out += "<line class=\"interval\" x1=\"" + percent(axis.place(c->ci_low)) + "\" x2=\"" +
             percent(axis.place(c->ci_high)) + "\" y1=\"" + std::to_string(middle) + "\" y2=\"" +
             std::to_string(middle) + "\"/>";
    }
    // A logarithmic axis has no place for 0, so such a ratio is given in figures only.
    if (c != nullptr && c->ratio > 0 && std::isfinite(c->ratio)) {
      // Only "v-slower" and "v-faster" have a colour in the style; a point with another verdict
      // keeps the plain one.
      out += "<use href=\"#mark-ratio\" class=\"m-ratio v-" + escaped_markup(c->verdict) + "\" x=\"" +
             percent(axis.place(c->ratio)) + "\" y=\"" + std::to_string(middle) + "\"/>";
    }
    out += "</svg><span class=\"forest-ratio\">";
    if (c != nullptr) {
      const std::string interval = interval_words(*c);
      out += ratio_words(*c) + (interval.empty() ? "" : " (" + interval + ")");
    } else {
      out += "-";
    }
    // Without a record the word tells the two reasons apart: the program failed this time, or it
    // ran but there is nothing to compare it with.
    out += "</span><span class=\"forest-word\">" +
           (c != nullptr ? verdict_words(c->verdict)
                         : std::string(p.ok ? "<span class=\"muted\">not compared</span>"
                                            : "<span class=\"muted\">failed</span>")) +
           "</span></div>\n";
  }
  // The axis, under the rows: its round ratios, and which side is faster.
  constexpr int axis_height = 30;
  // The axis is one more row of the same grid, so its ticks stand exactly under the bars at every
  // width. Below 1 this run's figure is the smaller one, hence "faster" on the left.
  std::string ticks;
  for (const double t : axis.ticks()) {
    const std::string x = percent(axis.place(t));
    ticks += "<line class=\"axis\" x1=\"" + x + "\" x2=\"" + x + "\" y1=\"0\" y2=\"5\"/><text x=\"" + x +
             "\" y=\"18\" text-anchor=\"middle\">" + fixed_number(t) + "</text>";
  }
  out +=
      "<div class=\"forest-row forest-axis\"><span class=\"forest-name\">ratio, log scale</span>"
      "<svg class=\"forest-bar\" height=\"" +
      std::to_string(axis_height) + "\" aria-hidden=\"true\"><line class=\"axis\" x1=\"" +
      percent(axis.from) + "\" x2=\"" + percent(axis.to) + "\" y1=\"0\" y2=\"0\"/>" + ticks +
      "</svg><span class=\"forest-ratio muted\">&#8592; faster, slower &#8594;</span></div>\n";
  return out + "</figure>\n";
}

// What the page opens with when it compares: each baseline's verdicts
// counted, one line each, and the forest plot of each baseline.
std::string answer_section(const ComparedRun& run) {
  // Without an earlier file there is nothing to answer, and the page opens with its results.
  if (run.baselines.empty()) return {};
  std::string out =
      "<section id=\"answer\">\n<h2>Compared with earlier runs</h2>\n<ul class=\"summaries\">\n";
  const std::vector<std::string> lines = comparison_summaries(run);
  // Line `i` is given the number of baseline `i`, the same that its forest plot and the table's
  // headings carry.
  for (std::size_t i = 0; i < lines.size(); ++i)
    out += "<li>[" + std::to_string(i + 1) + "] " + escaped_markup(lines[i]) + "</li>\n";
  out += "</ul>\n";
  for (std::size_t i = 0; i < run.baselines.size(); ++i) out += forest_plot(run, i);
  return out + "</section>\n";
}

}  // namespace

std::string verdicts_html(const ComparedRun& run) {
  // The rows are gathered first, because they decide whether there is a section at all: without a
  // single comparison the function returns nothing, neither heading nor notes.
  std::string rows;
  for (const ProgramResult& p : run.results.programs) {
    for (const ComparisonRecord& c : p.compare) {
      // A record refers to its baseline by place. When that place is not in this run's list, the
      // name stored with the record itself is shown, so the list is never read past its end.
      const std::string against =
          c.against < run.baselines.size() ? run.baselines[c.against].label : c.baseline;
      const auto p_text = [](double p_value) {
        // Three decimals would turn 0.0004 into "0.000", which reads like an impossible zero; such
        // values are shown as below 0.001. The text holds an entity, so it is markup already and
        // must not be escaped again.
        return p_value < 0.001 ? std::string("&lt; 0.001") : fixed(p_value, 3);
      };
      // No interval is "-", as in the table.
      const std::string interval = interval_words(c, " &#8211; ");
      // The program's name is a row heading without a label: on a narrow screen it becomes the
      // title of the card, and the labelled cells follow under it.
      rows += "<tr class=\"verdict\" data-verdict=\"" + escaped_markup(c.verdict) + "\"><th scope=\"row\">" +
              escaped_markup(p.program.name) + "</th>" +
              labelled_cell("against", escaped_markup(printable_text(against)), false) +
              labelled_cell("figure", figure_words(c.figure), false) +
              labelled_cell("ratio", fixed(c.ratio, 3) + "&#215;", true) +
              labelled_cell("95% interval", interval.empty() ? "-" : interval, true) +
              labelled_cell("p", p_text(c.p_value), true) +
              labelled_cell("p (Holm)", p_text(c.p_adjusted), true) +
              labelled_cell("verdict", verdict_words(c.verdict), false) + "</tr>\n";
    }
  }
  if (rows.empty()) return {};
  std::string out =
      "<section id=\"verdicts\">\n<h2>Verdicts</h2>\n<p>The ratio is this run's figure divided by the "
      "earlier "
      "one's: below 1 is faster now. &#9650; marks slower, &#9660; faster.</p>\n<ul class=\"notes\">\n";
  for (const std::string& line : comparison_summaries(run)) out += "<li>" + escaped_markup(line) + "</li>\n";
  out +=
      "</ul>\n<div class=\"table-wrap\">\n<table class=\"cards\">\n"
      "<thead><tr><th scope=\"col\">program</th><th scope=\"col\">against</th><th scope=\"col\">figure</th>"
      "<th scope=\"col\" class=\"num\">ratio</th><th scope=\"col\" class=\"num\">95% interval</th>"
      "<th scope=\"col\" class=\"num\">p</th><th scope=\"col\" class=\"num\">p (Holm)</th>"
      "<th scope=\"col\">verdict</th></tr></thead>\n<tbody>\n";
  return out + rows + "</tbody>\n</table>\n</div>\n</section>\n";
}

// Puts the sections together in reading order, from the verdicts to the details. Parts that depend
// on the run, such as comparisons, warnings, failures and skipped programs, vanish when empty, so
// a plain run without baselines gives a short page.
std::string html_page(const ComparedRun& run) {
  const SuiteResults& results = run.results;
  std::string body = "<header>\n<h1>Benchmark results</h1>\n<p>" + escaped_markup(results.context.date) +
                     "; " + runs_word(static_cast<std::size_t>(results.repeat)) +
                     " per program</p>\n</header>\n";
  body += answer_section(run);
  body +=
      "<section id=\"results\">\n<h2>Results</h2>\n" + answer_table(run) +
      "<details class=\"all-columns\">\n<summary>Every column: workload, build, passes or calls, min, max, "
      "MAD, ns/unit, clock step" +
      (run.baselines.empty() ? "" : ", and each earlier median and interval") + "</summary>\n" +
      every_column_table(run) + "</details>\n</section>\n";
  body += verdicts_html(run);

  body += list_section("warnings", "Warnings", warning_lines(results));

  body +=
      "<section id=\"runs\">\n<h2>Runs</h2>\n<p>Every run of each program, in milliseconds; each program has "
      "an axis of its own.</p>\n" +
      legend();
  // The place is counted over all programs, failed ones too, so that it agrees with the links in
  // the table.
  for (std::size_t i = 0; i < results.programs.size(); ++i) {
    const ProgramResult& p = results.programs[i];
    if (p.ok) body += program_plot(p, i, run.baselines);
  }
  body += "</section>\n";

  body += "<section id=\"context\">\n<h2>Context</h2>\n<dl class=\"context\">\n";
  for (const ContextItem& item : context_items(run)) {
    body += "<dt>" + escaped_markup(item.label) + "</dt><dd>" + escaped_markup(item.value) + "</dd>\n";
  }
  body += "</dl>\n</section>\n";

  // Failures and skipped programs are joined here as plain text, name and reason, and are escaped
  // by list_section; escaping them here as well would show the entities to the reader.
  std::vector<std::string> failed;
  for (const ProgramResult& p : results.programs) {
    if (!p.ok) failed.push_back(p.program.name + ": " + p.failure);
  }
  body += list_section("failed", "Failed", failed);
  std::vector<std::string> skipped;
  for (const SkippedProgram& s : results.skipped) skipped.push_back(s.program + ": " + s.reason);
  body += list_section("skipped", "Skipped (not a failure)", skipped);
  body += list_section("not-run", "Only in earlier results", only_earlier(run));
  // The note explains something that concerns only some results, so it is added only when a
  // program here calls for it.
  if (any_single_clock(results)) {
    body += "<section id=\"clock-steps\">\n<h2>Clock steps</h2>\n<p>" + escaped_markup(clock_steps_note()) +
            "</p>\n</section>\n";
  }
  return page("Benchmark results, " + results.context.date, body);
}

// The way for other pages, such as the history, to get the same frame, style and marks. The body
// must be finished markup, and the extra style is placed after the common one.
std::string html_document(const std::string& title, const std::string& body, const std::string& more_style) {
  return page(title, body, more_style);
}

}  // namespace suite
