/*
 * Turns the results of a run into text for people, spreadsheets and browsers. The plain and
 * Markdown reports share one list of columns from table_columns, whose cells stand in the order of
 * results.programs, so that index r means the same program in each column. The plain report then
 * moves columns into a legend until the table fits, while Markdown prints them all. CSV and SVG
 * read the results directly. Comparisons are made beforehand by compare_results and handed to the
 * two reports; no state is kept between calls.
 */
#include "suite/exports.h"

#include <algorithm>  // std::max
#include <cstdio>     // std::snprintf for numbers
#include <sstream>    // words of a line to wrap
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
  // Works from the right, so an inserted comma does not shift the places still to come: 15000001
  // has 8 digits, and the commas go in at 5 and then at 2. Stopping before 0 keeps a comma from
  // standing in front of the first digit.
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
  return digits;
}

// Failed programs are left out so that they cannot set the scale of the bars. The result is 0 when
// no program succeeded, and both bar and svg_chart test for that before they divide by it.
double longest_median(const SuiteResults& results) {
  double longest = 0;
  for (const ProgramResult& p : results.programs) {
    if (p.ok) longest = std::max(longest, p.summary.median);
  }
  return longest;
}

std::string bar(const ProgramResult& p, double longest) {
  if (!p.ok || longest <= 0) return {};
  // Clamped, since a results file read back may hold any median.
  const double share = std::clamp(p.summary.median / longest, 0.0, 1.0);
  // Rounded to the nearest whole mark, and at least one, so that a very short run still shows: a
  // share of 0.5 gives 15.5, cut to 15 marks; a share of 0.01 gives 0.8, cut to 0 and raised to 1.
  const int length = std::max(1, static_cast<int>(share * bar_width + 0.5));
  return std::string(static_cast<std::size_t>(length), '#');
}

// One column of the table: its heading, a cell per program, and when it may
// move into the legend to make room (0: never; lower ranks move first).
struct Column {
  std::string heading;
  std::vector<std::string> cells;
  bool numeric = false;
  int drop_rank = 0;
  bool in_legend = true;  // shown in the legend once dropped
};

// An earlier median of 120 ms with a ratio of 0.95 reads "120.0 0.950x". A program that
// compare_results left out, because it is missing or failed in one of the runs, has no entry and
// gets "-".
std::string comparison_cell(const Comparison& comparison, const std::string& program) {
  const auto median = comparison.median.find(program);
  const auto ratio = comparison.ratio.find(program);
  if (median == comparison.median.end() || ratio == comparison.ratio.end()) return "-";
  return fixed(median->second, 1) + " " + fixed(ratio->second, 3) + "x";
}

// Builds the columns in the order in which they are shown. The ranks given here decide what
// plain_report gives up first: the bar, then build, workload, clock step and so on. Columns of
// rank 0 (program, printed, CPU ms and the median) stay at any width.
std::vector<Column> table_columns(const SuiteResults& results, const std::vector<Comparison>& comparisons) {
  const double longest = longest_median(results);
  const bool repeated = results.repeat > 1;
  std::vector<Column> columns;
  // Calls `cell` for all programs before it returns, so the lambdas passed in may hold references
  // to locals such as `longest` or the loop's `comparison`.
  auto add = [&](std::string heading, bool numeric, int rank, auto cell) {
    Column column{std::move(heading), {}, numeric, rank};
    for (const ProgramResult& p : results.programs) column.cells.push_back(cell(p));
    columns.push_back(std::move(column));
  };
  // Wraps a formatter so that a failed program shows "-" and the formatter is not called for it;
  // its summary is then not read at all.
  auto when_ok = [](auto cell) {
    return [cell](const ProgramResult& p) { return p.ok ? cell(p) : std::string("-"); };
  };
  add("program", false, 0, [](const ProgramResult& p) { return p.program; });
  add("workload", false, 3, [](const ProgramResult& p) { return p.workload; });
  add("build (K/A, pass, test)", false, 2, [](const ProgramResult& p) { return p.build; });
  add("passes/calls", true, 5, [](const ProgramResult& p) { return grouped(p.work); });
  add("printed", false, 0, [](const ProgramResult& p) { return p.ok ? p.median_printed() : std::string("FAILED"); });
  add("CPU ms", true, 0, when_ok([](const ProgramResult& p) {
        return p.has_usage() ? fixed(p.cpu_median_ms(), 1) : std::string("-");
      }));
  add(repeated ? "median ms" : "ms", true, 0, when_ok([](const ProgramResult& p) { return fixed(p.summary.median, 1); }));
  // With a single run the minimum and maximum equal the median and the deviation is 0, so the
  // spread columns appear only for repeated runs.
  if (repeated) {
    add("min ms", true, 7, when_ok([](const ProgramResult& p) { return fixed(p.summary.minimum, 1); }));
    add("max ms", true, 8, when_ok([](const ProgramResult& p) { return fixed(p.summary.maximum, 1); }));
    add("MAD ms", true, 9, when_ok([](const ProgramResult& p) { return fixed(p.summary.median_absolute_deviation, 1); }));
  }
  add("ns/unit", true, 6, when_ok([](const ProgramResult& p) { return fixed(p.nanoseconds_per_unit(), 2); }));
  add("clock step", false, 4, [](const ProgramResult& p) { return p.resolution; });
  for (std::size_t i = 0; i < comparisons.size(); ++i) {
    const Comparison& comparison = comparisons[i];
    // The ranks fall from left to right and lie above all the fixed ones: three comparisons get
    // 13, 12 and 11, so "vs [3]" leaves the table first and "vs [1]" last, after the spread
    // columns with 7 to 9.
    add("vs [" + std::to_string(i + 1) + "]", true, 10 + static_cast<int>(comparisons.size() - i),
        [&](const ProgramResult& p) { return comparison_cell(comparison, p.program); });
  }
  add("bar", false, 1, [&](const ProgramResult& p) { return bar(p, longest); });
  // Reaches the bar through back(), so the bar must stay the last column added before this line.
  columns.back().in_legend = false;  // a picture of the medians, which stay
  return columns;
}

std::string padded(const std::string& text, std::size_t width, bool right) {
  // The sizes are unsigned, so the test comes before the subtraction: a text wider than the column
  // would otherwise ask for a huge fill. Such a text is returned whole, not cut.
  const std::string fill(width > text.size() ? width - text.size() : 0, ' ');
  return right ? fill + text : text + fill;
}

// The heading counts too, so a column keeps the width of its title when its cells are shorter or
// there are no programs.
std::size_t column_width(const Column& column) {
  std::size_t width = column.heading.size();
  for (const std::string& cell : column.cells) width = std::max(width, cell.size());
  return width;
}

// The width of the table's lines: the columns two blanks apart.
std::size_t table_width(const std::vector<Column>& columns) {
  std::size_t total = 0;
  for (const Column& column : columns) total += column_width(column) + 2;
  // The last column has no gap after it, so one gap is taken off again: columns of 7 and 4 give 9
  // + 6 - 2 = 13. The test keeps an empty list from wrapping below zero.
  return total > 0 ? total - 2 : 0;
}

// `text` broken at blanks into lines of at most `width` characters: its
// first `prefix` characters stay as they are, the lines after the first are
// indented by `indent`, and a word longer than a line is cut. Width 0: the
// text as it is.
std::string wrapped(const std::string& text, std::size_t width, std::size_t prefix, std::size_t indent) {
  if (width == 0 || text.size() <= width) return text + "\n";
  // Capping both at half the width leaves room for at least one character on a fresh line. The
  // loop below depends on this: with no room it would cut nothing off a long word and never end.
  prefix = std::min(prefix, width / 2);
  indent = std::min(indent, width / 2);
  std::string out;
  std::string line = text.substr(0, prefix);
  bool has_word = false;
  std::istringstream words(text.substr(prefix));
  std::string word;
  while (words >> word) {
    while (!word.empty()) {
      // Counts the blank that would go before the word, so that a word which fits exactly does not
      // push the line one character over.
      const std::size_t used = line.size() + (has_word ? 1 : 0);
      const std::size_t room = used < width ? width - used : 0;
      if (word.size() <= room) {
        if (has_word) line += ' ';
        line += word;
        has_word = true;
        word.clear();
        continue;
      }
      // A word that does not fit is cut only when the line holds no other word; else the line is
      // closed and the word is tried again on the next. With width 10 and indent 2, "abcdefghijkl
      // mn" becomes "abcdefghij" and then "  kl mn".
      if (!has_word) {
        line += word.substr(0, room);
        word.erase(0, room);
      }
      out += line + "\n";
      line = std::string(indent, ' ');
      has_word = false;
    }
  }
  // A line that holds nothing but its prefix or indent is not written.
  if (has_word) out += line + "\n";
  return out;
}

// Every line of `text` wrapped to `width`: a context line ("Label:" in ten
// characters) under its value, any other under its own text.
std::string wrapped_lines(const std::string& text, std::size_t width) {
  if (width == 0) return text;
  std::string out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // A blank line has no first non-blank character, and the search then returns npos; the minimum
    // turns that into the line's own length, so an empty line passes through as a bare line break.
    const std::size_t lead = std::min(line.find_first_not_of(' '), line.size());
    const std::size_t colon = line.find(':');
    // Recognises the layout made by context_line: text from the first character, a colon within
    // the first ten, and a blank as the tenth. "Compiler:" has nine characters and just fits, so a
    // longer label would not be recognised and its value would wrap at a smaller indent.
    if (lead == 0 && colon != std::string::npos && colon < 10 && line.size() > 10 && line[9] == ' ') {
      out += wrapped(line, width, 10, 10);
    } else {
      out += wrapped(line, width, lead, lead + 2);
    }
  }
  return out;
}

std::string context_line(const std::string& label, const std::string& value, bool markdown) {
  // An empty label gets no colon, only the ten blanks, so its value lines up under the one above.
  // The 10 here must agree with the test in wrapped_lines.
  return markdown ? "- **" + label + "**: " + value + "\n" : padded(label.empty() ? label : label + ":", 10, false) + value + "\n";
}

// Empty caches, kernel and load are left out altogether, while an empty governor or empty flags
// are put into words, since those lines are printed in any case.
std::string context_text(const SuiteResults& results, const std::vector<Comparison>& comparisons, bool markdown) {
  const RunContext& c = results.context;
  std::string out;
  out += context_line("CPU", c.cpu + " (" + std::to_string(c.cores) + " cores)", markdown);
  if (!c.caches.empty()) out += context_line("Caches", c.caches, markdown);
  if (!c.kernel.empty()) out += context_line("Kernel", c.kernel, markdown);
  out += context_line("Compiler", c.compiler + ", " + c.build_type + " flags: " + (c.flags.empty() ? "none" : c.flags), markdown);
  out += context_line("Commit", c.commit, markdown);
  out += context_line("Date", c.date, markdown);
  out += context_line("Governor", c.governor.empty() ? "not shown by this system" : c.governor, markdown);
  if (!c.load.empty()) out += context_line("Load", c.load, markdown);
  out += context_line("Runs", std::to_string(results.repeat) + " per program", markdown);
  for (std::size_t i = 0; i < comparisons.size(); ++i) {
    const Comparison& comparison = comparisons[i];
    // In plain text the first comparison carries the label and the others line up beneath it; in
    // Markdown each is a list item of its own and needs the label.
    const std::string label = markdown || i == 0 ? "Compared" : "";
    const std::string file = comparison.file.empty() ? "" : comparison.file + ": ";
    out += context_line(label, "[" + std::to_string(i + 1) + "] " + file + comparison.earlier, markdown);
  }
  if (!comparisons.empty()) {
    const std::string note = "\"vs [N]\": the median of earlier run N, ms, and this median / that median; "
                             "below 1 is faster now";
    out += markdown ? "- " + note + "\n" : padded("", 10, false) + note + "\n";
  }
  return out;
}

// Width 0: the plain table's own line breaks.
std::string notes_text(const SuiteResults& results, bool markdown, std::size_t width = 0) {
  const std::string item = markdown ? "- " : "  ";
  std::string out;
  // A copy, because the programs' warnings are added to it: those of the whole run come first,
  // then those of the programs in their order.
  std::vector<std::string> warnings = results.context.warnings;
  for (const ProgramResult& p : results.programs) warnings.insert(warnings.end(), p.warnings.begin(), p.warnings.end());
  if (!warnings.empty()) {
    out += "\nWarnings:\n";
    for (const std::string& w : warnings) out += item + w + "\n";
  }
  bool any_failed = false;
  for (const ProgramResult& p : results.programs) {
    if (p.ok) continue;
    // Written at the first failure found, so a run without failures gets no heading.
    if (!any_failed) out += "\nFailed:\n";
    any_failed = true;
    out += item + p.program + ": " + p.failure + "\n";
  }
  // The paragraph explains the word "single" in the clock step column, so it is added only if at
  // least one program's resolution contains that word.
  if (std::any_of(results.programs.begin(), results.programs.end(),
                  [](const ProgramResult& p) { return p.resolution.find("single") != std::string::npos; })) {
    out += "\n" + wrapped("Clock steps: the tick count and the ms clock step by 1 ms, the time of day by 1/100 s, the "
                          "timer ticks by 65536/1193180 s (~1/18.2 s). \"single\" marks programs that keep seconds "
                          "since midnight in single precision, which holds only multiples of 1/256 s from 09:06:08 "
                          "and of 1/128 s from 18:12:16; the step shown is the one at the time of this run.",
                          width > 0 ? width : 100, 0, 0);
  }
  out += skipped_note(results, markdown);
  return out;
}

// A field with a comma, quote or line break is put in quotes and its own quotes are doubled: 5"
// disk becomes "5"" disk". Other fields stay bare.
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Works byte by byte, which leaves multi-byte UTF-8 characters whole, as none of their bytes
// equals one of the four escaped characters.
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

Comparison compare_results(const SuiteResults& current, const SuiteResults& earlier, std::string file) {
  Comparison comparison;
  comparison.file = std::move(file);
  const RunContext& e = earlier.context;
  comparison.earlier = e.cpu + ", " + e.compiler + " " + e.build_type + ", commit " + e.commit + ", " + e.date;
  for (const ProgramResult& now : current.programs) {
    for (const ProgramResult& then : earlier.programs) {
      // The test for a positive earlier median guards the division below. Both maps are filled
      // together, so a program is in both or in neither: 200 ms earlier and 150 ms now store 200
      // and 0.75. If a name occurs more than once, the last usable pair stays.
      if (now.program == then.program && now.ok && then.ok && then.summary.median > 0) {
        comparison.median[now.program] = then.summary.median;
        comparison.ratio[now.program] = now.summary.median / then.summary.median;
      }
    }
  }
  return comparison;
}

std::string skipped_note(const SuiteResults& results, bool markdown) {
  if (results.skipped.empty()) return {};
  std::string out = "\nSkipped (not a failure):\n";
  for (const SkippedProgram& s : results.skipped) out += (markdown ? "- " : "  ") + s.program + ": " + s.reason + "\n";
  return out;
}

std::string plain_report(const SuiteResults& results, const std::vector<Comparison>& comparisons, int width) {
  std::vector<Column> columns = table_columns(results, comparisons);
  // A width from 1 to 79 is raised to 80; 0 or less means no limit, which skips the loop below and
  // the wrapping.
  const std::size_t fit = width > 0 ? static_cast<std::size_t>(std::max(width, narrowest_width)) : 0;
  // Move the least needed column into the legend until the table fits.
  std::vector<Column> dropped;
  // Each pass takes out one column and measures again, since the gain depends on that column's own
  // width. It ends when the table fits or when only columns of rank 0 remain; in the second case
  // the table stays wider than `fit`.
  while (fit > 0 && table_width(columns) > fit) {
    auto least = columns.end();
    for (auto c = columns.begin(); c != columns.end(); ++c) {
      if (c->drop_rank > 0 && (least == columns.end() || c->drop_rank < least->drop_rank)) least = c;
    }
    if (least == columns.end()) break;
    // Moved out before the erase, which destroys the element and invalidates the iterators; the
    // search therefore starts again from the beginning. The order of `dropped` becomes the order
    // of the fields in the legend.
    dropped.push_back(std::move(*least));
    columns.erase(least);
  }
  std::string out = wrapped_lines(context_text(results, comparisons, false), fit) + "\n";
  // Measured after the dropping, so that the widths match the columns that are left.
  std::vector<std::size_t> widths;
  for (const Column& column : columns) widths.push_back(column_width(column));
  // Row 0 is the headings and row r shows program r - 1, hence one round more than there are
  // programs.
  for (std::size_t r = 0; r <= results.programs.size(); ++r) {
    std::string line;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const std::string& text = r == 0 ? columns[i].heading : columns[i].cells[r - 1];
      line += i + 1 == columns.size() ? text : padded(text, widths[i], r > 0 && columns[i].numeric) + "  ";
    }
    // Removes the padding left when the last cells are empty, as with the bar of a failed program.
    // If the whole line is blank, npos + 1 is 0 and an empty line remains.
    out += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    if (r == 0) out += std::string(table_width(columns), '-') + "\n";
  }
  std::string legend;
  for (std::size_t r = 0; r < results.programs.size(); ++r) {
    std::string fields;
    for (const Column& column : dropped) {
      if (!column.in_legend || column.cells[r].empty()) continue;
      fields += (fields.empty() ? "" : "; ") + column.heading + " " + column.cells[r];
    }
    // Keeps the two leading blanks as a prefix, because splitting into words would swallow them,
    // and indents further lines by six so that they stand apart from the next program. Columns are
    // dropped only under a limit, so `fit` is above 0 here.
    if (!fields.empty()) legend += wrapped("  " + results.programs[r].program + ": " + fields, fit, 2, 6);
  }
  if (!legend.empty()) out += "\nColumns moved here to fit the terminal (redirected, the table shows them all):\n" + legend;
  // The clock paragraph in the notes is already broken to `fit`, so its lines pass the second
  // wrapping unchanged; the warnings and failures are wrapped here for the first time.
  return out + wrapped_lines(notes_text(results, false, fit), fit);
}

std::string markdown_report(const SuiteResults& results, const std::vector<Comparison>& comparisons) {
  const std::vector<Column> columns = table_columns(results, comparisons);
  std::string out = context_text(results, comparisons, true) + "\n|";
  for (const Column& column : columns) out += " " + column.heading + " |";
  out += "\n|";
  for (const Column& column : columns) out += column.numeric ? " ---: |" : " --- |";
  out += "\n";
  for (std::size_t r = 0; r < results.programs.size(); ++r) {
    out += "|";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      std::string cell = columns[i].cells[r];
      // Backticks keep characters in a program's name and the # marks of the bar from being read
      // as markup. An empty cell is left alone, since two backticks with nothing between them
      // would show as they are.
      if ((columns[i].heading == "bar" || i == 0) && !cell.empty()) cell = "`" + cell + "`";
      std::string escaped;
      // A bare | would end the cell, even between backticks, and shift the rest of the row.
      for (const char c : cell) escaped += c == '|' ? std::string("\\|") : std::string(1, c);
      out += " " + escaped + " |";
    }
    out += "\n";
  }
  return out + notes_text(results, true);
}

std::string csv_text(const SuiteResults& results) {
  // A quantity without measurements gives an empty field, which a reader can tell from a measured
  // 0.000.
  const auto measured = [](const std::vector<double>& runs) {
    return runs.empty() ? std::string() : fixed(median_of(runs), 3);
  };
  std::string out =
      "program,workload,build,work,work_unit,ok,failure,runs,printed_median_run,median_ms,min_ms,max_ms,mad_ms,"
      "ns_per_unit,cpu_median_ms,wall_median_ms,user_median_ms,system_median_ms,peak_rss_kib,resolution,step_ms,"
      "warnings,cpu,cores,compiler,flags,commit,date\n";
  const RunContext& c = results.context;
  for (const ProgramResult& p : results.programs) {
    std::string warnings;
    for (const std::string& w : p.warnings) warnings += (warnings.empty() ? "" : "; ") + w;
    // These must stay in the order of the header above, as nothing but position ties a value to
    // its name. A failed program leaves the summary fields and ns_per_unit empty but keeps its
    // row. The memory figure is the highest of the runs, not their median, and the run's context
    // is repeated in each row.
    const std::vector<std::string> fields{
        p.program, p.workload, p.build, std::to_string(p.work), p.work_unit, p.ok ? "true" : "false", p.failure,
        std::to_string(p.times_ms.size()), p.median_printed(),
        p.ok ? fixed(p.summary.median, 3) : "", p.ok ? fixed(p.summary.minimum, 3) : "",
        p.ok ? fixed(p.summary.maximum, 3) : "", p.ok ? fixed(p.summary.median_absolute_deviation, 3) : "",
        p.ok ? fixed(p.nanoseconds_per_unit(), 4) : "", measured(p.cpu_ms()), measured(p.wall_ms),
        measured(p.user_ms), measured(p.system_ms),
        p.peak_rss_kib.empty() ? "" : fixed(*std::max_element(p.peak_rss_kib.begin(), p.peak_rss_kib.end()), 0),
        p.resolution, fixed(p.step_ms, 4), warnings, c.cpu,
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
  // Room for the titles, one row per program and a footer: three programs give 70 + 90 + 40 = 200.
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
    // A failed program keeps its row, with a word in place of the bar, so the rows stay in step
    // with the axis, whose length counts all programs.
    if (!p.ok) {
      out += "<text x=\"" + std::to_string(label_width) + "\" y=\"" + std::to_string(y + 19) +
             "\" fill=\"#c00000\">failed</text>\n";
      continue;
    }
    // The longest median fills the 440 units: if it is 200 ms, a median of 50 ms gives a bar of
    // 110, and its figure starts at 400 + 110 + 6 = 516. Below, the bar is drawn at least 1 unit
    // wide so that it stays visible.
    const double length = longest > 0 ? p.summary.median / longest * bar_area : 0;
    // Any workload other than "loop" gets the second colour, so a new kind needs a branch here and
    // a word in the footer text below.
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
