/*
 * Reads results from a path or standard input and refuses those that fail its checks.
 * read_results_file() first bounds the bytes, then has checked_results() parse them and test the
 * values, so on this path the parser gets no more than the limit. A step that refuses returns
 * nothing and leaves its reason in `error`, which ends the work. Dates are checked field by field
 * against the calendar before they become seconds.
 */
#include "suite/output/results_file.h"

#include <fcntl.h>     // open
#include <sys/stat.h>  // fstat: a folder is no file
#include <unistd.h>    // read, close

#include <cerrno>   // errno
#include <cmath>    // std::fabs
#include <cstdio>   // std::sscanf of the date
#include <cstring>  // strerror
#include <ctime>    // timegm of a date

#include "suite/output/json.h"
#include "suite/reports/possible_times.h"  // the times the suite itself fails
#include "suite/results/statistics.h"

namespace suite {

namespace {

std::string system_words(int error) { return std::strerror(error); }

}  // namespace

std::optional<std::int64_t> seconds_since_1970(const std::string& date) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, zone = 0, used = 0;
  char sign = 0;
  // %n is not counted among the 8 conversions; it stores how many characters were read, and
  // comparing that with the size refuses text after the zone. %d reads "0200" as decimal 200, not
  // as octal.
  if (std::sscanf(date.c_str(), "%4d-%2d-%2d %2d:%2d:%2d %c%4d%n", &year, &month, &day, &hour, &minute,
                  &second, &sign, &zone, &used) != 8 ||
      static_cast<std::size_t>(used) != date.size()) {
    return std::nullopt;
  }
  const std::optional<std::int64_t> utc = utc_seconds_of(year, month, day, hour, minute, second);
  if (!utc || (sign != '+' && sign != '-') || zone / 100 > 14 || zone % 100 > 59) return std::nullopt;
  // The zone's digits are hours and minutes, not one number: 0530 gives (5 * 60 + 30) * 60 = 19800
  // seconds.
  const std::int64_t offset = (zone / 100 * 60 + zone % 100) * 60;
  // A zone ahead of UTC shows a later clock, so its offset is taken off: 10:15:42 +0200 is
  // 08:15:42 UTC.
  return *utc - (sign == '-' ? -offset : offset);
}

std::optional<std::int64_t> utc_seconds_of(int year, int month, int day, int hour, int minute, int second) {
  constexpr int days_in[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month's range is tested before it serves as an index into days_in. Second 60 is let
  // through for a leap second, and timegm carries it into the next minute.
  if (year < 1970 || month < 1 || month > 12 || day < 1 ||
      day > (month == 2 && !leap ? 28 : days_in[month - 1]) || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 60) {
    return std::nullopt;
  }
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  // timegm takes the fields as UTC; mktime would apply the machine's own time zone.
  return static_cast<std::int64_t>(timegm(&parts));
}

namespace {

// Why no run can have given these results, or empty.
std::string impossible_values(const SuiteResults& results) {
  if (results.programs.empty()) return "it holds no program";
  if (!seconds_since_1970(results.context.date)) {
    return "context: \"date\" is not a date in the form \"2024-05-01 10:15:42 +0200\"";
  }
  for (std::size_t i = 0; i < results.programs.size(); ++i) {
    const ProgramResult& p = results.programs[i];
    const std::string where = "results[" + std::to_string(i) + "]";
    for (const RunRecord& run : p.runs) {
      // Written as a negated comparison so that NaN, for which every comparison is false, is
      // refused too.
      if (!(run.milliseconds >= 0)) return where + ": \"times_ms\" holds a negative time";
      if (run.milliseconds > 0) continue;
      // A coarse clock on a fast machine prints 0, and the suite keeps
      // such a run unless the time cannot be true, as the checker judges it.
      const double cpu_ms = run.usage ? run.usage->user_ms + run.usage->system_ms : 0;
      if (const std::string impossible = impossible_time(p.program, 0, p.step_ms, cpu_ms);
          !impossible.empty())
        return where + ": \"times_ms\": " + impossible;
    }
    const std::vector<double> times = p.times_ms();
    if (times.empty()) continue;
    const double median = median_of(times);
    // The tolerance is relative, to allow for rounding in the written figures: a median of 200 ms
    // may differ by 2e-7 ms, and a median of 0 has to match exactly. The negation refuses NaN as
    // well.
    if (!(std::fabs(p.summary.median - median) <= 1e-9 * median)) {
      return where + ": \"median_ms\" is not the median of \"times_ms\"";
    }
  }
  return {};
}

}  // namespace

std::optional<std::string> read_bounded_file(const std::string& path, std::string& error) {
  const bool standard_input = path == "-";
  const int fd = standard_input ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read it (" + system_words(errno) + ")";
    return std::nullopt;
  }
  std::string text;
  struct stat info {};
  // open succeeds on a folder when only reading is asked, so it is recognised here. If fstat
  // itself fails, the read below decides.
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    error = "cannot read it (" + system_words(EISDIR) + ")";
  } else {
    char buffer[1 << 16];
    // Reading goes on only while there is no error, so the caller has to pass `error` empty: an
    // old reason would end the call with nothing read.
    while (error.empty()) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      // A signal that interrupts the read is no failure; the read is tried again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = "cannot read it (" + system_words(errno) + ")";
      } else if (n == 0) {
        // Counts the bytes that arrive instead of asking for the file's size, which a pipe or
        // device does not tell. The test comes before the append, so the text never grows past the
        // limit.
        break;
      } else if (text.size() + static_cast<std::size_t>(n) > most_results_file_bytes) {
        error = "larger than a results file can be (more than " +
                std::to_string(most_results_file_bytes >> 20) + " MiB)";
      } else {
        text.append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  // Standard input was not opened here, so it stays open for the rest of the process.
  if (!standard_input) close(fd);
  if (!error.empty()) return std::nullopt;
  return text;
}

std::optional<SuiteResults> checked_results(std::string_view text, std::string& error) {
  std::optional<SuiteResults> results = results_from_json(text, error);
  if (!results) return std::nullopt;
  // An empty string means that nothing was found, so this also leaves `error` empty for accepted
  // results.
  error = impossible_values(*results);
  if (!error.empty()) return std::nullopt;
  return results;
}

std::optional<SuiteResults> read_results_file(const std::string& path, std::string& error) {
  error.clear();
  const std::optional<std::string> text = read_bounded_file(path, error);
  if (!text) return std::nullopt;
  return checked_results(*text, error);
}

}  // namespace suite
