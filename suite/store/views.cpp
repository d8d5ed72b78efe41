/*
 * Turns rows already read from the store into plain text for a terminal, touching neither the
 * database nor the screen. Each public function takes its data as arguments and returns a string,
 * so there is no shared state and they can be called in any order. The table builders first
 * collect cells as text, then measure widths over them, heading included, and only then print,
 * since a width is not known until the last row is seen. Throughout, a `width` of 0 in the table
 * layouts means no limit. The order of the input matters in the history, which compares each run
 * with the passing one before it.
 */
#include "suite/store/views.h"

#include <algorithm>  // std::minmax_element, std::max, std::all_of
#include <cmath>      // std::lround, std::exp, std::log
#include <map>        // the groups
#include <utility>    // std::pair

#include "suite/output/layout.h"         // numbers, padding, wrapping
#include "suite/reports/visible_text.h"  // outside text made printable

namespace suite::store {

namespace {

// A median in milliseconds as the tables print it.
std::string ms_text(double ms) { return fixed(ms, ms < 100 ? 2 : 1); }

// The change from `before` to `now` with its sign: 110 against 100 gives "+10.0%", 90 gives
// "-10.0%". A zero, negative or NaN `before` gives an empty text, as there is nothing to divide
// by; the test is written as a negation so that NaN is caught too.
std::string change_text(double now, double before) {
  if (!(before > 0)) return "";
  const double percent = (now / before - 1) * 100;
  return (percent >= 0 ? "+" : "") + fixed(percent, 1) + "%";
}

}  // namespace

namespace {

// The rows as lines of columns two blanks apart, those of `shown` only, the
// last one unpadded.
std::vector<std::string> column_lines(const std::vector<std::vector<std::string>>& rows,
                                      const std::vector<std::size_t>& shown) {
  std::vector<std::size_t> widths(shown.size(), 0);
  for (const auto& row : rows) {
    // `shown` holds indices into the full row, so widths[i] belongs to the i-th column shown and
    // not to row[i].
    for (std::size_t i = 0; i < shown.size(); ++i) widths[i] = std::max(widths[i], row[shown[i]].size());
  }
  std::vector<std::string> lines;
  for (const auto& row : rows) {
    std::string line;
    // Empty cells at the end would leave their padding and separators behind, so trailing blanks
    // are stripped before the line is measured by all_fit.
    for (std::size_t i = 0; i < shown.size(); ++i)
      line += i + 1 < shown.size() ? padded(row[shown[i]], widths[i], false) + "  " : row[shown[i]];
    while (line.ends_with(' ')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Whether every line keeps within `width`; 0 accepts lines of any length, so the first layout
// tried is then the one used.
bool all_fit(const std::vector<std::string>& lines, std::size_t width) {
  return width == 0 ||
         std::all_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.size() <= width; });
}

// `text` wrapped at its blanks to `width`, each line after the first indented
// by `indent`, ending in a newline.
std::string wrapped_line(const std::string& text, std::size_t width, std::size_t indent) {
  // The newline is added only when wrapped() left none, so callers can append the next line
  // directly without making a blank one.
  const std::string line = wrapped(text, width, indent, indent);
  return line.ends_with('\n') ? line : line + "\n";
}

}  // namespace

// Tries three layouts from widest to narrowest: the full table, the table with shared columns said
// once above it, and the table with long columns moved under each row. The first two return as
// soon as all lines fit; the last is used whether it fits or not.
std::string runs_text(const std::vector<StoredRun>& runs, std::size_t width) {
  // The enumerators index `headings` and the cells pushed below, so all three must keep the same
  // order.
  enum Column : std::size_t { id, date, host, cpu, build, commit, tally, source };
  const std::vector<std::string> headings{"run",   "date",   "host",     "CPU",
                                          "build", "commit", "programs", "from"};
  std::vector<std::vector<std::string>> rows{headings};
  for (const StoredRun& r : runs) {
    std::string tally = std::to_string(r.programs) + (r.programs == 1 ? " program" : " programs");
    if (r.failures > 0) tally += ", " + std::to_string(r.failures) + " failed";
    // Texts are made printable here, before column_lines measures them, so that the widths match
    // what is printed. A source of "run" becomes an empty cell, which lets the whole column go
    // when no run came from elsewhere.
    rows.push_back({"@" + std::to_string(r.id), printable_text(r.date),
                    r.host.empty() ? "-" : printable_text(r.host), printable_text(r.cpu),
                    printable_text(r.compiler + " " + r.build_type), printable_text(r.commit.substr(0, 8)),
                    tally, r.source == "run" ? "" : "(" + printable_text(r.source) + ")"});
  }
  // The heading row is skipped, or its "from" would always count as a source.
  const bool any_source =
      std::any_of(rows.begin() + 1, rows.end(), [](const auto& row) { return !row[source].empty(); });
  std::vector<std::size_t> shown{id, date, host, cpu, build, commit, tally};
  if (any_source) shown.push_back(source);
  std::vector<std::string> lines = column_lines(rows, shown);
  if (all_fit(lines, width)) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }
  // Too wide: what every run shares is said once, above the table.
  std::string text;
  // A column is lifted out only when at least two runs agree on it; rows.size() counts the
  // heading, hence 2. With a single run everything would be shared and the table would lose its
  // columns for nothing.
  for (const std::size_t c : {host, cpu, build}) {
    const bool shared = rows.size() > 2 && std::all_of(rows.begin() + 1, rows.end(),
                                                       [&](const auto& row) { return row[c] == rows[1][c]; });
    if (!shared) continue;
    text += wrapped_line(headings[c] + ": " + rows[1][c], width, headings[c].size() + 2);
    std::erase(shown, c);
  }
  // Laid out again rather than trimmed, because the columns left have to be measured and joined
  // without those taken out.
  lines = column_lines(rows, shown);
  if (all_fit(lines, width)) {
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }
  // Still too wide: the CPU, the build and the source on a line of their own.
  std::vector<std::size_t> under;
  // Only columns still shown move below the rows: one already said above the table, or a source
  // column that was never needed, must not come back here.
  for (const std::size_t c : {cpu, build, source}) {
    if (std::find(shown.begin(), shown.end(), c) != shown.end()) {
      under.push_back(c);
      std::erase(shown, c);
    }
  }
  lines = column_lines(rows, shown);
  constexpr std::size_t indent = 6;
  // Row 0 goes through the same steps, so the headings of the moved columns stand under the
  // heading line just as their values stand under each run.
  for (std::size_t r = 0; r < rows.size(); ++r) {
    text += lines[r] + "\n";
    std::string more;
    for (const std::size_t c : under) {
      if (!rows[r][c].empty()) more += (more.empty() ? "" : "  ") + rows[r][c];
    }
    if (!more.empty()) text += wrapped_line(std::string(indent, ' ') + more, width, indent);
  }
  return text;
}

// One block per value, scaled between the lowest and the highest: 10, 15, 20 become steps 0, 4 and
// 7, which is "_=#" in ASCII. The scale is relative, so a tiny spread fills the full height just
// as a large one does.
std::string sparkline(const std::vector<double>& values, bool utf8) {
  static const char* const unicode_blocks[] = {"\u2581", "\u2582", "\u2583", "\u2584",
                                               "\u2585", "\u2586", "\u2587", "\u2588"};
  static const char* const ascii_blocks[] = {"_", ".", "-", "~", "=", "+", "*", "#"};
  const char* const* blocks = utf8 ? unicode_blocks : ascii_blocks;
  // Must come before minmax_element, whose result for an empty range may not be dereferenced.
  if (values.empty()) return "";
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  std::string line;
  for (const double v : values) {
    // Equal values have no range to divide by and are drawn at step 3, near the middle. The clamp
    // below keeps the index inside the eight blocks.
    const long step = *high > *low ? std::lround((v - *low) / (*high - *low) * 7) : 3;
    line += blocks[std::clamp(step, 0L, 7L)];
  }
  return line;
}

// Calls a difference only when the two sets of times do not overlap at all. Times 12, 13, 14
// against 9, 10, 11 are "slower", since the lowest new time, 12, is above the highest old one, 11;
// ranges that merely touch are "no difference". The argument order matters: swapped, the verdict
// turns round.
std::string runs_apart_verdict(const std::vector<double>& now, const std::vector<double>& before) {
  constexpr std::size_t enough = 3;
  // Also keeps both vectors from being empty when their extremes are dereferenced below.
  if (now.size() < enough || before.size() < enough) return "too few runs";
  const auto [now_low, now_high] = std::minmax_element(now.begin(), now.end());
  const auto [before_low, before_high] = std::minmax_element(before.begin(), before.end());
  if (*now_low > *before_high) return "slower";
  if (*now_high < *before_low) return "faster";
  return "no difference";
}

// Prints one table per machine and build, so that a change is never computed across different
// machines or builds. `medians` must come oldest first: the trend, the changes and the verdicts
// all follow its order. `verdict` is called with the newer times first and the earlier ones
// second.
std::string program_history_text(const std::string& program, const std::vector<StoredMedian>& medians,
                                 const ChangeVerdict& verdict, std::size_t most_in_trend, std::size_t width,
                                 bool utf8) {
  std::string text = program + ":\n";
  if (medians.empty()) return text + "  no stored runs\n";
  // The groups in the order of their first stored run.
  std::vector<std::pair<std::string, std::vector<const StoredMedian*>>> groups;
  // The groups keep pointers into `medians`, which is not changed while they are in use. A linear
  // search over a vector, rather than a map, keeps the groups in order of first appearance.
  for (const StoredMedian& m : medians) {
    const std::string key = printable_text(m.machine) + ", " + printable_text(m.build);
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == key; });
    if (group == groups.end()) group = groups.insert(groups.end(), {key, {}});
    group->second.push_back(&m);
  }
  // What every group's build shares is said once; each group says what differs.
  std::vector<std::string> builds;
  // Every group got a run when it was made, so front() exists. `builds` follows the order of
  // `groups`, which is what lets words.rest[g] be read by group number below.
  for (const auto& group : groups) builds.push_back(printable_text(group.second.front()->build));
  const SharedWords words = shared_words(builds);
  if (!words.shared.empty()) text += wrapped_line("  every build: " + words.shared, width, 4);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const auto& runs = groups[g].second;
    const std::string key =
        printable_text(runs.front()->machine) + (words.rest[g].empty() ? "" : ", " + words.rest[g]);
    std::vector<double> trend;
    for (const StoredMedian* m : runs) {
      if (m->ok) trend.push_back(m->median_ms);
    }
    // Keeps the newest values: with 50 passing runs and a limit of 30, the first 20 are dropped.
    // The table below still lists every run.
    if (trend.size() > most_in_trend)
      trend.erase(trend.begin(), trend.end() - static_cast<long>(most_in_trend));
    text += wrapped_line("  " + key, width, 4) + "  trend " + sparkline(trend, utf8) + "\n";
    std::vector<std::vector<std::string>> rows{{"run", "date", "runs", "median ms", "change", "verdict"}};
    // The last run that passed, not simply the row above: for 10 ms, a failure and then 11 ms, the
    // failed row has no change and the last one shows "+10.0%" against the 10 ms.
    const StoredMedian* previous = nullptr;
    for (const StoredMedian* m : runs) {
      const bool changed = m->ok && previous != nullptr;
      rows.push_back({"@" + std::to_string(m->run_id), printable_text(m->date),
                      std::to_string(m->times_ms.size()), m->ok ? ms_text(m->median_ms) : "failed",
                      changed ? change_text(m->median_ms, previous->median_ms) : "",
                      changed ? verdict(m->times_ms, previous->times_ms) : ""});
      if (m->ok) previous = m;
    }
    // One width for each of the six cells pushed per row above; a column added there needs one
    // here too, and perhaps a place in the right-aligned range below.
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

// The map serves as a sorted set, removing repeats. Its key and order are those of `columns` in
// machines_text, so an index into this list can be passed there as `baseline`, and index 0 is the
// machine labelled [1].
std::vector<std::string> machines_of(const std::vector<MachineMedian>& medians) {
  std::map<std::pair<std::string, std::string>, bool> keys;
  for (const MachineMedian& m : medians) keys[{m.machine, m.compiler}] = true;
  std::vector<std::string> names;
  for (const auto& [key, unused] : keys) names.push_back(key.first + ", " + key.second);
  return names;
}

// Lists the machines under numbered labels, each with its overall time against the baseline, then
// prints a table of medians with those numbers as headings. `programs` decides both the rows and
// which programs enter the comparison; `baseline` counts from 0 while the labels count from 1.
std::string machines_text(const std::vector<MachineMedian>& medians, const std::vector<std::string>& programs,
                          std::size_t width, std::size_t baseline) {
  // The machines (with their compilers) in order of their words.
  std::map<std::pair<std::string, std::string>, std::map<std::string, double>> columns;
  std::map<std::pair<std::string, std::string>, const MachineMedian*> latest;
  for (const MachineMedian& m : medians) {
    // If a program occurs twice for the same machine and compiler, the later entry replaces the
    // earlier one.
    columns[{m.machine, m.compiler}][m.program] = m.median_ms;
    // A reference to the map's own pointer, null when just created, so assigning to it updates the
    // map. On equal times the entry met first stays.
    const MachineMedian*& newest = latest[{m.machine, m.compiler}];
    if (newest == nullptr || m.seconds > newest->seconds) newest = &m;
  }
  if (columns.empty()) return "No stored runs.\n";
  // An index past the end falls back to the last machine. The empty case has to be gone by now,
  // since size() - 1 would wrap round to a huge number.
  baseline = std::min(baseline, columns.size() - 1);
  const auto& base = std::next(columns.begin(), static_cast<long>(baseline))->second;
  const std::string base_label = "[" + std::to_string(baseline + 1) + "]";
  std::string text;
  int number = 0;
  for (const auto& [machine, cells] : columns) {
    const std::string label = "[" + std::to_string(++number) + "] ";
    text += wrapped_line(label + printable_text(machine.first) + ", " + printable_text(machine.second), width,
                         label.size());
    // Its time against the baseline's: the geometric mean of the ratios of
    // the programs of this listing that both ran.
    double log_sum = 0;
    // Summing logarithms and taking exp of their mean treats twice as slow and twice as fast as
    // opposites: ratios 2.0 and 0.5 give 1.000x, where a plain average would give 1.25. Programs
    // missing on either side, or without a positive median, are skipped, as their ratio has no
    // usable logarithm.
    std::size_t both = 0;
    for (const std::string& p : programs) {
      const auto here = cells.find(p), there = base.find(p);
      if (here == cells.end() || there == base.end() || !(here->second > 0) || !(there->second > 0)) continue;
      log_sum += std::log(here->second / there->second);
      ++both;
    }
    std::string against = "the baseline";
    if (number != static_cast<int>(baseline) + 1) {
      against = both == 0
                    ? "no program in common with " + base_label
                    : fixed(std::exp(log_sum / static_cast<double>(both)), 3) + "x the time of " +
                          base_label + " (" + std::to_string(both) + (both == 1 ? " program)" : " programs)");
    }
    text += wrapped_line(std::string(label.size(), ' ') + "latest run " +
                             printable_text(latest[machine]->date) + "; " + against,
                         width, label.size());
  }
  text += "\n";
  std::size_t name_width = std::string("program").size();
  for (const std::string& p : programs) name_width = std::max(name_width, p.size());
  // Cells are stored by column and then by row, each column in the order of `programs`, because
  // the blocks below take whole columns at a time.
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
    // The first column of a block is taken even when it alone is too wide, so the loop always
    // moves on. With names 10 wide, columns 6 wide and a width of 28, one column uses 18, two use
    // 26 and a third would need 34, so the block holds two.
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

namespace {

std::string ratio_text(double ratio) { return fixed(ratio, 2); }

// A machine's summary in words, for the machines slower or faster than
// their peers.
std::string apart_words(const PeerSummary& s) {
  // The larger count leads the sentence and the other is added only when it is not zero; a tie is
  // told as slower first. For example: "slower than its 3 peers in 5 of 8 programs, faster in 1,
  // median 1.12x (0.97-1.30)".
  const std::string peers = "its " + std::to_string(s.peers) + (s.peers == 1 ? " peer" : " peers");
  const std::string of = " of " + std::to_string(s.programs) + (s.programs == 1 ? " program" : " programs");
  std::string text = s.machine + ": ";
  if (s.slower >= s.faster) {
    text += "slower than " + peers + " in " + std::to_string(s.slower) + of;
    if (s.faster > 0) text += ", faster in " + std::to_string(s.faster);
  } else {
    text += "faster than " + peers + " in " + std::to_string(s.faster) + of;
    if (s.slower > 0) text += ", slower in " + std::to_string(s.slower);
  }
  return text + ", median " + ratio_text(s.median) + "x (" + ratio_text(s.low) + "-" + ratio_text(s.high) +
         ")";
}

}  // namespace

// Prints one section per group, the groups coming from `runs` and the findings from `summaries`; a
// summary whose group has no run is not printed. Within a section, the machines that stand apart
// come first, then those with too few runs, then a count of the rest.
std::string peers_text(const std::vector<MachineRuns>& runs, const std::vector<PeerSummary>& summaries,
                       std::size_t width) {
  std::map<std::string, std::vector<std::string>> members;
  // A machine with several runs in a group is counted once.
  for (const MachineRuns& r : runs) {
    auto& names = members[r.group];
    if (std::find(names.begin(), names.end(), r.machine) == names.end()) names.push_back(r.machine);
  }
  if (members.empty()) return "No stored runs.\n";
  std::vector<std::pair<std::string, std::size_t>> groups;
  for (const auto& [group, names] : members) groups.emplace_back(group, names.size());
  // Largest groups first; the stable sort leaves groups of equal size in the name order they had
  // in the map.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string text;
  constexpr std::size_t indent = 4;
  for (const auto& [group, count] : groups) {
    if (!text.empty()) text += "\n";
    text += wrapped_line(group + ": " + std::to_string(count) + (count == 1 ? " machine" : " machines"),
                         width, indent);
    std::size_t in_line = 0;
    std::vector<std::string> too_few;
    for (const PeerSummary& s : summaries) {
      if (s.group != group) continue;
      // The order of the tests matters: one program found slower or faster is enough to be listed
      // by name, even if all the others had too few runs. "Too few" needs every program to be so,
      // which also holds for a summary of no programs; a machine with only some such programs
      // counts as in line.
      if (s.slower + s.faster > 0) {
        text += wrapped_line("  " + apart_words(s), width, indent);
      } else if (s.too_few == s.programs) {
        too_few.push_back("  " + s.machine + ": too few runs to tell from its peers");
      } else {
        ++in_line;
      }
    }
    for (const std::string& line : too_few) text += wrapped_line(line, width, indent);
    if (in_line > 0) {
      text += "  " + std::to_string(in_line) +
              (in_line == 1 ? " machine in line with its peers\n" : " machines in line with their peers\n");
    }
    // The count comes from `runs`, so a machine without peers is named here even when `summaries`
    // has nothing on it.
    if (count == 1) {
      text += wrapped_line("  " + members[group].front() + ": no other machine of this CPU model and build",
                           width, indent);
    }
  }
  return text;
}

}  // namespace suite::store
