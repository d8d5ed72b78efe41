#include "suite/output/markdown.h"

#include "suite/output/sections.h"

namespace suite {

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
      if ((columns[i].heading == "bar" || i == 0) && !cell.empty()) cell = "`" + cell + "`";
      std::string escaped;
      for (const char c : cell) escaped += c == '|' ? std::string("\\|") : std::string(1, c);
      out += " " + escaped + " |";
    }
    out += "\n";
  }
  return out + notes_text(results, true);
}

}  // namespace suite
