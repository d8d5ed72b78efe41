#include "suite/output/table.h"

#include <algorithm>  // std::max, std::any_of
#include <regex>      // the verdicts counted, to colour
#include <utility>    // the headings with their colours

#include "suite/catalog/build_info.h"  // the command, for where the programs are described

#include "suite/output/layout.h"
#include "suite/output/sections.h"

namespace suite {

namespace {

// The table's lines: the headings, a rule, a row per program; numbers on
// the right of their column, the last one too.
// With `colour`, a cell that has one shows its last word in it, the escapes
// put round that word of the padded cell so that they take no place in the
// layout.
std::string table_text(const SuiteResults& results, const std::vector<Column>& columns, bool colour) {
  std::vector<std::size_t> widths;
  for (const Column& column : columns) widths.push_back(column_width(column));
  std::string out;
  for (std::size_t r = 0; r <= results.programs.size(); ++r) {
    std::string line;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const std::string& text = r == 0 ? columns[i].heading : columns[i].cells[r - 1];
      const bool right = r > 0 && columns[i].numeric;
      const std::string cell =
          i + 1 == columns.size() && !right ? text : padded(text, widths[i], right) + "  ";
      const std::string none;
      const std::string& shade =
          r > 0 && colour && r <= columns[i].colours.size() ? columns[i].colours[r - 1] : none;
      if (shade.empty() || text.empty()) {
        line += cell;
        continue;
      }
      // The cell's last word is its verdict ("1.18-1.23 slower") or "FAILED".
      const std::size_t word = text.rfind(' ') + 1;
      const std::size_t at = (right ? cell.find_first_not_of(' ') : 0) + word;
      line += cell.substr(0, at) + shade + text.substr(word) + colour_reset +
              cell.substr(at + text.size() - word);
    }
    out += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    if (r == 0) out += std::string(table_width(columns), '-') + "\n";
  }
  return out;
}

// The columns moved out of the table: a line per program they say
// something of, each figure kept whole with its unit, and where the
// workload and build are found.
std::string legend_text(const SuiteResults& results, const std::vector<Column>& dropped, std::size_t width) {
  std::string legend;
  std::size_t name_width = 0;
  for (const ProgramResult& p : results.programs) name_width = std::max(name_width, p.program.name.size());
  for (std::size_t r = 0; r < results.programs.size(); ++r) {
    std::string fields;
    for (const Column& column : dropped) {
      if (!column.in_legend) continue;
      const std::string cell = column.legend_cells.empty()
                                   ? (column.cells[r].empty() ? "" : column.heading + " " + column.cells[r])
                                   : column.legend_cells[r];
      if (!cell.empty()) fields += (fields.empty() ? "" : ", ") + unbreakable(cell);
    }
    if (fields.empty()) continue;
    legend +=
        breakable(wrapped("  " + padded(results.programs[r].program.name, name_width, false) + "  " + fields,
                          width, name_width + 4, name_width + 4));
  }
  const bool described_elsewhere = std::any_of(dropped.begin(), dropped.end(), [](const Column& c) {
    return c.heading == "workload" || c.heading.starts_with("build");
  });
  std::string out;
  if (!legend.empty())
    out += "\nColumns moved here to fit the terminal (redirected, the table shows them all):\n" + legend;
  if (described_elsewhere) {
    out +=
        (legend.empty() ? "\n" : "") +
        wrapped("Each program's workload and build: " + std::string(command_name) + " --help.", width, 0, 2);
  }
  return out;
}

}  // namespace

// The notes' headings marked in colour: the warnings in yellow, the
// failures in red.
std::string marked_headings(std::string text) {
  for (const auto& [heading, shade] :
       {std::pair{"\nWarnings:\n", colour_yellow}, {"\nFailed:\n", colour_red}}) {
    const std::string plain = heading;
    if (const std::size_t at = text.find(plain); at != std::string::npos)
      text.replace(at, plain.size(),
                   "\n" + (shade + plain.substr(1, plain.size() - 2) + colour_reset) + "\n");
  }
  return text;
}

// The verdicts counted under the table, those that are not none marked as
// the table's verdicts are: "2 slower" in red, "1 faster" in green.
std::string marked_counts(const std::string& text) {
  static const std::regex slower("\\b[1-9][0-9]* slower\\b");
  static const std::regex faster("\\b[1-9][0-9]* faster\\b");
  return std::regex_replace(std::regex_replace(text, slower, colour_red + std::string("$&") + colour_reset),
                            faster, colour_green + std::string("$&") + colour_reset);
}

std::string plain_report(const ComparedRun& run, int width, bool colour) {
  const SuiteResults& results = run.results;
  std::vector<Column> columns = table_columns(run, width > 0);
  const auto shown = [colour](std::string text) { return colour ? marked_headings(std::move(text)) : text; };
  const auto counted = [colour](const std::string& text) { return colour ? marked_counts(text) : text; };
  if (width <= 0) {
    // The full table, then every note.
    return context_text(run, false) + "\n" + table_text(results, columns, colour) +
           counted(summaries_text(run, false)) + shown(notes_text(results, false));
  }
  const std::size_t fit = static_cast<std::size_t>(std::max(width, narrowest_width));
  // Move the least needed column into the legend until the table fits.
  std::vector<Column> dropped;
  while (table_width(columns) > fit) {
    auto least = columns.end();
    for (auto c = columns.begin(); c != columns.end(); ++c) {
      if (c->drop_rank > 0 && (least == columns.end() || c->drop_rank < least->drop_rank)) least = c;
    }
    if (least == columns.end()) break;
    dropped.push_back(std::move(*least));
    columns.erase(least);
  }
  // On a terminal the notes on the run and what was moved out of the table
  // come before it, so that the table, the verdicts counted and the
  // failures end the output and stay on the last screen.
  const std::string pointer = dropped.empty() ? "" : "\n" + std::string(details_pointer) + "\n";
  return shown(wrapped_lines(context_text(run, false) + warnings_text(results, false), fit)) +
         clock_steps_text(results, true, fit) + wrapped_lines(skipped_in_brief(results), fit) +
         legend_text(results, dropped, fit) + "\n" + table_text(results, columns, colour) +
         counted(wrapped_lines(summaries_text(run, false), fit)) +
         shown(wrapped_lines(failures_text(results, false), fit)) + pointer;
}

}  // namespace suite
