// The results file that --compare reads from the user: any bytes given to the
// reader end in results or in an error that says what is wrong, never in a
// crash. Results that were read write back to a file that reads back to the
// same text, and the table and the comparison can be made from them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "suite/output/csv.h"
#include "suite/output/html.h"
#include "suite/output/json.h"
#include "suite/output/markdown.h"
#include "suite/output/svg.h"
#include "suite/output/table.h"
#include "suite/results/comparison.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 100000) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error = "left over";
  auto results = suite::results_from_json(text, error);
  if (!results) {
    if (error.empty() || error == "left over") __builtin_trap();
    return 0;
  }
  if (!error.empty()) __builtin_trap();
  const std::string written = suite::results_to_json(*results);
  const auto again = suite::results_from_json(written, error);
  if (!again || suite::results_to_json(*again) != written) __builtin_trap();

  // The file compared with a copy of itself: every record names the one
  // baseline, and every report reads the records.
  suite::SuiteResults compared = *results;
  const std::vector<suite::Baseline> baselines{{"earlier.json", *again}};
  suite::compare_results(compared, baselines, suite::default_margin_percent);
  for (const suite::ProgramResult& p : compared.programs) {
    for (const suite::ComparisonRecord& c : p.compare) {
      if (c.against != 0) __builtin_trap();
    }
  }
  const suite::ComparedRun run{compared, baselines};
  const std::vector<suite::Baseline> none;
  const std::string table = suite::plain_report(run, 80);
  static_cast<void>(suite::plain_report({*results, none}, 0));
  static_cast<void>(suite::markdown_report(run));
  static_cast<void>(suite::csv_text(*results));
  static_cast<void>(suite::svg_chart(*results));
  static_cast<void>(suite::html_page(run));
  if (table.empty()) __builtin_trap();
  return 0;
}
