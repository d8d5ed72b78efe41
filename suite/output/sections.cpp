#include "suite/output/sections.h"

#include <algorithm>  // std::any_of, std::none_of, std::find_if
#include <cmath>      // std::isfinite
#include <utility>    // the skipped programs by reason

#include "suite/output/warning_text.h"
#include "suite/reports/visible_text.h"  // the earlier runs' texts, shown as text
#include "suite/results/statistics.h"

namespace suite {

namespace {

// The earlier median and the ratio to it: "101.5 1.182x".
std::string comparison_cell(const ComparisonRecord* c) {
  if (c == nullptr) return "-";
  return fixed(median_of(c->baseline_ms), 1) + " " + fixed(c->ratio, 3) + "x";
}

// The ratio's 95% interval: "1.18-1.23".
std::string interval_cell(const ComparisonRecord& c) {
  return std::isfinite(c.ci_low) && std::isfinite(c.ci_high) ? fixed(c.ci_low, 2) + "-" + fixed(c.ci_high, 2)
                                                             : std::string("-");
}

// "cpu " when the record compares the CPU times, the printed clock being
// coarse; the verdict, short enough for the table ("too few").
std::string figure_mark(const ComparisonRecord& c) { return c.figure == "cpu" ? "cpu " : ""; }
std::string short_verdict(const ComparisonRecord& c) {
  return c.verdict == "too few runs" ? "too few" : c.verdict;
}

// Why this run's program has no record against the baseline at `place`:
// "not in @7", "skipped in [1]", "failed in @7"; "-" when it failed now (its
// row says so) or has nothing to compare. A stored run is named by its id,
// a file or a folder by its number in the headings.
std::string not_compared_cell(const ProgramResult& p, const Baseline& baseline, std::size_t place) {
  if (!p.ok) return "-";
  const std::string name =
      baseline.label.starts_with('@') ? baseline.label : "[" + std::to_string(place + 1) + "]";
  const auto& earlier = baseline.results.programs;
  const auto then = std::find_if(earlier.begin(), earlier.end(),
                                 [&](const ProgramResult& e) { return e.program.name == p.program.name; });
  if (then != earlier.end()) return then->ok ? std::string("-") : "failed in " + name;
  const auto& skipped = baseline.results.skipped;
  const bool was_skipped = std::any_of(skipped.begin(), skipped.end(),
                                       [&](const SkippedProgram& s) { return s.program == p.program.name; });
  return (was_skipped ? "skipped in " : "not in ") + name;
}

// The interval of the ratio and the verdict, as the whole table shows them:
// "1.18-1.23 slower", "cpu 0.97-1.04 undecided".
std::string verdict_cell(const ComparisonRecord* c) {
  if (c == nullptr) return "-";
  return figure_mark(*c) + interval_cell(*c) + " " + short_verdict(*c);
}

// The colour a verdict is shown in on a terminal: slower red, faster green,
// any other plain.
std::string verdict_colour(const ComparisonRecord* c) {
  if (c == nullptr) return {};
  if (c->verdict == "slower") return std::string(colour_red);
  if (c->verdict == "faster") return std::string(colour_green);
  return {};
}

// The earlier run's build and machine, as the context line names it; its
// texts are shown as text, whatever bytes the file holds.
std::string earlier_words(const RunContext& e) {
  const std::string host = e.host.empty() ? "" : "host " + printable_text(e.host) + ", ";
  return host + printable_text(e.cpu) + ", " + printable_text(e.compiler) + " " +
         printable_text(e.build_type) + ", commit " + printable_text(e.commit) + ", " +
         printable_text(e.date);
}

// A Slurm job step in words, its parts that are known only: "cluster lab,
// partition cpu, job 4711, step 0, node n1"; shown as text, since a results
// file read back may hold any bytes.
std::string slurm_words(const ClusterPlace& place) {
  std::string words;
  for (const auto& [label, value] : {std::pair{"cluster", &place.cluster},
                                     {"partition", &place.partition},
                                     {"job", &place.job},
                                     {"step", &place.step},
                                     {"node", &place.node}}) {
    if (!value->empty())
      words += (words.empty() ? "" : ", ") + std::string(label) + " " + printable_text(*value);
  }
  return words;
}

// "pass" as "passes", "call" as "calls".
std::string plural(const std::string& unit) { return unit + (unit.ends_with('s') ? "es" : "s"); }

std::string context_line(const std::string& label, const std::string& value, bool markdown) {
  return markdown ? "- **" + label + "**: " + value + "\n"
                  : padded(label.empty() ? label : label + ":", 10, false) + value + "\n";
}

// How the intervals against baseline `place` counted the change between
// the sessions: the one rule they all followed ("interleaved"), or each
// with its count of programs ("9 widened by 5 sessions, 2 beyond margin");
// empty when no record says (an earlier results file).
std::string interval_rules(const SuiteResults& results, std::size_t place) {
  std::vector<std::pair<std::string, std::size_t>> rules;  // in the programs' order
  for (const ProgramResult& p : results.programs) {
    const ComparisonRecord* c = record_against(p, place);
    if (c == nullptr || c->interval_rule.empty()) continue;
    const std::string rule = printable_text(c->interval_rule);
    const auto same = [&](const auto& counted) { return counted.first == rule; };
    if (const auto found = std::find_if(rules.begin(), rules.end(), same); found != rules.end()) {
      ++found->second;
    } else {
      rules.emplace_back(rule, 1);
    }
  }
  if (rules.size() == 1) return rules.front().first;
  std::string out;
  for (const auto& [rule, count] : rules)
    out += (out.empty() ? "" : ", ") + std::to_string(count) + " " + rule;
  return out;
}

// The table's columns as they are made: each cell is made from the program
// of its row.
class ColumnList {
 public:
  explicit ColumnList(const SuiteResults& results) : results_(results) {}

  // Adds a column of one `cell(p)` per program; it moves out of a narrow
  // table at `rank` (0: never, lower ranks first).
  template <class Cell>
  Column& add(std::string heading, bool numeric, int rank, const Cell& cell) {
    columns_.push_back({std::move(heading), each(cell), numeric, rank});
    return columns_.back();
  }

  // One `text(p)` per program: a column's cells, legend cells or colours.
  template <class Text>
  std::vector<std::string> each(const Text& text) const {
    std::vector<std::string> texts;
    for (const ProgramResult& p : results_.programs) texts.push_back(text(p));
    return texts;
  }

  const SuiteResults& results() const { return results_; }
  std::vector<Column> columns() && { return std::move(columns_); }

 private:
  const SuiteResults& results_;
  std::vector<Column> columns_;
};

// A cell that a failed program shows as "-".
template <class Cell>
auto when_ok(Cell cell) {
  return [cell](const ProgramResult& p) { return p.ok ? cell(p) : std::string("-"); };
}

// What each program is: its name, its workload and build, and its work.
void add_program_columns(ColumnList& table) {
  table.add("program", false, 0, [](const ProgramResult& p) { return p.program.name; });
  // The workload and the build describe the program, as --help does; once
  // moved, the legend points there.
  Column& workload =
      table.add("workload", false, 3, [](const ProgramResult& p) { return p.program.workload; });
  workload.in_legend = false;
  Column& build =
      table.add("build (K/A, pass, test)", false, 2, [](const ProgramResult& p) { return p.program.build; });
  build.in_legend = false;
  Column& work =
      table.add("passes/calls", true, 5, [](const ProgramResult& p) { return grouped(p.program.work); });
  work.legend_cells = table.each(
      [](const ProgramResult& p) { return grouped(p.program.work) + " " + plural(p.program.work_unit); });
}

// This run's times: the printed one (which may move out at rank 40 when
// `printed_may_move`), the CPU time, the median, and the median's interval
// when any program has one.
void add_time_columns(ColumnList& table, bool printed_may_move) {
  const SuiteResults& results = table.results();
  Column& printed = table.add("printed", false, printed_may_move ? 40 : 0, [](const ProgramResult& p) {
    return p.ok ? p.median_printed() : std::string("FAILED");
  });
  printed.colours =
      table.each([](const ProgramResult& p) { return p.ok ? std::string() : std::string(colour_red); });
  table.add("CPU ms", true, 0, when_ok([](const ProgramResult& p) {
              return p.has_usage() ? fixed(cpu_median_ms(p), 1) : std::string("-");
            }));
  table.add(results.repeat > 1 ? "median ms" : "ms", true, 0,
            when_ok([](const ProgramResult& p) { return fixed(p.summary.median, 1); }));
  if (std::any_of(results.programs.begin(), results.programs.end(),
                  [](const ProgramResult& p) { return p.median_interval_percent.has_value(); })) {
    table.add("+-%", true, 7, when_ok([](const ProgramResult& p) {
                return p.median_interval_percent ? fixed(*p.median_interval_percent, 1) : std::string("-");
              }));
  }
}

// With repeated runs, how they spread: the fastest, the slowest and the
// median absolute deviation.
void add_spread_columns(ColumnList& table) {
  if (table.results().repeat <= 1) return;
  const auto add_spread = [&](const std::string& name, int rank, double Summary::*figure) {
    Column& spread =
        table.add(name + " ms", true, rank,
                  when_ok([figure](const ProgramResult& p) { return fixed(p.summary.*figure, 1); }));
    spread.legend_cells = table.each([&](const ProgramResult& p) {
      return p.ok ? name + " " + fixed(p.summary.*figure, 1) + " ms" : std::string();
    });
  };
  add_spread("min", 7, &Summary::minimum);
  add_spread("max", 8, &Summary::maximum);
  add_spread("MAD", 9, &Summary::median_absolute_deviation);
}

// What a unit of work cost, and the step of the clock that timed it.
void add_cost_columns(ColumnList& table) {
  Column& cost = table.add(
      "ns/unit", true, 6, when_ok([](const ProgramResult& p) { return fixed(p.nanoseconds_per_unit(), 2); }));
  cost.legend_cells = table.each([](const ProgramResult& p) {
    return p.ok ? fixed(p.nanoseconds_per_unit(), 2) + " ns/" + p.program.work_unit : std::string();
  });
  Column& step = table.add("clock step", false, 4, [](const ProgramResult& p) { return p.resolution; });
  step.legend_cells = table.each([](const ProgramResult& p) {
    return p.resolution.empty() ? std::string() : "clock step " + p.resolution;
  });
}

// The colour of each program's verdict against the baseline at `place`.
std::vector<std::string> verdict_colours(const ColumnList& table, std::size_t place) {
  return table.each([place](const ProgramResult& p) { return verdict_colour(record_against(p, place)); });
}

// The two columns of the baseline at `place` in the whole table: the
// earlier median with the ratio, and the interval with the verdict (or why
// there is none). `later` counts the baselines from the last.
void add_comparison_columns(ColumnList& table, const ComparedRun& run, std::size_t place, int later) {
  const std::string number = "[" + std::to_string(place + 1) + "]";
  const int rank = 10 + 2 * later;
  table.add("vs " + number, true, rank,
            [&](const ProgramResult& p) { return comparison_cell(record_against(p, place)); });
  Column& verdict = table.add(number + " 95% CI", false, rank + 1, [&](const ProgramResult& p) {
    const ComparisonRecord* c = record_against(p, place);
    return c != nullptr ? verdict_cell(c) : not_compared_cell(p, run.baselines[place], place);
  });
  verdict.colours = verdict_colours(table, place);
}

// The four columns of that baseline in a narrow table, each figure in a
// column of its own, so that the less needed ones (the earlier median, the
// interval) can move out before the ratio and the verdict.
void add_narrow_comparison_columns(ColumnList& table, const ComparedRun& run, std::size_t place, int later) {
  const std::string number = "[" + std::to_string(place + 1) + "]";
  Column& earlier = table.add(number + " ms", true, 20 + later, [&](const ProgramResult& p) {
    const ComparisonRecord* c = record_against(p, place);
    return c != nullptr ? fixed(median_of(c->baseline_ms), 1) : std::string("-");
  });
  for (const std::string& cell : earlier.cells)
    earlier.legend_cells.push_back(cell == "-" ? std::string() : number + " " + cell + " ms");
  table.add("vs " + number, true, 70 + 2 * later, [&](const ProgramResult& p) {
    const ComparisonRecord* c = record_against(p, place);
    return c != nullptr ? fixed(c->ratio, 3) + "x" : std::string("-");
  });
  table.add(number + " 95% CI", true, 50 + later, [&](const ProgramResult& p) {
    const ComparisonRecord* c = record_against(p, place);
    return c != nullptr ? interval_cell(*c) : std::string("-");
  });
  Column& verdict = table.add(number, false, 71 + 2 * later, [&](const ProgramResult& p) {
    const ComparisonRecord* c = record_against(p, place);
    return c != nullptr ? figure_mark(*c) + short_verdict(*c)
                        : not_compared_cell(p, run.baselines[place], place);
  });
  verdict.colours = verdict_colours(table, place);
}

// The columns of the baseline at `place`, two in the whole table and four
// in a narrow one.
void add_baseline_columns(ColumnList& table, const ComparedRun& run, std::size_t place, bool narrow) {
  const int later = static_cast<int>(run.baselines.size() - place);  // the first baseline stays the longest
  if (narrow) {
    add_narrow_comparison_columns(table, run, place, later);
  } else {
    add_comparison_columns(table, run, place, later);
  }
}

}  // namespace

const ComparisonRecord* record_against(const ProgramResult& p, std::size_t place) {
  const auto found = std::find_if(p.compare.begin(), p.compare.end(),
                                  [&](const ComparisonRecord& c) { return c.against == place; });
  return found == p.compare.end() ? nullptr : &*found;
}

std::vector<Column> table_columns(const ComparedRun& run, bool narrow) {
  ColumnList table(run.results);
  add_program_columns(table);
  // In a narrow table with baselines the printed time moves out before the
  // ratios and verdicts do, which are what a comparison is run for; the CPU
  // time and the median stay.
  add_time_columns(table, narrow && !run.baselines.empty());
  add_spread_columns(table);
  add_cost_columns(table);
  for (std::size_t i = 0; i < run.baselines.size(); ++i) add_baseline_columns(table, run, i, narrow);
  const double longest = longest_median(run.results);
  Column& bar_column = table.add("bar", false, 1, [&](const ProgramResult& p) { return bar(p, longest); });
  bar_column.in_legend = false;  // a picture of the medians, which stay
  return std::move(table).columns();
}

std::vector<ContextItem> context_items(const ComparedRun& run) {
  const SuiteResults& results = run.results;
  const RunContext& c = results.context;
  std::vector<ContextItem> items;
  items.push_back({"CPU", c.cpu + " (" + std::to_string(c.cores) + " cores)"});
  if (const std::string caches = caches_text(c); !caches.empty()) items.push_back({"Caches", caches});
  if (!c.kernel.empty()) items.push_back({"Kernel", c.kernel});
  items.push_back({"Compiler", c.compiler + ", " + c.build_type +
                                   " flags: " + (c.flags.empty() ? "none" : c.flags) +
                                   (c.hardened.empty() ? "" : ", hardened: " + c.hardened)});
  items.push_back({"Commit", c.commit});
  items.push_back({"Date", c.date});
  items.push_back({"Governor", c.governor.empty() ? "not shown by this system" : c.governor});
  if (const std::string load = load_text(c); !load.empty()) items.push_back({"Load", load});
  if (const std::string state = machine_text(c.machine); !state.empty()) items.push_back({"State", state});
  std::string runs = std::to_string(results.repeat) + " per program";
  if (results.precision_percent) {
    runs = "at least " + runs + ", at most " + std::to_string(results.max_runs) +
           ", until the median's 95% interval is within +-" + fixed(*results.precision_percent, 1) +
           "% (column \"+-%\")";
  }
  if (c.seed) runs += ", in rounds in a shuffled order, seed " + std::to_string(*c.seed);
  items.push_back({"Runs", runs});
  if (c.pinned_cpu) items.push_back({"Pinned", "every program on CPU " + std::to_string(*c.pinned_cpu)});
  if (c.slurm) items.push_back({"Cluster", slurm_words(*c.slurm)});
  if (!c.added.empty()) {
    std::string added;
    for (const auto& [key, value] : c.added) added += (added.empty() ? "" : ", ") + key + "=" + value;
    items.push_back({"Context", added});
  }
  for (std::size_t i = 0; i < run.baselines.size(); ++i) {
    const Baseline& baseline = run.baselines[i];
    const std::string label = printable_text(baseline.label);
    const std::string rules = interval_rules(run.results, i);
    items.push_back({"Compared", "[" + std::to_string(i + 1) + "] " + (label.empty() ? "" : label + ": ") +
                                     earlier_words(baseline.results.context) +
                                     (rules.empty() ? "" : "; interval " + rules)});
  }
  if (!run.baselines.empty()) {
    const std::string margin = fixed_number(run.margin_percent);
    items.push_back({"",
                     "\"vs [N]\": the median of earlier run N, ms, and this median / that median; "
                     "below 1 is faster now. \"[N] 95% CI\": the 95% interval of that ratio and the "
                     "verdict (faster or slower: the U test shows a difference at 5% over all programs, "
                     "Holm's adjustment, and the interval lies beyond 1: \"interleaved\", both builds "
                     "ran in the same rounds; \"widened by N sessions\", an earlier session's interval "
                     "widened by the program's spread between N stored sessions of this machine and "
                     "build; \"beyond margin\", an earlier session without that history, the interval "
                     "lies beyond ±" +
                         margin + "%; same: the interval lies within ±" + margin +
                         "%; undecided: neither, more runs would tell; too few: too few runs to show a "
                         "difference); \"cpu\": compared by the CPU time, the printed clock being coarse. "
                         "Where both builds are at hand, --against runs them in the same rounds and gives "
                         "the surest verdicts."});
  }
  return items;
}

std::string context_text(const ComparedRun& run, bool markdown) {
  std::string out;
  std::string previous;
  for (const ContextItem& item : context_items(run)) {
    if (item.label.empty()) {
      out += markdown ? "- " + item.value + "\n" : padded("", 10, false) + item.value + "\n";
      continue;
    }
    // In the plain text a label is not repeated on the lines that follow it.
    const std::string label = markdown || item.label != previous ? item.label : "";
    out += context_line(label, item.value, markdown);
    previous = item.label;
  }
  return out;
}

std::vector<std::string> comparison_summaries(const ComparedRun& run) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < run.baselines.size(); ++i) {
    const auto count = [&](const std::string& verdict) {
      std::size_t n = 0;
      for (const ProgramResult& p : run.results.programs) {
        const ComparisonRecord* c = record_against(p, i);
        n += c != nullptr && c->verdict == verdict ? 1 : 0;
      }
      return n;
    };
    std::string line = "against " + printable_text(run.baselines[i].label) + ": " +
                       std::to_string(count("faster")) + " faster, " + std::to_string(count("slower")) +
                       " slower, " + std::to_string(count("same")) + " same within ±" +
                       fixed_number(run.margin_percent) + "%";
    for (const char* other : {"undecided", "too few runs"}) {
      if (const std::size_t n = count(other); n > 0) line += ", " + std::to_string(n) + " " + other;
    }
    const std::string rules = interval_rules(run.results, i);
    lines.push_back(line + ", family-wise " + fixed_number(significance_level * 100) + "%" +
                    (rules.empty() ? "" : ", " + rules));
  }
  return lines;
}

std::string summaries_text(const ComparedRun& run, bool markdown) {
  const std::vector<std::string> lines = comparison_summaries(run);
  if (lines.empty()) return {};
  std::string out = "\n";
  for (const std::string& line : lines) out += (markdown ? "- " : "") + line + "\n";
  return out;
}

std::string clock_steps_note() {
  return "Clock steps: the tick count and the ms clock step by 1 ms, the time of day by 1/100 s, the "
         "timer ticks by 65536/1193180 s (~1/18.2 s). \"single\" marks programs that keep seconds "
         "since midnight in single precision, which holds only multiples of 1/256 s from 09:06:08 "
         "and of 1/128 s from 18:12:16; the step shown is the one at the time of this run.";
}

bool any_single_clock(const SuiteResults& results) {
  return std::any_of(results.programs.begin(), results.programs.end(),
                     [](const ProgramResult& p) { return p.resolution.find("single") != std::string::npos; });
}

std::vector<std::string> warning_lines(const SuiteResults& results) {
  std::vector<std::string> lines;
  for (const Warning& w : results.context.warnings) lines.push_back(warning_text(w));
  for (const ProgramResult& p : results.programs) {
    for (const Warning& w : p.warnings) lines.push_back(warning_text(w));
  }
  return lines;
}

std::string warnings_text(const SuiteResults& results, bool markdown) {
  const std::vector<std::string> warnings = warning_lines(results);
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
  if (!any_single_clock(results)) return {};
  const std::string text =
      brief ? "Clock steps: 1 ms (tick count, ms clock), 1/100 s (time of day), ~1/18.2 s (timer ticks); "
              "\"single\" holds seconds since midnight in single precision: steps of 1/256 s from 09:06:08, "
              "1/128 s from 18:12:16."
            : clock_steps_note();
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
    const auto same =
        std::find_if(reasons.begin(), reasons.end(), [&](const auto& r) { return r.second == s.reason; });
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
  for (const SkippedProgram& s : results.skipped)
    out += (markdown ? "- " : "  ") + s.program + ": " + s.reason + "\n";
  return out;
}

}  // namespace suite
