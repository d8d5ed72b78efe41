#include "suite/store/views.h"

#include <algorithm>  // std::minmax_element, std::max
#include <cmath>      // std::lround
#include <map>        // the groups
#include <utility>    // std::pair

#include "suite/output/layout.h"         // numbers, padding, wrapping
#include "suite/reports/visible_text.h"  // outside text made printable

namespace suite::store {

namespace {

// A median in milliseconds as the tables print it.
std::string ms_text(double ms) { return fixed(ms, ms < 100 ? 2 : 1); }

std::string change_text(double now, double before) {
  if (!(before > 0)) return "";
  const double percent = (now / before - 1) * 100;
  return (percent >= 0 ? "+" : "") + fixed(percent, 1) + "%";
}

}  // namespace

std::string runs_text(const std::vector<StoredRun>& runs) {
  std::vector<std::vector<std::string>> rows;
  for (const StoredRun& r : runs) {
    std::string tally = std::to_string(r.programs) + (r.programs == 1 ? " program" : " programs");
    if (r.failures > 0) tally += ", " + std::to_string(r.failures) + " failed";
    std::string source = r.source == "run" ? "" : "  (" + printable_text(r.source) + ")";
    rows.push_back({"@" + std::to_string(r.id), printable_text(r.date),
                    r.host.empty() ? "-" : printable_text(r.host), printable_text(r.cpu),
                    printable_text(r.compiler + " " + r.build_type), printable_text(r.commit),
                    tally + source});
  }
  std::vector<std::size_t> widths(7, 0);
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  std::string text;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += i + 1 < row.size() ? padded(row[i], widths[i], false) + "  " : row[i];
    }
    text += line + "\n";
  }
  return text;
}

std::string sparkline(const std::vector<double>& values, bool utf8) {
  static const char* const unicode_blocks[] = {"\u2581", "\u2582", "\u2583", "\u2584",
                                               "\u2585", "\u2586", "\u2587", "\u2588"};
  static const char* const ascii_blocks[] = {"_", ".", "-", "~", "=", "+", "*", "#"};
  const char* const* blocks = utf8 ? unicode_blocks : ascii_blocks;
  if (values.empty()) return "";
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  std::string line;
  for (const double v : values) {
    const long step = *high > *low ? std::lround((v - *low) / (*high - *low) * 7) : 3;
    line += blocks[std::clamp(step, 0L, 7L)];
  }
  return line;
}

std::string runs_apart_verdict(const std::vector<double>& now, const std::vector<double>& before) {
  constexpr std::size_t enough = 3;
  if (now.size() < enough || before.size() < enough) return "too few runs";
  const auto [now_low, now_high] = std::minmax_element(now.begin(), now.end());
  const auto [before_low, before_high] = std::minmax_element(before.begin(), before.end());
  if (*now_low > *before_high) return "slower";
  if (*now_high < *before_low) return "faster";
  return "no difference";
}

std::string program_history_text(const std::string& program, const std::vector<StoredMedian>& medians,
                                 const ChangeVerdict& verdict, std::size_t most_in_trend, bool utf8) {
  std::string text = program + ":\n";
  if (medians.empty()) return text + "  no stored runs\n";
  // The groups in the order of their first stored run.
  std::vector<std::pair<std::string, std::vector<const StoredMedian*>>> groups;
  for (const StoredMedian& m : medians) {
    const std::string key = printable_text(m.machine) + ", " + printable_text(m.build);
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == key; });
    if (group == groups.end()) group = groups.insert(groups.end(), {key, {}});
    group->second.push_back(&m);
  }
  for (const auto& [key, runs] : groups) {
    std::vector<double> trend;
    for (const StoredMedian* m : runs) {
      if (m->ok) trend.push_back(m->median_ms);
    }
    if (trend.size() > most_in_trend)
      trend.erase(trend.begin(), trend.end() - static_cast<long>(most_in_trend));
    text += "  " + key + "\n  trend " + sparkline(trend, utf8) + "\n";
    std::vector<std::vector<std::string>> rows{{"run", "date", "runs", "median ms", "change", "verdict"}};
    const StoredMedian* previous = nullptr;
    for (const StoredMedian* m : runs) {
      const bool changed = m->ok && previous != nullptr;
      rows.push_back({"@" + std::to_string(m->run_id), printable_text(m->date),
                      std::to_string(m->times_ms.size()), m->ok ? ms_text(m->median_ms) : "failed",
                      changed ? change_text(m->median_ms, previous->median_ms) : "",
                      changed ? verdict(m->times_ms, previous->times_ms) : ""});
      if (m->ok) previous = m;
    }
    std::vector<std::size_t> widths(6, 0);
    for (const auto& row : rows) {
      for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    }
    for (const auto& row : rows) {
      std::string line = "    ";
      for (std::size_t i = 0; i < row.size(); ++i) {
        const bool right = i >= 2 && i <= 4;  // the numbers
        line += i + 1 < row.size() ? padded(row[i], widths[i], right) + "  " : row[i];
      }
      while (line.ends_with(' ')) line.pop_back();
      text += line + "\n";
    }
  }
  return text;
}

std::string machines_text(const std::vector<MachineMedian>& medians, const std::vector<std::string>& programs,
                          std::size_t width) {
  // The machines (with their compilers) in order of their words.
  std::map<std::pair<std::string, std::string>, std::map<std::string, double>> columns;
  for (const MachineMedian& m : medians) columns[{m.machine, m.compiler}][m.program] = m.median_ms;
  if (columns.empty()) return "No stored runs.\n";
  std::string text;
  int number = 0;
  for (const auto& [machine, cells] : columns) {
    const std::string label = "[" + std::to_string(++number) + "] ";
    std::string line = wrapped(label + printable_text(machine.first) + ", " + printable_text(machine.second),
                               width, label.size(), label.size());
    text += line.ends_with('\n') ? line : line + "\n";
  }
  text += "\n";
  std::size_t name_width = std::string("program").size();
  for (const std::string& p : programs) name_width = std::max(name_width, p.size());
  std::vector<std::vector<std::string>> cells_of(columns.size());
  std::vector<std::size_t> widths;
  std::size_t column = 0;
  for (const auto& [machine, values] : columns) {
    std::size_t w = ("[" + std::to_string(column + 1) + "] ms").size();
    for (const std::string& p : programs) {
      const auto found = values.find(p);
      cells_of[column].push_back(found == values.end() ? "-" : ms_text(found->second));
      w = std::max(w, cells_of[column].back().size());
    }
    widths.push_back(w);
    ++column;
  }
  // Blocks of as many columns as fit beside the programs' names.
  for (std::size_t first = 0; first < widths.size();) {
    std::size_t last = first + 1;
    std::size_t used = name_width + 2 + widths[first];
    while (last < widths.size() && (width == 0 || used + 2 + widths[last] <= width))
      used += 2 + widths[last++];
    if (first > 0) text += "\n";
    std::string heading = padded("program", name_width, false);
    for (std::size_t c = first; c < last; ++c) {
      heading += "  " + padded("[" + std::to_string(c + 1) + "] ms", widths[c], true);
    }
    text += heading + "\n";
    for (std::size_t row = 0; row < programs.size(); ++row) {
      std::string line = padded(programs[row], name_width, false);
      for (std::size_t c = first; c < last; ++c) line += "  " + padded(cells_of[c][row], widths[c], true);
      text += line + "\n";
    }
    first = last;
  }
  return text;
}

}  // namespace suite::store
