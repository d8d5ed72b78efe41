// Reading a results file from outside (import, --compare): one reader with
// one size limit, so that a device or a huge file never takes the machine's
// memory, and one check of the values, so that every path refuses the same
// impossible files with the same reason.
#pragma once

#include <cstddef>      // the limit
#include <cstdint>      // seconds
#include <optional>     // nothing when the file is refused
#include <string>       // paths and reasons
#include <string_view>  // the text

#include "suite/results/records.h"

namespace suite {

// The most bytes a results file may hold. A file of the eleven programs is
// a few kB, so this stops nothing real.
inline constexpr std::size_t most_results_file_bytes = std::size_t{64} << 20;

// The text of the file at `path` ("-": standard input), at most
// most_results_file_bytes; nothing, with `error` saying why, when it cannot
// be read, is a folder, or is larger.
std::optional<std::string> read_bounded_file(const std::string& path, std::string& error);

// The results in `text`, refused (nothing, with `error`) when it is not a
// results file or holds values no run can have: no program, a negative
// time, a time of zero where the suite would have failed that run (see
// impossible_time), a median that is not the median of its times, or a date
// that is no date.
std::optional<SuiteResults> checked_results(std::string_view text, std::string& error);

// The moment a date as the suite writes it ("2024-05-01 10:15:42 +0200")
// names, in seconds since 1970; nothing for any other text, or a date that
// is not in the calendar.
std::optional<std::int64_t> seconds_since_1970(const std::string& date);

// The moment of that day and time of the calendar in UTC, in seconds since
// 1970; nothing for a day or time that is not in the calendar (or before
// 1970).
std::optional<std::int64_t> utc_seconds_of(int year, int month, int day, int hour, int minute, int second);

// read_bounded_file, then checked_results.
std::optional<SuiteResults> read_results_file(const std::string& path, std::string& error);

}  // namespace suite
