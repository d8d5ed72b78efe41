#include "suite/output/markdown.h"

#include "suite/output/layout.h"
#include "suite/output/sections.h"

namespace suite {

namespace {

// Text from outside (a machine's description, a compared file, a program's
// output) as Markdown text: markup in it is shown, not passed through to the
// page the Markdown becomes. The lines' own Markdown uses none of & < >.
std::string markdown_text(const std::string& text) { return escaped_markup(text, false); }

}  // namespace

std::string markdown_report(const ComparedRun& run) {
  const SuiteResults& results = run.results;
  const std::vector<Column> columns = table_columns(run);
  std::string out = markdown_text(context_text(run, true)) + "\n|";
  for (const Column& column : columns) out += " " + column.heading + " |";
  out += "\n|";
  for (const Column& column : columns) out += column.numeric ? " ---: |" : " --- |";
  out += "\n";
  for (std::size_t r = 0; r < results.programs.size(); ++r) {
    out += "|";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // The program's name and the bar are code, where references would
      // show as typed; they come from the catalogue and hold no markup.
      const bool code = columns[i].heading == "bar" || i == 0;
      std::string cell = code ? columns[i].cells[r] : markdown_text(columns[i].cells[r]);
      if (code && !cell.empty()) cell = "`" + cell + "`";
      std::string escaped;
      for (const char c : cell) escaped += c == '|' ? std::string("\\|") : std::string(1, c);
      out += " " + escaped + " |";
    }
    out += "\n";
  }
  return out + markdown_text(summaries_text(run, true) + notes_text(results, true));
}

}  // namespace suite
