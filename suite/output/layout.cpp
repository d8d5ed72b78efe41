#include "suite/output/layout.h"

#include <algorithm>  // std::max, std::min, std::clamp, std::replace
#include <cctype>     // std::isdigit, a figure before its unit
#include <cstdio>     // std::snprintf for numbers
#include <iterator>   // std::begin of the units
#include <sstream>    // words of a line to wrap

namespace suite {

std::string fixed(double value, int decimals) {
  // snprintf writes at most 63 characters and the terminator, so a huge value is cut rather than
  // written past the buffer.
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string fixed_number(double value) {
  std::string text = fixed(value, 6);
  // Six decimals put a point into every finite value, so the erasing stops there at the latest: 20
  // goes from "20.000000" to "20." and then "20", keeping its own zero.
  text.erase(text.find_last_not_of('0') + 1);
  if (text.ends_with('.')) text.pop_back();
  return text;
}

std::string grouped(std::int64_t value) {
  std::string digits = std::to_string(value);
  // Works from the right, so that an inserted comma does not shift the places still to come: the 8
  // digits of 15000001 get commas at 5 and then 2. Stopping above 0 keeps a comma from leading.
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(static_cast<std::size_t>(i), ",");
  return digits;
}

std::string escaped_markup(std::string_view text, bool quotes) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (!quotes && (c == '"' || c == '\'')) {
      out += c;
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

double longest_median(const SuiteResults& results) {
  double longest = 0;
  for (const ProgramResult& p : results.programs) {
    if (p.ok) longest = std::max(longest, p.summary.median);
  }
  return longest;
}

std::string bar(const ProgramResult& p, double longest) {
  if (!p.ok || longest <= 0) return {};
  // Clamped, since a results file read back may hold any median.
  const double share = std::clamp(p.summary.median / longest, 0.0, 1.0);
  // Adding 0.5 rounds to the nearest length: a share of 0.5 gives 15.5, cut to 15. A share of 0.01
  // gives 0.8, cut to 0 and raised to 1, so that a short program still shows a mark.
  const int length = std::max(1, static_cast<int>(share * bar_width + 0.5));
  return std::string(static_cast<std::size_t>(length), '#');
}

// The unit separator, which no text of the suite holds, stands for a blank
// that wrapped() does not break at.
constexpr char unbreakable_blank = '\x1f';

std::string unbreakable(std::string text) {
  std::replace(text.begin(), text.end(), ' ', unbreakable_blank);
  return text;
}

std::string breakable(std::string text) {
  std::replace(text.begin(), text.end(), unbreakable_blank, ' ');
  return text;
}

std::string padded(const std::string& text, std::size_t width, bool right) {
  // The sizes are unsigned, so they are compared before the subtraction; a text wider than the
  // column gets no fill and is not cut.
  const std::string fill(width > text.size() ? width - text.size() : 0, ' ');
  return right ? fill + text : text + fill;
}

std::size_t column_width(const Column& column) {
  std::size_t width = column.heading.size();
  for (const std::string& cell : column.cells) width = std::max(width, cell.size());
  return width;
}

std::size_t table_width(const std::vector<Column>& columns) {
  std::size_t total = 0;
  for (const Column& column : columns) total += column_width(column) + 2;
  // The blanks after the last column are taken off again: widths 5 and 3 give 7 + 5 - 2 = 10. The
  // test keeps an empty table at 0 instead of wrapping below it.
  return total > 0 ? total - 2 : 0;
}

namespace {

// The words of a text, a figure kept with the unit after it ("1/512 s").
std::vector<std::string> words_of(const std::string& text) {
  static const char* const units[] = {"s",   "s,",  "s)",  "s;",  "ms",   "ms,",  "ms)", "ms;", "msec",
                                      "sec", "KiB", "MiB", "GiB", "KiB,", "MiB,", "min", "min,"};
  std::vector<std::string> words;
  std::istringstream stream(text);
  for (std::string word; stream >> word;) {
    const bool unit = std::find(std::begin(units), std::end(units), word) != std::end(units);
    // A unit joins the word before it only when that word ends in a digit, so "1/512 s" becomes
    // one word, while an "s" after any other word stays alone.
    if (unit && !words.empty() && !words.back().empty() &&
        std::isdigit(static_cast<unsigned char>(words.back().back()))) {
      words.back() += " " + word;
    } else {
      words.push_back(word);
    }
  }
  return words;
}

}  // namespace

std::string wrapped(const std::string& text, std::size_t width, std::size_t prefix, std::size_t indent) {
  // A text that fits keeps its runs of blanks; only a longer one is taken apart into words and
  // joined again by single blanks.
  if (width == 0 || text.size() <= width) return text + "\n";
  // With both limited to half the width, a fresh line has room for at least one character. Without
  // this, a wide indent would leave no room, and the loop below would cut off nothing and never
  // end.
  prefix = std::min(prefix, width / 2);
  indent = std::min(indent, width / 2);
  std::string out;
  std::string line = text.substr(0, prefix);
  bool has_word = false;
  for (std::string word : words_of(text.substr(prefix))) {
    // Each pass either places the whole word or ends the line and tries what is left of the word
    // on the next one.
    while (!word.empty()) {
      const std::size_t used = line.size() + (has_word ? 1 : 0);
      const std::size_t room = used < width ? width - used : 0;
      if (word.size() <= room) {
        if (has_word) line += ' ';
        line += word;
        has_word = true;
        word.clear();
        continue;
      }
      // A word is cut only when it stands first on its line, since otherwise it may still fit on
      // the next. With width 10 and prefix and indent 2, a word of 20 characters gives pieces of
      // 8, 8 and 4.
      if (!has_word) {
        line += word.substr(0, room);
        word.erase(0, room);
      }
      out += line + "\n";
      line = std::string(indent, ' ');
      has_word = false;
    }
  }
  if (has_word) out += line + "\n";
  return out;
}

std::string wrapped_lines(const std::string& text, std::size_t width) {
  if (width == 0) return text;
  std::string out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // A line that is empty or all blanks has no such character; the minimum turns npos into the
    // line's size.
    const std::size_t lead = std::min(line.find_first_not_of(' '), line.size());
    const std::size_t colon = line.find(':');
    // Matches a label padded to ten characters, such as "CPU:" and six blanks, whose value then
    // continues at column 10. The size is tested before line[9] is read.
    if (lead == 0 && colon != std::string::npos && colon < 10 && line.size() > 10 && line[9] == ' ') {
      out += wrapped(line, width, 10, 10);
    } else {
      out += wrapped(line, width, lead, lead + 2);
    }
  }
  return out;
}

SharedWords shared_words(const std::vector<std::string>& texts) {
  // Hides the function of the same name above: here every blank-separated word counts alone, with
  // no unit joined to its figure.
  const auto words_of = [](const std::string& text) {
    std::vector<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
  };
  std::vector<std::vector<std::string>> words;
  for (const std::string& text : texts) words.push_back(words_of(text));
  SharedWords out;
  std::vector<std::string> common;
  if (texts.size() >= 2) {
    for (const std::string& word : words.front()) {
      const bool everywhere = std::all_of(words.begin() + 1, words.end(), [&](const auto& w) {
        return std::find(w.begin(), w.end(), word) != w.end();
      });
      // A word repeated in the first text is shared once, but the loop below removes each of its
      // occurrences from every text.
      if (everywhere && std::find(common.begin(), common.end(), word) == common.end()) common.push_back(word);
    }
  }
  for (const std::string& word : common) out.shared += (out.shared.empty() ? "" : " ") + word;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // With nothing in common the texts are returned untouched, so their own spacing survives
    // instead of being rejoined with single blanks.
    if (common.empty()) {
      out.rest.push_back(texts[i]);
      continue;
    }
    std::string rest;
    for (const std::string& word : words[i]) {
      if (std::find(common.begin(), common.end(), word) == common.end())
        rest += (rest.empty() ? "" : " ") + word;
    }
    out.rest.push_back(rest);
  }
  return out;
}

}  // namespace suite
