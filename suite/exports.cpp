#include "suite/exports.h"

#include <algorithm>  // std::max
#include <cstdio>     // std::snprintf for numbers
#include <vector>     // table cells

#include "suite/catalog.h"

namespace suite {

namespace {

constexpr int bar_width = 30;

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// 15000001 as "15,000,001", so the counts read at a glance.
std::string grouped(std::int64_t value) {
  std::string digits = std::to_string(value);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
  return digits;
}

double longest_median(const SuiteResults& results) {
  double longest = 0;
  for (const ProgramResult& p : results.programs) {
    if (p.ok) longest = std::max(longest, p.summary.median);
  }
  return longest;
}

std::string bar(const ProgramResult& p, double longest) {
  if (!p.ok || longest <= 0) return {};
  const int length = std::max(1, static_cast<int>(p.summary.median / longest * bar_width + 0.5));
  return std::string(static_cast<std::size_t>(length), '#');
}

std::string ratio_text(const std::optional<Comparison>& comparison, const std::string& program) {
  if (!comparison) return {};
  const auto found = comparison->ratio.find(program);
  return found == comparison->ratio.end() ? "-" : fixed(found->second, 3) + "x";
}

std::vector<std::string> header_cells(const SuiteResults& results, bool compare) {
  std::vector<std::string> header{"program", "workload", "build (K/A, pass, test)", "passes/calls", "printed"};
  if (results.repeat > 1) {
    header.insert(header.end(), {"median ms", "min ms", "max ms", "MAD ms"});
  } else {
    header.push_back("ms");
  }
  header.insert(header.end(), {"ns/unit", "clock step"});
  if (compare) header.push_back("vs earlier");
  header.push_back("bar");
  return header;
}

std::vector<std::string> row_cells(const ProgramResult& p, const SuiteResults& results,
                                   const std::optional<Comparison>& comparison, double longest) {
  std::vector<std::string> row{p.program, p.workload, p.build, grouped(p.work)};
  const std::size_t statistics = results.repeat > 1 ? 4 : 1;
  if (p.ok) {
    row.push_back(p.median_printed());
    row.push_back(fixed(p.summary.median, 1));
    if (statistics > 1) {
      row.insert(row.end(), {fixed(p.summary.minimum, 1), fixed(p.summary.maximum, 1),
                             fixed(p.summary.median_absolute_deviation, 1)});
    }
    row.push_back(fixed(p.nanoseconds_per_unit(), 2));
  } else {
    row.push_back("FAILED");
    row.insert(row.end(), statistics + 1, "-");
  }
  row.push_back(p.resolution);
  if (comparison) row.push_back(ratio_text(comparison, p.program));
  row.push_back(bar(p, longest));
  return row;
}

// Columns whose text is a number are right-aligned.
bool is_numeric_column(const std::string& heading) {
  return heading == "passes/calls" || heading.ends_with("ms") || heading == "ns/unit" || heading == "vs earlier";
}

std::string padded(const std::string& text, std::size_t width, bool right) {
  const std::string fill(width > text.size() ? width - text.size() : 0, ' ');
  return right ? fill + text : text + fill;
}

std::vector<std::vector<std::string>> table_rows(const SuiteResults& results,
                                                 const std::optional<Comparison>& comparison) {
  std::vector<std::vector<std::string>> rows{header_cells(results, comparison.has_value())};
  const double longest = longest_median(results);
  for (const ProgramResult& p : results.programs) rows.push_back(row_cells(p, results, comparison, longest));
  return rows;
}

std::string context_line(const std::string& label, const std::string& value, bool markdown) {
  return markdown ? "- **" + label + "**: " + value + "\n" : padded(label + ":", 10, false) + value + "\n";
}

std::string context_text(const SuiteResults& results, const std::optional<Comparison>& comparison, bool markdown) {
  const RunContext& c = results.context;
  std::string out;
  out += context_line("CPU", c.cpu + " (" + std::to_string(c.cores) + " cores)", markdown);
  out += context_line("Compiler", c.compiler + ", " + c.build_type + " flags: " + (c.flags.empty() ? "none" : c.flags), markdown);
  out += context_line("Commit", c.commit, markdown);
  out += context_line("Date", c.date, markdown);
  out += context_line("Governor", c.governor.empty() ? "not shown by this system" : c.governor, markdown);
  out += context_line("Runs", std::to_string(results.repeat) + " per program", markdown);
  if (comparison) {
    out += context_line("Compared", comparison->earlier + " (ratio = this median / earlier median; below 1 is faster)",
                        markdown);
  }
  return out;
}

std::string notes_text(const SuiteResults& results, bool markdown) {
  const std::string item = markdown ? "- " : "  ";
  std::string out;
  std::vector<std::string> warnings = results.context.warnings;
  for (const ProgramResult& p : results.programs) warnings.insert(warnings.end(), p.warnings.begin(), p.warnings.end());
  if (!warnings.empty()) {
    out += "\nWarnings:\n";
    for (const std::string& w : warnings) out += item + w + "\n";
  }
  bool any_failed = false;
  for (const ProgramResult& p : results.programs) {
    if (p.ok) continue;
    if (!any_failed) out += "\nFailed:\n";
    any_failed = true;
    out += item + p.program + ": " + p.failure + "\n";
  }
  if (std::any_of(results.programs.begin(), results.programs.end(),
                  [](const ProgramResult& p) { return p.resolution.find("single") != std::string::npos; })) {
    out += "\nClock steps: the tick count and the ms clock step by 1 ms, the time of day by 1/100 s, the timer\n"
           "ticks by 65536/1193180 s (~1/18.2 s). \"single\" marks programs that keep seconds since midnight in\n"
           "single precision, which holds only multiples of 1/256 s from 09:06:08 and of 1/128 s from 18:12:16;\n"
           "the step shown is the one at the time of this run.\n";
  }
  out += "\n" + windowed_note();
  return out;
}

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string xml_text(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

Comparison compare_results(const SuiteResults& current, const SuiteResults& earlier) {
  Comparison comparison;
  const RunContext& e = earlier.context;
  comparison.earlier = e.cpu + ", " + e.compiler + " " + e.build_type + ", commit " + e.commit + ", " + e.date;
  for (const ProgramResult& now : current.programs) {
    for (const ProgramResult& then : earlier.programs) {
      if (now.program == then.program && now.ok && then.ok && then.summary.median > 0) {
        comparison.ratio[now.program] = now.summary.median / then.summary.median;
      }
    }
  }
  return comparison;
}

std::string windowed_note() {
  std::string out = "Windowed programs (not run here; they need a display):\n";
  for (const ProgramInfo& p : catalogue()) {
    if (p.kind != ProgramKind::windowed) continue;
    out += "  " + padded(p.name, 9, false) + " (" + p.build + "): start ./" + p.name +
           " on a display, click Start, read Time on the window\n";
  }
  return out;
}

std::string plain_report(const SuiteResults& results, const std::optional<Comparison>& comparison) {
  const auto rows = table_rows(results, comparison);
  std::vector<std::size_t> widths(rows.front().size(), 0);
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  std::string out = context_text(results, comparison, false) + "\n";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::string line;
    for (std::size_t i = 0; i < rows[r].size(); ++i) {
      const bool last = i + 1 == rows[r].size();
      const bool right = r > 0 && is_numeric_column(rows.front()[i]);
      line += last ? rows[r][i] : padded(rows[r][i], widths[i], right) + "  ";
    }
    out += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    if (r == 0) {
      std::size_t total = 0;
      for (const std::size_t w : widths) total += w + 2;
      out += std::string(total - 2, '-') + "\n";
    }
  }
  return out + notes_text(results, false);
}

std::string markdown_report(const SuiteResults& results, const std::optional<Comparison>& comparison) {
  const auto rows = table_rows(results, comparison);
  std::string out = context_text(results, comparison, true) + "\n";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    out += "|";
    for (std::size_t i = 0; i < rows[r].size(); ++i) {
      std::string cell = rows[r][i];
      if (r > 0 && rows.front()[i] == "bar" && !cell.empty()) cell = "`" + cell + "`";
      if (r > 0 && i == 0) cell = "`" + cell + "`";
      std::string escaped;
      for (const char c : cell) escaped += c == '|' ? std::string("\\|") : std::string(1, c);
      out += " " + escaped + " |";
    }
    out += "\n";
    if (r == 0) {
      out += "|";
      for (const std::string& heading : rows.front()) out += is_numeric_column(heading) ? " ---: |" : " --- |";
      out += "\n";
    }
  }
  return out + notes_text(results, true);
}

std::string csv_text(const SuiteResults& results) {
  std::string out =
      "program,workload,build,work,work_unit,ok,failure,runs,printed_median_run,median_ms,min_ms,max_ms,mad_ms,"
      "ns_per_unit,resolution,step_ms,warnings,cpu,cores,compiler,flags,commit,date\n";
  const RunContext& c = results.context;
  for (const ProgramResult& p : results.programs) {
    std::string warnings;
    for (const std::string& w : p.warnings) warnings += (warnings.empty() ? "" : "; ") + w;
    const std::vector<std::string> fields{
        p.program, p.workload, p.build, std::to_string(p.work), p.work_unit, p.ok ? "true" : "false", p.failure,
        std::to_string(p.times_ms.size()), p.median_printed(),
        p.ok ? fixed(p.summary.median, 3) : "", p.ok ? fixed(p.summary.minimum, 3) : "",
        p.ok ? fixed(p.summary.maximum, 3) : "", p.ok ? fixed(p.summary.median_absolute_deviation, 3) : "",
        p.ok ? fixed(p.nanoseconds_per_unit(), 4) : "", p.resolution, fixed(p.step_ms, 4), warnings, c.cpu,
        std::to_string(c.cores), c.compiler, c.flags, c.commit, c.date};
    for (std::size_t i = 0; i < fields.size(); ++i) {
      out += i ? "," : "";  // appended apart: GCC 12 with LTO warns falsely on "text" + string
      out += csv_field(fields[i]);
    }
    out += "\n";
  }
  return out;
}

std::string svg_chart(const SuiteResults& results) {
  constexpr int width = 960, label_width = 400, bar_area = 440, row_height = 30, top = 70;
  const int height = top + static_cast<int>(results.programs.size()) * row_height + 40;
  const double longest = longest_median(results);
  const RunContext& c = results.context;
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
                    std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
                    std::to_string(height) + "\" font-family=\"sans-serif\" font-size=\"13\">\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  out += "<text x=\"16\" y=\"26\" font-size=\"17\" font-weight=\"bold\">Median time per program, ms (" +
         std::to_string(results.repeat) + (results.repeat == 1 ? " run" : " runs") + " each)</text>\n";
  out += "<text x=\"16\" y=\"48\" fill=\"#555\">" +
         xml_text(c.cpu + "; " + c.compiler + " " + c.flags + "; commit " + c.commit + "; " + c.date) + "</text>\n";
  for (std::size_t i = 0; i < results.programs.size(); ++i) {
    const ProgramResult& p = results.programs[i];
    const int y = top + static_cast<int>(i) * row_height;
    const std::string label = p.program + "  (" + p.build + ")";
    out += "<text x=\"" + std::to_string(label_width - 8) + "\" y=\"" + std::to_string(y + 19) +
           "\" text-anchor=\"end\">" + xml_text(label) + "</text>\n";
    if (!p.ok) {
      out += "<text x=\"" + std::to_string(label_width) + "\" y=\"" + std::to_string(y + 19) +
             "\" fill=\"#c00000\">failed</text>\n";
      continue;
    }
    const double length = longest > 0 ? p.summary.median / longest * bar_area : 0;
    const std::string colour = p.workload == "loop" ? "#4477aa" : "#ee7733";
    out += "<rect x=\"" + std::to_string(label_width) + "\" y=\"" + std::to_string(y + 5) + "\" width=\"" +
           fixed(std::max(length, 1.0), 1) + "\" height=\"" + std::to_string(row_height - 10) + "\" fill=\"" +
           colour + "\"><title>" + xml_text(p.program + ": " + fixed(p.summary.median, 1) + " ms") +
           "</title></rect>\n";
    out += "<text x=\"" + fixed(label_width + std::max(length, 1.0) + 6, 1) + "\" y=\"" + std::to_string(y + 19) +
           "\">" + fixed(p.summary.median, 1) + " ms</text>\n";
  }
  const int axis_bottom = top + static_cast<int>(results.programs.size()) * row_height;
  out += "<line x1=\"" + std::to_string(label_width) + "\" y1=\"" + std::to_string(top) + "\" x2=\"" +
         std::to_string(label_width) + "\" y2=\"" + std::to_string(axis_bottom) + "\" stroke=\"#333\"/>\n";
  out += "<text x=\"16\" y=\"" + std::to_string(axis_bottom + 26) +
         "\" fill=\"#555\">blue: loop workload; orange: fibonacci(40)</text>\n";
  return out + "</svg>\n";
}

}  // namespace suite
