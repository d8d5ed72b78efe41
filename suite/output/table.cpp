#include "suite/output/table.h"

#include <algorithm>  // std::max

#include "suite/output/layout.h"
#include "suite/output/sections.h"

namespace suite {

std::string plain_report(const SuiteResults& results, const std::vector<Comparison>& comparisons, int width) {
  std::vector<Column> columns = table_columns(results, comparisons);
  const std::size_t fit = width > 0 ? static_cast<std::size_t>(std::max(width, narrowest_width)) : 0;
  // Move the least needed column into the legend until the table fits.
  std::vector<Column> dropped;
  while (fit > 0 && table_width(columns) > fit) {
    auto least = columns.end();
    for (auto c = columns.begin(); c != columns.end(); ++c) {
      if (c->drop_rank > 0 && (least == columns.end() || c->drop_rank < least->drop_rank)) least = c;
    }
    if (least == columns.end()) break;
    dropped.push_back(std::move(*least));
    columns.erase(least);
  }
  std::string out = wrapped_lines(context_text(results, comparisons, false), fit) + "\n";
  std::vector<std::size_t> widths;
  for (const Column& column : columns) widths.push_back(column_width(column));
  for (std::size_t r = 0; r <= results.programs.size(); ++r) {
    std::string line;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const std::string& text = r == 0 ? columns[i].heading : columns[i].cells[r - 1];
      line += i + 1 == columns.size() ? text : padded(text, widths[i], r > 0 && columns[i].numeric) + "  ";
    }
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
    if (!fields.empty()) legend += wrapped("  " + results.programs[r].program.name + ": " + fields, fit, 2, 6);
  }
  if (!legend.empty()) out += "\nColumns moved here to fit the terminal (redirected, the table shows them all):\n" + legend;
  return out + wrapped_lines(notes_text(results, false, fit), fit);
}

}  // namespace suite
