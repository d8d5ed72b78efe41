/*
 * Ties each output format to its command-line option and its writer in a single table, which the
 * lookup by format searches. Three writers need only the results; the HTML and Markdown ones take
 * the whole input, earlier runs included.
 */
#include "suite/output/exporters.h"

#include <algorithm>  // std::find_if over the exporters

#include "suite/output/csv.h"
#include "suite/output/html.h"
#include "suite/output/json.h"
#include "suite/output/markdown.h"
#include "suite/output/svg.h"

namespace suite {

const std::vector<Exporter>& exporters() {
  static const std::vector<Exporter> list{
      {Format::json, "--json", [](const ExportInput& input) { return results_to_json(input.results); }},
      {Format::csv, "--csv", [](const ExportInput& input) { return csv_text(input.results); }},
      {Format::svg, "--svg", [](const ExportInput& input) { return svg_chart(input.results); }},
      {Format::html, "--html", html_page},
      {Format::markdown, "--markdown", markdown_report},
  };
  return list;
}

std::string exported_text(Format format, const ExportInput& input) {
  const auto& list = exporters();
  // Each Format needs its entry in the list, as the search result is used directly.
  const auto exporter =
      std::find_if(list.begin(), list.end(), [&](const Exporter& e) { return e.format == format; });
  return exporter->text(input);
}

}  // namespace suite
