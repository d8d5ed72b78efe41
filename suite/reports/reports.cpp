/*
 * Turns the output of a program into a Reading, which holds either a time or the reason why there
 * is none. console_lines splits the raw output into lines, and read_report picks the reader for
 * the program's form and hands it a LineChecker over those lines. The reader takes the lines
 * strictly in order, compares the fixed ones, parses the time and passes the result through
 * finish, which refuses lines left over. The checker keeps the first problem and then ignores
 * further checks, so readers can list their checks in a row and test for failure once, before they
 * use the parsed values.
 */
#include "suite/reports/reports.h"

#include <cmath>     // std::fabs, std::pow
#include <optional>  // parsed pieces

#include "suite/reports/printed_numbers.h"
#include "suite/reports/visible_text.h"

namespace suite {

namespace {

// Walks through the report lines in order, keeping the first problem found.
class LineChecker {
 public:
  // Only a reference to the lines is kept, so they must outlive the checker and every view it
  // hands out.
  explicit LineChecker(const std::vector<std::string>& lines) : lines_(lines) {}

  bool failed() const { return !problem_.empty(); }
  const std::string& problem() const { return problem_; }

  // The next line, or nothing (and a problem) when the report ends early.
  std::optional<std::string_view> next(std::string_view what) {
    // After a failure no line is consumed, so the position stays where the first problem was
    // found.
    if (failed()) return std::nullopt;
    if (index_ >= lines_.size()) {
      // Nothing has been consumed at this point, hence the + 1; once a line has been taken, index_
      // itself is its number counted from 1.
      fail("line " + std::to_string(index_ + 1) + " (" + std::string(what) + ") is missing");
      return std::nullopt;
    }
    return std::string_view(lines_[index_++]);
  }

  // The next line must be exactly `expected`.
  void expect(std::string_view expected, std::string_view what) {
    const auto line = next(what);
    // A missing line has already been reported by next, so only a line that differs is reported
    // here.
    if (line && *line != expected) {
      fail("line " + std::to_string(index_) + " (" + std::string(what) + "): expected \"" +
           visible_text(expected) + "\", got \"" + visible_text(*line) + "\"");
    }
  }

  // The middle of the next line between `prefix` and `suffix`.
  std::optional<std::string_view> between(std::string_view prefix, std::string_view suffix,
                                          std::string_view what) {
    const auto line = next(what);
    if (!line) return std::nullopt;
    // The size test catches a prefix and suffix that share characters: "T= sec" starts with "T= "
    // and ends with " sec", but has 6 characters where 7 are needed, and the length computed below
    // would wrap around.
    if (!line->starts_with(prefix) || !line->ends_with(suffix) ||
        line->size() < prefix.size() + suffix.size()) {
      fail("line " + std::to_string(index_) + " (" + std::string(what) + "): expected the form \"" +
           visible_text(prefix) + "..." + visible_text(suffix) + "\", got \"" + visible_text(*line) + "\"");
      return std::nullopt;
    }
    return line->substr(prefix.size(), line->size() - prefix.size() - suffix.size());
  }

  // After the last expected line: nothing more may follow.
  void expect_end() {
    if (!failed() && index_ < lines_.size()) {
      fail("unexpected line " + std::to_string(index_ + 1) + ": \"" + visible_text(lines_[index_]) + "\"");
    }
  }

  void fail(std::string message) {
    // Later problems are often a result of the first, so they do not replace it.
    if (problem_.empty()) problem_ = std::move(message);
  }

  // "line 3: " for the line read last.
  std::string where() const { return "line " + std::to_string(index_) + ": "; }

 private:
  const std::vector<std::string>& lines_;
  std::size_t index_ = 0;
  std::string problem_;
};

// Readers end here with the time as shown and in milliseconds. Zero is accepted; only a negative
// time is refused.
Reading timed(std::string printed, double milliseconds) {
  if (milliseconds < 0) {
    return failed("the time is negative (" + printed +
                  "): the run crossed midnight or the clock wrapped; run it again");
  }
  return Reading{true, {}, std::move(printed), milliseconds};
}

// The reading is built before the end of the report is checked, so when the time is negative and
// lines are left over, the message about the extra line is the one returned.
Reading finish(LineChecker& lines, Reading reading) {
  lines.expect_end();
  if (lines.failed()) return failed(lines.problem());
  return reading;
}

std::string with_number(std::string_view label, std::int32_t value) {
  return std::string(label) + std::to_string(value);
}

Reading loop_ms_report(const ProgramInfo& program, LineChecker& lines) {
  lines.expect(banner, "the opening banner");
  const std::string prefix = std::string(end_word) + " -    Time =  ";
  const auto time_text = lines.between(prefix, " msec", "the time line");
  std::optional<std::int32_t> ms;
  if (time_text) {
    // A bad time is recorded without returning; the checks that follow then do nothing, and the
    // test of failed() comes before time_text and ms are dereferenced.
    ms = read_plain_integer(*time_text);
    if (!ms)
      lines.fail(lines.where() + "the time \"" + visible_text(*time_text) + "\" is not a plain integer");
  }
  lines.expect(with_number("A= ", program.expected_a), "the A line");
  lines.expect(with_number("K= ", program.expected_k), "the K line");
  // When no count is expected the line is not looked for, and a C line that is there all the same
  // is reported, by the next check or as unexpected at the end.
  if (program.expected_c != 0) lines.expect(with_number("C= ", program.expected_c), "the C line");
  if (lines.failed()) return failed(lines.problem());
  return finish(lines, timed(std::string(*time_text) + " msec", *ms));
}

Reading fib_stream_report(LineChecker& lines) {
  lines.expect(std::to_string(fibonacci_40), "the result");
  const auto time_text = lines.next("the time");
  // This test must come before the time is dereferenced, since next gives nothing when the line is
  // missing.
  if (lines.failed()) return failed(lines.problem());
  const auto ms = read_unsigned_integer(*time_text);
  if (!ms)
    return failed(lines.where() + "the time \"" + visible_text(*time_text) + "\" is not an unsigned integer");
  return finish(lines, timed(std::string(*time_text), *ms));
}

Reading fib_print_report(LineChecker& lines) {
  lines.expect(" " + std::to_string(fibonacci_40), "the result");
  // With an empty prefix the text keeps its first character, the blank or "-" that
  // read_signed_blank requires.
  const auto time_text = lines.between("", " ms", "the time line");
  if (lines.failed()) return failed(lines.problem());
  const auto ms = read_signed_blank(*time_text);
  if (!ms)
    return failed(lines.where() + "the time \"" + visible_text(*time_text) + "\" is not in the \"% d\" form");
  return finish(lines, timed(std::string(time_text->substr(1)) + " ms", *ms));
}

Reading seconds_report(const ProgramInfo& program, LineChecker& lines) {
  const ExponentDigits exponent =
      program.form == ReportForm::seconds_fixed_exp ? ExponentDigits::at_least_two : ExponentDigits::fewest;
  lines.expect(banner, "the opening banner");
  // The suffix is empty, so everything after the prefix belongs to the number, its leading blank
  // or "-" included.
  const auto time_text = lines.between(std::string(end_word) + " - ", "", "the time line");
  std::optional<double> seconds;
  if (time_text) {
    seconds = read_single_text(*time_text, exponent);
    if (!seconds)
      lines.fail(lines.where() + "the time \"" + visible_text(*time_text) +
                 "\" is not in the seven-digit form");
  }
  lines.expect("?", "the prompt \"? \"");
  if (lines.failed()) return failed(lines.problem());
  // Only a blank is cut off; a "-" stays, so that the message about a negative time shows it.
  const std::string_view shown = time_text->front() == ' ' ? time_text->substr(1) : *time_text;
  return finish(lines, timed(std::string(shown) + " s", *seconds * 1000));
}

// One time-of-day reading as the opening and closing lines write it.
struct ClockText {
  int hours, minutes, seconds, hundredths;
};

std::optional<int> ranged(std::string_view text, int high) {
  // The parts are plain integers, so a leading zero such as "07" is refused along with values out
  // of range.
  const auto value = read_plain_integer(text);
  if (!value || *value < 0 || *value > high) return std::nullopt;
  return *value;
}

// "10 hour 15 minute 42.80 second"
std::optional<ClockText> read_clock_text(std::string_view text) {
  // In the example above, " hour " is found at 2, " minute " at 10 and the point at 20. The marks
  // are 6 and 8 characters long, so the minutes start at 8, the seconds at 18 and the hundredths
  // at 21, up to the 7 characters of " second".
  const auto hour = text.find(" hour ");
  const auto minute = text.find(" minute ");
  const auto point = text.rfind('.');
  if (hour == std::string_view::npos || minute == std::string_view::npos || point == std::string_view::npos ||
      !text.ends_with(" second") || !(hour < minute && minute < point)) {
    return std::nullopt;
  }
  const auto h = ranged(text.substr(0, hour), 23);
  const auto m = ranged(text.substr(hour + 6, minute - hour - 6), 59);
  const auto s = ranged(text.substr(minute + 8, point - minute - 8), 60);
  // The part after the point is a count of hundredths, not a decimal fraction: "42.5" means 5
  // hundredths, and "42.05" is refused for its leading zero.
  const auto c = ranged(text.substr(point + 1, text.size() - 7 - point - 1), 99);
  if (!h || !m || !s || !c) return std::nullopt;
  return ClockText{*h, *m, *s, *c};
}

// T as the program computes it from the two readings, in single precision.
float elapsed_seconds(const ClockText& start, const ClockText& end) {
  // Differences may be negative part by part, as the sum evens them out: from 10:15:42.80 to
  // 10:16:02.30 it is 60 - 40 - 0.5 = 19.5. The sum is held in long double and rounded to single
  // precision once, at the end. An end before the start gives a negative result.
  const long double t = (static_cast<long double>(end.hours - start.hours) * 3600 +
                         static_cast<long double>(end.minutes - start.minutes) * 60) +
                        end.seconds - start.seconds +
                        static_cast<long double>(end.hundredths - start.hundredths) / 100;
  return static_cast<float>(t);
}

Reading time_of_day_report(LineChecker& lines) {
  std::optional<ClockText> readings[2];
  const std::string labels[2] = {std::string(banner) + "    Time= ", std::string(end_word) + "     Time= "};
  for (int i = 0; i < 2; ++i) {
    const auto text = lines.between(labels[i], "", i == 0 ? "the start reading" : "the end reading");
    // A missing or malformed line has already been recorded, and the second pass also stops here
    // when the first reading was bad.
    if (!text) break;
    readings[i] = read_clock_text(*text);
    if (!readings[i])
      lines.fail(lines.where() + "the reading \"" + visible_text(*text) +
                 "\" is not \"H hour M minute S.C second\"");
  }
  lines.expect("", "an empty line");
  lines.expect("", "an empty line");
  const auto t_text = lines.between("T= ", " sec", "the T line");
  std::optional<double> t;
  if (t_text) {
    t = read_real_default(*t_text);
    if (!t) lines.fail(lines.where() + "T \"" + visible_text(*t_text) + "\" is not in the 23-character form");
  }
  lines.expect("", "an empty line");
  lines.expect("a=  1.35000000000000E+0008   k= 90000000", "the a and k line");
  lines.expect("", "an empty line");
  lines.expect("Press Enter", "the prompt \"Press Enter\"");
  if (lines.failed()) return failed(lines.problem());
  // Both readings are known to be set here, because a failure to parse either of them has led to
  // the return above.
  const double expected = elapsed_seconds(*readings[0], *readings[1]);
  // The tolerance covers only the rounding of T to 15 digits. It is too narrow for a value not
  // rounded to single precision: 12.55 is held as 12.5500001907349, off by about 2e-7, while about
  // 1.4e-11 is allowed here.
  if (std::fabs(*t - expected) > 1e-12 * (1 + std::fabs(expected))) {
    return failed("T " + std::string(*t_text) + " does not match the two readings");
  }
  return finish(lines, timed(std::string(t_text->substr(1)) + " sec", *t * 1000));
}

// Half a unit in the last digit of a number text: how far the value shown
// may lie from the value held.
double half_last_digit(std::string_view text) {
  // The decimals are counted from the end of the text, so a leading blank or "-" does not matter:
  // "12.55078" has five and gives 0.000005, while "1200" has none and gives 0.5.
  const auto point = text.find('.');
  const std::size_t decimals = point == std::string_view::npos ? 0 : text.size() - point - 1;
  return 0.5 * std::pow(10.0, -static_cast<double>(decimals));
}

// The report drawn on a window: both clock readings, Time, A, K and, where
// the build counts, C, each number in the single or integer blank form.
Reading window_report(const ProgramInfo& program, LineChecker& lines) {
  const char* labels[] = {"start  = ", "finish = ", "Time = "};
  const char* names[] = {"the start line", "the finish line", "the Time line"};
  std::string_view texts[3];
  double values[3] = {};
  for (int i = 0; i < 3; ++i) {
    const auto text = lines.between(labels[i], "", names[i]);
    if (!text) break;
    const auto value = read_single_blank(*text);
    if (!value) {
      lines.fail(lines.where() + "\"" + visible_text(*text) +
                 "\" is not a single-precision number in the \"% g\" form");
      break;
    }
    // The text is kept beside the value because the slack below depends on how many decimals were
    // printed.
    texts[i] = *text;
    values[i] = *value;
  }
  lines.expect("A=  " + std::to_string(program.expected_a), "the A line");
  lines.expect("K=  " + std::to_string(program.expected_k), "the K line");
  if (program.expected_c != 0) lines.expect("C=  " + std::to_string(program.expected_c), "the C line");
  if (lines.failed()) return failed(lines.problem());
  // Time is finish - start; each of the three is shown to seven digits.
  const double slack = half_last_digit(texts[0]) + half_last_digit(texts[1]) + half_last_digit(texts[2]);
  if (std::fabs(values[2] - (values[1] - values[0])) > slack * 1.001) {
    // Each text brings its own leading blank or "-", so the message adds none before it.
    return failed("Time" + std::string(texts[2]) + " is not finish" + std::string(texts[1]) + " - start" +
                  std::string(texts[0]));
  }
  const std::string_view shown = texts[2].front() == ' ' ? texts[2].substr(1) : texts[2];
  return finish(lines, timed(std::string(shown) + " s", values[2] * 1000));
}

}  // namespace

// The problem is written only on failure and is not cleared otherwise, so the caller should pass
// it in empty. Empty output gives no lines and no problem.
std::vector<std::string> console_lines(std::string_view output, std::string& problem) {
  std::vector<std::string> lines;
  while (!output.empty()) {
    const auto end = output.find("\r\n");
    const auto bare = output.find_first_of("\r\n");
    // Any CR or LF before the next CR LF pair is an error, as is a last line without the pair: in
    // "a", LF, "b", CR LF the first break is at 1 and the pair at 3. The lines before the bad one
    // are still returned.
    if (end == std::string_view::npos || bare < end) {
      problem = "line " + std::to_string(lines.size() + 1) + " \"" +
                visible_text(output.substr(0, std::min(bare, output.size()))) + "\" does not end with CR LF";
      return lines;
    }
    lines.emplace_back(output.substr(0, end));
    output.remove_prefix(end + 2);
  }
  return lines;
}

Reading read_report(const ProgramInfo& program, const std::vector<std::string>& lines) {
  // The checker lives only for this call; the Reading returned holds strings of its own, not views
  // of the lines.
  LineChecker checker(lines);
  switch (program.form) {
    case ReportForm::loop_ms:
      return loop_ms_report(program, checker);
    case ReportForm::fib_stream:
      return fib_stream_report(checker);
    case ReportForm::fib_print:
      return fib_print_report(checker);
    case ReportForm::seconds_fixed_exp:
    case ReportForm::seconds_min_exp:
      return seconds_report(program, checker);
    case ReportForm::time_of_day:
      return time_of_day_report(checker);
    case ReportForm::window:
      return window_report(program, checker);
  }
  // Reached only when the form matches none of the cases above; a new form needs a case and a
  // reader.
  return failed("no reader for this report");
}

Reading failed(std::string why) { return Reading{false, std::move(why), {}, 0}; }

}  // namespace suite
