/*
 * Builds the whole CSV document as one string in memory: the header row first, then a row for each
 * program in the order of the results. Each row is gathered as a list of plain strings and only
 * then passed through csv_field, so quoting happens in one place. Facts about the run as a whole
 * are repeated in every row, which lets a row be read without the others.
 */
#include "suite/output/csv.h"

#include <algorithm>  // std::max_element
#include <vector>     // the fields

#include "suite/output/layout.h"
#include "suite/output/warning_text.h"
#include "suite/results/statistics.h"

namespace suite {

// Text without a special character comes back as it is, so an empty field stays empty, not a pair
// of quotes. Otherwise say "hi", Bob becomes "say ""hi"", Bob".
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string csv_text(const SuiteResults& results) {
  // The median to three decimals, or an empty field when nothing was measured, so that a missing
  // figure is not read as 0.
  const auto measured = [](const std::vector<double>& runs) {
    return runs.empty() ? std::string() : fixed(median_of(runs), 3);
  };
  std::string out =
      "program,workload,build,work,work_unit,ok,failure,runs,printed_median_run,median_ms,min_ms,max_ms,mad_"
      "ms,"
      "ns_per_unit,cpu_median_ms,wall_median_ms,user_median_ms,system_median_ms,peak_rss_kib,resolution,step_"
      "ms,"
      "warnings,cpu,cores,compiler,flags,commit,date";
  const RunContext& c = results.context;
  // Then a column for each pair of the context that the user added.
  for (const auto& pair : c.added) out += "," + csv_field(pair.first);
  out += "\n";
  for (const ProgramResult& p : results.programs) {
    const std::vector<double> peak = p.peak_rss_kib();
    std::string warnings;
    for (const Warning& w : p.warnings) warnings += (warnings.empty() ? "" : "; ") + warning_text(w);
    // The order must match the header's names one for one. A program that is not ok leaves its
    // five summary figures empty but keeps its row, with the failure named.
    std::vector<std::string> fields{p.program.name,
                                    p.program.workload,
                                    p.program.build,
                                    std::to_string(p.program.work),
                                    p.program.work_unit,
                                    p.ok ? "true" : "false",
                                    p.failure,
                                    std::to_string(p.runs.size()),
                                    p.median_printed(),
                                    p.ok ? fixed(p.summary.median, 3) : "",
                                    p.ok ? fixed(p.summary.minimum, 3) : "",
                                    p.ok ? fixed(p.summary.maximum, 3) : "",
                                    p.ok ? fixed(p.summary.median_absolute_deviation, 3) : "",
                                    p.ok ? fixed(p.nanoseconds_per_unit(), 4) : "",
                                    measured(cpu_ms(p)),
                                    measured(p.wall_ms()),
                                    measured(p.user_ms()),
                                    measured(p.system_ms()),
                                    peak.empty() ? "" : fixed(*std::max_element(peak.begin(), peak.end()), 0),
                                    p.resolution,
                                    fixed(p.step_ms, 4),
                                    warnings,
                                    c.cpu,
                                    std::to_string(c.cores),
                                    c.compiler,
                                    c.flags,
                                    c.commit,
                                    c.date};
    // Same list and order as in the header, so the added columns line up.
    for (const auto& pair : c.added) fields.push_back(pair.second);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      out += i ? "," : "";  // appended apart: GCC 12 with LTO warns falsely on "text" + string
      out += csv_field(fields[i]);
    }
    out += "\n";
  }
  return out;
}

}  // namespace suite
