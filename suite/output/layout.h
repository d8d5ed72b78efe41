// The text layout that every output shares: numbers in fixed and grouped
// forms, cells padded into columns, lines wrapped to a width, and the bar
// that pictures a median.
#pragma once

#include <cstddef>      // widths
#include <cstdint>      // counts
#include <string>       // texts
#include <string_view>  // text to escape
#include <vector>       // a column's cells

#include "suite/results/records.h"

namespace suite {

inline constexpr int bar_width = 30;

// The value with `decimals` digits after the point ("%.*f").
std::string fixed(double value, int decimals);

// The value with at most six decimals and no trailing zeros: 2, 2.5.
std::string fixed_number(double value);

// 15000001 as "15,000,001", so the counts read at a glance.
std::string grouped(std::int64_t value);

// The text with every character that has a meaning in markup (& < > " ')
// written as a reference, so that it stays text in element content and in
// quoted attribute values of HTML and SVG alike. Without `quotes`, " and '
// stay as they are: for text that never stands in an attribute, such as
// Markdown's, which passes markup through to the page it is shown on.
std::string escaped_markup(std::string_view text, bool quotes = true);

// The longest median of the programs that passed; 0 when none did.
double longest_median(const SuiteResults& results);

// A bar of '#' for the program's median against the longest, at least one
// long; nothing for a failed program.
std::string bar(const ProgramResult& p, double longest);

// One column of the table: its heading, a cell per program, and when it may
// move into the legend to make room (0: never; lower ranks move first).
struct Column {
  std::string heading;
  std::vector<std::string> cells;
  bool numeric = false;
  int drop_rank = 0;
  bool in_legend = true;  // shown in the legend once dropped
  // How each cell reads in the legend ("15,000,001 passes"); empty where it
  // says nothing of that program. No legend cells: the heading and the cell.
  std::vector<std::string> legend_cells{};
  // The colour each cell is shown in on a terminal (colour_red, ...); empty
  // for none, as is the whole list.
  std::vector<std::string> colours{};
};

// The escape sequences of the colours a terminal shows: the verdicts
// slower and faster, the warnings, and back to the terminal's own.
inline constexpr const char* colour_red = "\x1b[31m";
inline constexpr const char* colour_green = "\x1b[32m";
inline constexpr const char* colour_yellow = "\x1b[33m";
inline constexpr const char* colour_reset = "\x1b[0m";

// The text with its blanks made unbreakable for wrapped(), and back.
std::string unbreakable(std::string text);
std::string breakable(std::string text);

// The text filled with blanks to `width`, on the left when `right`.
std::string padded(const std::string& text, std::size_t width, bool right);

// The widest of a column's heading and cells.
std::size_t column_width(const Column& column);

// The width of the table's lines: the columns two blanks apart.
std::size_t table_width(const std::vector<Column>& columns);

// `text` broken at blanks into lines of at most `width` characters, never
// between a figure and its unit ("1/512 s", "41.02 ms"): its
// first `prefix` characters stay as they are, the lines after the first are
// indented by `indent`, and a word longer than a line is cut. Width 0: the
// text as it is.
std::string wrapped(const std::string& text, std::size_t width, std::size_t prefix, std::size_t indent);

// The words (blank-separated) that every one of `texts` holds, in the order
// of the first, and each text without them: what differs between builds
// ("-O2 -march=native" beside "-O2") is then said alone. Nothing is shared
// by fewer than two texts.
struct SharedWords {
  std::string shared;
  std::vector<std::string> rest;
};
SharedWords shared_words(const std::vector<std::string>& texts);

// Every line of `text` wrapped to `width`: a context line ("Label:" in ten
// characters) under its value, any other under its own text.
std::string wrapped_lines(const std::string& text, std::size_t width);

}  // namespace suite
