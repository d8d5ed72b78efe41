#include "suite/output/html.h"

#include <algorithm>  // std::min, std::max, std::find_if
#include <cmath>      // std::floor, std::ceil, std::log10, std::pow, std::lround, std::isfinite
#include <map>        // runs stacked at one place

#include "suite/output/chart_axis.h"
#include "suite/output/layout.h"
#include "suite/output/sections.h"
#include "suite/reports/visible_text.h"  // the baselines' labels, shown as text
#include "suite/results/statistics.h"

namespace suite {

namespace {

// Light and dark schemes by the reader's preference, the light one on paper;
// the table scrolls inside its own box on a narrow screen, so the page never
// does; charts are as wide as the page and keep their text at its size (the
// charts place their marks in percentages of their width).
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
dl.context dd{margin-bottom:6px}}
.table-wrap{overflow-x:auto;max-width:100%}
table{border-collapse:collapse;font-size:.82rem}
th,td{padding:3px 5px;border-bottom:1px solid var(--line);text-align:left;vertical-align:top}
thead th{vertical-align:bottom}
td{overflow-wrap:break-word}
.num{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap;min-width:0}
tbody th{position:sticky;left:0;background:var(--bg);min-width:8.5em}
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
// printed time, its CPU time, an earlier run's time, and the ring around an
// outlier, so that each is told by its shape as well as its colour.
constexpr const char* mark_definitions =
    "<svg width=\"0\" height=\"0\" style=\"position:absolute\" aria-hidden=\"true\"><defs>"
    "<circle id=\"mark-printed\" r=\"4.5\"/>"
    "<rect id=\"mark-cpu\" x=\"-4\" y=\"-4\" width=\"8\" height=\"8\"/>"
    "<path id=\"mark-earlier\" d=\"M0,-5.5 L5,4 L-5,4 Z\"/>"
    "<circle id=\"mark-outlier\" r=\"8\"/>"
    "</defs></svg>\n";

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
  if (strip.values.empty()) return out;
  if (strip.step_ms > 0 && (axis.high - axis.low) / strip.step_ms <= most_steps_drawn) {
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
  const std::vector<std::size_t> outliers = outlier_places(strip.values, s, strip.step_ms);
  // Runs at one place are spread up and down, so that each stays visible.
  std::map<long, int> at_place;
  for (std::size_t i = 0; i < strip.values.size(); ++i) {
    const double x = axis.place(strip.values[i]);
    const int k = at_place[std::lround(x * 2)]++;
    const int shift = std::min(2, (k + 1) / 2) * 5 * (k % 2 == 1 ? -1 : 1);
    const std::string where = "x=\"" + percent(x) + "\" y=\"" + std::to_string(middle + shift) + "\"";
    const bool outlier = std::find(outliers.begin(), outliers.end(), i) != outliers.end();
    const std::string title = "<title>run " + std::to_string(i + 1) + ": " + fixed(strip.values[i], 1) +
                              " ms" + (outlier ? ", an outlier" : "") + "</title>";
    out += "<use href=\"#mark-" + strip.mark + "\" class=\"m-" + strip.mark + "\" " + where + ">" + title +
           "</use>\n";
    if (outlier) out += "<use href=\"#mark-outlier\" class=\"m-outlier\" " + where + "/>\n";
  }
  return out;
}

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
  const auto found = std::find_if(results.programs.begin(), results.programs.end(),
                                  [&](const ProgramResult& p) { return p.program.name == name && p.ok; });
  return found == results.programs.end() ? nullptr : &*found;
}

std::string runs_word(std::size_t count) { return std::to_string(count) + (count == 1 ? " run" : " runs"); }

// A program's strip plot: this run's printed and CPU times, then each
// earlier run's, all on one axis in milliseconds.
std::string program_plot(const ProgramResult& p, std::size_t index, const std::vector<Baseline>& baselines) {
  std::vector<Strip> strips;
  strips.push_back(
      {"printed time, this run (" + runs_word(p.runs.size()) + ")", p.times_ms(), "printed", p.step_ms});
  if (p.has_usage()) strips.push_back({"CPU time (user + system), this run", cpu_ms(p), "cpu", 0});
  for (std::size_t i = 0; i < baselines.size(); ++i) {
    const ProgramResult* then = program_named(baselines[i].results, p.program.name);
    if (then == nullptr) continue;
    const std::string which = "[" + std::to_string(i + 1) + "] ";
    const std::string file = printable_text(baselines[i].label);
    strips.push_back({which + "printed time, " + file + " (" + runs_word(then->runs.size()) + ")",
                      then->times_ms(), "earlier", then->step_ms});
    if (then->has_usage()) strips.push_back({which + "CPU time, " + file, cpu_ms(*then), "earlier", 0});
  }
  std::vector<double> all;
  for (const Strip& strip : strips) all.insert(all.end(), strip.values.begin(), strip.values.end());
  const Axis axis = axis_over(all);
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
  if (p.step_ms > 0 && (axis.high - axis.low) / p.step_ms <= most_steps_drawn) caption += " (dashed lines)";
  std::string outliers_text;
  const std::vector<double> times = p.times_ms();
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
    if (!cpu_text.empty())
      outliers_text += (outliers_text.empty() ? "in CPU time " : "; in CPU time ") + cpu_text;
  }
  if (!outliers_text.empty())
    caption += "<br><span class=\"outliers\">Outliers: " + outliers_text + "</span>";
  return "<figure class=\"plot\" id=\"plot-" + std::to_string(index + 1) + "\" data-program=\"" +
         escaped_markup(p.program.name) + "\">\n<figcaption>" + caption + "</figcaption>\n" + svg +
         "</figure>\n";
}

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

std::string results_table(const ComparedRun& run) {
  const SuiteResults& results = run.results;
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
    out += "<tr class=\"program" + std::string(p.ok ? "" : " failed") + "\" data-program=\"" +
           escaped_markup(p.program.name) + "\">";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const std::string cell = escaped_markup(columns[i].cells[r]);
      if (i == 0) {
        // A long name may break after each "_", and only there.
        std::string name;
        for (const char c : cell) name += c == '_' ? std::string("_<wbr>") : std::string(1, c);
        out += "<th scope=\"row\"><a href=\"#plot-" + std::to_string(r + 1) + "\">" + name + "</a></th>";
      } else {
        out += std::string("<td") + (columns[i].numeric ? " class=\"num\"" : "") + ">" + cell + "</td>";
      }
    }
    out += "</tr>\n";
  }
  return out + "</tbody>\n</table>\n</div>\n";
}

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
      const bool here =
          std::any_of(results.programs.begin(), results.programs.end(),
                      [&](const ProgramResult& p) { return p.program.name == then.program.name; });
      if (!here) names += (names.empty() ? "" : ", ") + then.program.name;
    }
    if (!names.empty()) {
      const std::string file = printable_text(run.baselines[i].label);
      notes.push_back("[" + std::to_string(i + 1) + "] " + file + " also holds " + names +
                      ", not run this time");
    }
  }
  return notes;
}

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

}  // namespace

std::string verdicts_html(const ComparedRun& run) {
  std::string rows;
  for (const ProgramResult& p : run.results.programs) {
    for (const ComparisonRecord& c : p.compare) {
      const std::string against =
          c.against < run.baselines.size() ? run.baselines[c.against].label : c.baseline;
      const auto p_text = [](double p_value) {
        return p_value < 0.001 ? std::string("&lt; 0.001") : fixed(p_value, 3);
      };
      rows += "<tr class=\"verdict\" data-verdict=\"" + escaped_markup(c.verdict) + "\"><th scope=\"row\">" +
              escaped_markup(p.program.name) + "</th><td>" + escaped_markup(printable_text(against)) +
              "</td><td>" + figure_words(c.figure) + "</td><td class=\"num\">" + fixed(c.ratio, 3) +
              "&#215;</td><td class=\"num\">" + fixed(c.ci_low, 3) + " &#8211; " + fixed(c.ci_high, 3) +
              "</td><td class=\"num\">" + p_text(c.p_value) + "</td><td class=\"num\">" +
              p_text(c.p_adjusted) + "</td><td>" + verdict_words(c.verdict) + "</td></tr>\n";
    }
  }
  if (rows.empty()) return {};
  std::string out =
      "<section id=\"verdicts\">\n<h2>Verdicts</h2>\n<p>The ratio is this run's figure divided by the "
      "earlier "
      "one's: below 1 is faster now. &#9650; marks slower, &#9660; faster.</p>\n<ul class=\"notes\">\n";
  for (const std::string& line : comparison_summaries(run)) out += "<li>" + escaped_markup(line) + "</li>\n";
  out +=
      "</ul>\n<div class=\"table-wrap\">\n<table>\n"
      "<thead><tr><th scope=\"col\">program</th><th scope=\"col\">against</th><th scope=\"col\">figure</th>"
      "<th scope=\"col\" class=\"num\">ratio</th><th scope=\"col\" class=\"num\">95% interval</th>"
      "<th scope=\"col\" class=\"num\">p</th><th scope=\"col\" class=\"num\">p (Holm)</th>"
      "<th scope=\"col\">verdict</th></tr></thead>\n<tbody>\n";
  return out + rows + "</tbody>\n</table>\n</div>\n</section>\n";
}

std::string html_page(const ComparedRun& run) {
  const SuiteResults& results = run.results;
  std::string body = "<header>\n<h1>Benchmark results</h1>\n<p>" + escaped_markup(results.context.date) +
                     "; " + runs_word(static_cast<std::size_t>(results.repeat)) +
                     " per program</p>\n</header>\n";
  body += "<section id=\"context\">\n<h2>Context</h2>\n<dl class=\"context\">\n";
  for (const ContextItem& item : context_items(run)) {
    body += "<dt>" + escaped_markup(item.label) + "</dt><dd>" + escaped_markup(item.value) + "</dd>\n";
  }
  body += "</dl>\n</section>\n";
  body += "<section id=\"results\">\n<h2>Results</h2>\n" + results_table(run) + "</section>\n";
  body += verdicts_html(run);

  body += list_section("warnings", "Warnings", warning_lines(results));

  body +=
      "<section id=\"runs\">\n<h2>Runs</h2>\n<p>Every run of each program, in milliseconds; each program has "
      "an axis of its own.</p>\n" +
      legend();
  for (std::size_t i = 0; i < results.programs.size(); ++i) {
    const ProgramResult& p = results.programs[i];
    if (p.ok) body += program_plot(p, i, run.baselines);
  }
  body += "</section>\n";

  std::vector<std::string> failed;
  for (const ProgramResult& p : results.programs) {
    if (!p.ok) failed.push_back(p.program.name + ": " + p.failure);
  }
  body += list_section("failed", "Failed", failed);
  std::vector<std::string> skipped;
  for (const SkippedProgram& s : results.skipped) skipped.push_back(s.program + ": " + s.reason);
  body += list_section("skipped", "Skipped (not a failure)", skipped);
  body += list_section("not-run", "Only in earlier results", only_earlier(run));
  if (any_single_clock(results)) {
    body += "<section id=\"clock-steps\">\n<h2>Clock steps</h2>\n<p>" + escaped_markup(clock_steps_note()) +
            "</p>\n</section>\n";
  }
  return page("Benchmark results, " + results.context.date, body);
}

std::string html_document(const std::string& title, const std::string& body, const std::string& more_style) {
  return page(title, body, more_style);
}

}  // namespace suite
