#include "suite/output/sections.h"

#include <algorithm>  // std::none_of, std::find_if
#include <utility>    // the skipped programs by reason

#include "suite/results/statistics.h"

namespace suite {

namespace {

std::string comparison_cell(const Comparison& comparison, const std::string& program) {
  const auto median = comparison.median.find(program);
  const auto ratio = comparison.ratio.find(program);
  if (median == comparison.median.end() || ratio == comparison.ratio.end()) return "-";
  return fixed(median->second, 1) + " " + fixed(ratio->second, 3) + "x";
}

// "pass" as "passes", "call" as "calls".
std::string plural(const std::string& unit) { return unit + (unit.ends_with('s') ? "es" : "s"); }

std::string context_line(const std::string& label, const std::string& value, bool markdown) {
  return markdown ? "- **" + label + "**: " + value + "\n" : padded(label.empty() ? label : label + ":", 10, false) + value + "\n";
}

}  // namespace

std::vector<Column> table_columns(const SuiteResults& results, const std::vector<Comparison>& comparisons) {
  const double longest = longest_median(results);
  const bool repeated = results.repeat > 1;
  std::vector<Column> columns;
  auto add = [&](std::string heading, bool numeric, int rank, auto cell) {
    Column column{std::move(heading), {}, numeric, rank};
    for (const ProgramResult& p : results.programs) column.cells.push_back(cell(p));
    columns.push_back(std::move(column));
  };
  auto when_ok = [](auto cell) {
    return [cell](const ProgramResult& p) { return p.ok ? cell(p) : std::string("-"); };
  };
  add("program", false, 0, [](const ProgramResult& p) { return p.program.name; });
  // The workload and the build describe the program, as --help does; once
  // moved, the legend points there.
  add("workload", false, 3, [](const ProgramResult& p) { return p.program.workload; });
  columns.back().in_legend = false;
  add("build (K/A, pass, test)", false, 2, [](const ProgramResult& p) { return p.program.build; });
  columns.back().in_legend = false;
  add("passes/calls", true, 5, [](const ProgramResult& p) { return grouped(p.program.work); });
  for (const ProgramResult& p : results.programs) {
    columns.back().legend_cells.push_back(grouped(p.program.work) + " " + plural(p.program.work_unit));
  }
  add("printed", false, 0, [](const ProgramResult& p) { return p.ok ? p.median_printed() : std::string("FAILED"); });
  add("CPU ms", true, 0, when_ok([](const ProgramResult& p) {
        return p.has_usage() ? fixed(cpu_median_ms(p), 1) : std::string("-");
      }));
  add(repeated ? "median ms" : "ms", true, 0, when_ok([](const ProgramResult& p) { return fixed(p.summary.median, 1); }));
  if (repeated) {
    const auto add_spread = [&](const std::string& name, int rank, double Summary::*figure) {
      add(name + " ms", true, rank, when_ok([figure](const ProgramResult& p) { return fixed(p.summary.*figure, 1); }));
      for (const ProgramResult& p : results.programs) {
        columns.back().legend_cells.push_back(p.ok ? name + " " + fixed(p.summary.*figure, 1) + " ms" : std::string());
      }
    };
    add_spread("min", 7, &Summary::minimum);
    add_spread("max", 8, &Summary::maximum);
    add_spread("MAD", 9, &Summary::median_absolute_deviation);
  }
  add("ns/unit", true, 6, when_ok([](const ProgramResult& p) { return fixed(p.nanoseconds_per_unit(), 2); }));
  for (const ProgramResult& p : results.programs) {
    columns.back().legend_cells.push_back(p.ok ? fixed(p.nanoseconds_per_unit(), 2) + " ns/" + p.program.work_unit
                                               : std::string());
  }
  add("clock step", false, 4, [](const ProgramResult& p) { return p.resolution; });
  for (const ProgramResult& p : results.programs) {
    columns.back().legend_cells.push_back(p.resolution.empty() ? std::string() : "clock step " + p.resolution);
  }
  for (std::size_t i = 0; i < comparisons.size(); ++i) {
    const Comparison& comparison = comparisons[i];
    add("vs [" + std::to_string(i + 1) + "]", true, 10 + static_cast<int>(comparisons.size() - i),
        [&](const ProgramResult& p) { return comparison_cell(comparison, p.program.name); });
  }
  add("bar", false, 1, [&](const ProgramResult& p) { return bar(p, longest); });
  columns.back().in_legend = false;  // a picture of the medians, which stay
  return columns;
}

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
  if (!c.added.empty()) {
    std::string added;
    for (const auto& [key, value] : c.added) added += (added.empty() ? "" : ", ") + key + "=" + value;
    out += context_line("Context", added, markdown);
  }
  for (std::size_t i = 0; i < comparisons.size(); ++i) {
    const Comparison& comparison = comparisons[i];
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

std::string warnings_text(const SuiteResults& results, bool markdown) {
  std::vector<std::string> warnings = results.context.warnings;
  for (const ProgramResult& p : results.programs) warnings.insert(warnings.end(), p.warnings.begin(), p.warnings.end());
  if (warnings.empty()) return {};
  std::string out = "\nWarnings:\n";
  for (const std::string& w : warnings) out += (markdown ? "- " : "  ") + w + "\n";
  return out;
}

std::string failures_text(const SuiteResults& results, bool markdown) {
  std::string out;
  for (const ProgramResult& p : results.programs) {
    if (p.ok) continue;
    if (out.empty()) out += "\nFailed:\n";
    out += (markdown ? "- " : "  ") + p.program.name + ": " + p.failure + "\n";
  }
  return out;
}

std::string clock_steps_text(const SuiteResults& results, bool brief, std::size_t width) {
  if (std::none_of(results.programs.begin(), results.programs.end(),
                   [](const ProgramResult& p) { return p.resolution.find("single") != std::string::npos; })) {
    return {};
  }
  const std::string text =
      brief ? "Clock steps: 1 ms (tick count, ms clock), 1/100 s (time of day), ~1/18.2 s (timer ticks); "
              "\"single\" holds seconds since midnight in single precision: steps of 1/256 s from 09:06:08, "
              "1/128 s from 18:12:16."
            : "Clock steps: the tick count and the ms clock step by 1 ms, the time of day by 1/100 s, the "
              "timer ticks by 65536/1193180 s (~1/18.2 s). \"single\" marks programs that keep seconds "
              "since midnight in single precision, which holds only multiples of 1/256 s from 09:06:08 "
              "and of 1/128 s from 18:12:16; the step shown is the one at the time of this run.";
  return "\n" + wrapped(text, width > 0 ? width : 100, 0, 0);
}

std::string notes_text(const SuiteResults& results, bool markdown) {
  return warnings_text(results, markdown) + failures_text(results, markdown) +
         clock_steps_text(results, false, 0) + skipped_note(results, markdown);
}

std::string skipped_in_brief(const SuiteResults& results) {
  if (results.skipped.empty()) return {};
  // The programs skipped for the same reason, on one line.
  std::vector<std::pair<std::string, std::string>> reasons;
  for (const SkippedProgram& s : results.skipped) {
    const auto same = std::find_if(reasons.begin(), reasons.end(), [&](const auto& r) { return r.second == s.reason; });
    if (same == reasons.end()) {
      reasons.emplace_back(s.program, s.reason);
    } else {
      same->first += ", " + s.program;
    }
  }
  std::string out = "\nSkipped (not a failure):\n";
  for (const auto& [programs, reason] : reasons) out += "  " + programs + ": " + reason + "\n";
  return out;
}

std::string skipped_note(const SuiteResults& results, bool markdown) {
  if (results.skipped.empty()) return {};
  std::string out = "\nSkipped (not a failure):\n";
  for (const SkippedProgram& s : results.skipped) out += (markdown ? "- " : "  ") + s.program + ": " + s.reason + "\n";
  return out;
}

}  // namespace suite
