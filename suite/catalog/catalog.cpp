/*
 * Builds the fixed table of benchmark programs and answers lookups on it: by exact name, by shell
 * glob, and by likeness for a mistyped word. Templates turn each loop build's compile-time row
 * into a description and the values its run must leave, and one function lists these entries
 * together with the Fibonacci ones. The table is made on the first call of catalogue() and then
 * shared unchanged. Lookups hand back copies in table order, except near names, which are sorted
 * by distance.
 */
#include "suite/catalog/catalog.h"

#include <fnmatch.h>  // the globs of names

#include <algorithm>    // std::find_if, std::min, std::stable_sort
#include <cctype>       // std::tolower for names in any case
#include <type_traits>  // std::is_same_v on the rows' widths
#include <utility>      // a near name with its distance

#include "workloads/loop_rows.h"

namespace suite {

namespace {

// A type other than float reads as "int32", so a row with a third number type would need its own
// case here.
template <class T>
std::string width_name() {
  return std::is_same_v<T, float> ? "single" : "int32";
}

std::string pass_name(workloads::PassKind kind) {
  switch (kind) {
    case workloads::PassKind::empty:
      return "empty";
    case workloads::PassKind::counting:
      return "counting";
    case workloads::PassKind::whole_pass:
      return "whole pass";
  }
  // Reached only by a value outside the enumerators; with no default case, a compiler can warn
  // when a new pass kind is left out.
  return "?";
}

std::string test_name(workloads::LoopTest test) {
  return test == workloads::LoopTest::top ? "top" : "bottom";
}

// "int32/single, empty, bottom": the widths of K and A, the pass subroutine
// and the loop test, from the build's row.
template <class Row>
std::string loop_build() {
  return width_name<typename Row::Number>() + "/" + width_name<typename Row::Scaled>() + ", " +
         pass_name(Row::pass) + ", " + test_name(Row::test);
}

// A loop program with the first-run results of its row.
template <class Row>
ProgramInfo loop_program(std::string name, ProgramKind kind, ReportForm form, ClockKind clock,
                         std::int64_t passes, std::int32_t a, std::string prompt = {}) {
  ProgramInfo info{std::move(name),  kind, form, clock, "loop", loop_build<Row>(), passes, "pass",
                   std::move(prompt)};
  // The expected values come after the prompt in ProgramInfo, so they start at zero above and are
  // set by name here.
  info.expected_a = a;
  info.expected_k = workloads::loop_limit;
  // In a build with a counter, C ends equal to the passes, 15,000,001 for example; otherwise it
  // stays 0. The cast needs a pass count that fits 32 bits.
  info.expected_c = workloads::has_counter<Row> ? static_cast<std::int32_t>(passes) : 0;
  return info;
}

// The expected A, K and C stay 0 here, since the known result is the constant fibonacci_40. The
// work is 2 x 102,334,155 - 1 = 204,668,309 calls.
ProgramInfo fib_program(std::string name, ReportForm form, std::string build) {
  return ProgramInfo{std::move(name),
                     ProgramKind::line_console,
                     form,
                     ClockKind::ms_clock,
                     "fibonacci(40)",
                     std::move(build),
                     fibonacci_40_calls,
                     "call",
                     {}};
}

std::vector<ProgramInfo> make_catalogue() {
  namespace rows = workloads::rows;
  using K = ProgramKind;
  using F = ReportForm;
  using C = ClockKind;
  // The passes of each build's first run on a fresh state, and its final A.
  constexpr std::int64_t int32_passes = 15'000'001;
  constexpr std::int64_t single_passes = 12'648'103;
  constexpr std::int64_t left_over_5_passes = 18'000'001;
  constexpr std::int32_t int_a = 134'999'999;
  constexpr std::int32_t single_a = 135'000'000;
  // The order here is the order of a default run. Names must be unique, as lookups stop at the
  // first match, and each must equal the executable's file name, which is joined to a folder's
  // path.
  return {
      loop_program<rows::loop_console_plain>("loop_console_plain", K::line_console, F::loop_ms,
                                             C::tick_count_ms, int32_passes, int_a),
      loop_program<rows::loop_console_counted>("loop_console_counted", K::line_console, F::loop_ms,
                                               C::tick_count_ms, int32_passes, int_a),
      loop_program<rows::loop_console_whole_pass>("loop_console_whole_pass", K::line_console, F::loop_ms,
                                                  C::tick_count_ms, int32_passes, int_a),
      fib_program("fib_console_stream", F::fib_stream, "n by value"),
      fib_program("fib_console_print", F::fib_print, "n by reference"),
      loop_program<rows::MOLDRAK>("MOLDRAK", K::text_screen, F::seconds_fixed_exp, C::time_of_day_single,
                                  single_passes, single_a, "? "),
      loop_program<rows::loop_dos_single>("loop_dos_single", K::text_screen, F::seconds_min_exp,
                                          C::timer_ticks_single, single_passes, single_a, "? "),
      loop_program<rows::loop_dos_clock>("loop_dos_clock", K::text_screen, F::time_of_day, C::time_of_day,
                                         left_over_5_passes, single_a, "Press Enter"),
      loop_program<rows::Tarvik_1>("Tarvik_1", K::windowed, F::window, C::seconds_since_midnight_single,
                                   int32_passes, int_a),
      loop_program<rows::Tarvik_2>("Tarvik_2", K::windowed, F::window, C::seconds_since_midnight_single,
                                   int32_passes, int_a),
      loop_program<rows::Tarvik_3>("Tarvik_3", K::windowed, F::window, C::seconds_since_midnight_single,
                                   int32_passes, int_a),
  };
}

}  // namespace

const std::vector<ProgramInfo>& catalogue() {
  // Initialised once, even with several threads calling, and kept until exit, so references to it
  // stay valid.
  static const std::vector<ProgramInfo> programs = make_catalogue();
  return programs;
}

// The match is exact and minds case, unlike the globs and near names; the result is a copy.
std::optional<ProgramInfo> find_program(std::string_view name) {
  const auto& all = catalogue();
  const auto found =
      std::find_if(all.begin(), all.end(), [&](const ProgramInfo& p) { return p.name == name; });
  if (found == all.end()) return std::nullopt;
  return *found;
}

std::vector<ProgramInfo> programs_matching(std::string_view pattern) {
  // fnmatch needs a terminated string, which a string_view does not promise.
  const std::string text(pattern);
  std::vector<ProgramInfo> matching;
  for (const ProgramInfo& p : catalogue()) {
    if (fnmatch(text.c_str(), p.name.c_str(), FNM_CASEFOLD) == 0) matching.push_back(p);
  }
  return matching;
}

namespace {

std::string lower(std::string_view text) {
  std::string out;
  // The cast to unsigned char matters: std::tolower is undefined for a negative char, which a byte
  // above 127 can be.
  for (const char c : text) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The letters to change, leave out or add to turn one text into the other.
std::size_t edit_distance(const std::string& a, const std::string& b) {
  // One row of the distance table is enough: before pass i, row[j] is the cost of turning the
  // first i - 1 letters of a into the first j of b.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Kept before it is overwritten, since it is the diagonal cell of the next column.
      const std::size_t above = row[j];
      // The three choices are leaving out a letter of a, adding one of b, or changing one, free
      // when equal. "ab" to "ba" costs 2, as a swap is not a single step.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::vector<std::string> words_near(std::string_view word, const std::vector<std::string>& candidates) {
  const std::string given = lower(word);
  std::vector<std::pair<std::size_t, std::string>> near;
  for (const std::string& name : candidates) {
    const std::string candidate = lower(name);
    const std::size_t distance = edit_distance(given, candidate);
    // Under three letters, a word would be part of too many names to be a useful hint.
    const bool part = given.size() >= 3 && candidate.find(given) != std::string::npos;
    // Up to 11 letters allow a distance of 2, and 12 to 15 allow 3. A part counts as 0 however
    // long the name: "dos" finds loop_dos_single and loop_dos_clock.
    if (distance <= std::max<std::size_t>(2, given.size() / 4) || part)
      near.emplace_back(part ? 0 : distance, name);
  }
  // Stable, so equally near names keep the candidates' order.
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (const auto& entry : near) names.push_back(entry.second);
  return names;
}

std::vector<std::string> names_near(std::string_view name) {
  std::vector<std::string> names;
  for (const ProgramInfo& p : catalogue()) names.push_back(p.name);
  return words_near(name, names);
}

}  // namespace suite
