#include "suite/cli/man_page.h"

#include <cctype>  // std::toupper for section names
#include <vector>  // the lines of the help

namespace suite {

namespace {

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return lines;
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Text as roff shows it literally: a backslash is \e, a minus sign \- (so
// that options copied from the page are typed with the plain '-'), and a
// line never starts with a control character.
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

// joined: the next line goes on without a blank (roff's \c at the end).
std::string text_line(std::string_view text, bool joined = false) {
  const std::string line = escaped(text);
  return (line.starts_with('.') || line.starts_with('\'') ? "\\&" : "") + line + (joined ? "\\c\n" : "\n");
}

// "-h, --help" as \fB\-h\fR, \fB\-\-help\fR; "--repeat N" with N in italics.
std::string term_markup(std::string_view term) {
  if (!term.starts_with('-')) return "\\fB" + escaped(term) + "\\fR";
  std::string out;
  while (!term.empty()) {
    const auto blank = term.find(' ');
    std::string_view word = term.substr(0, blank);
    term = blank == std::string_view::npos ? std::string_view{} : term.substr(blank + 1);
    const bool comma = word.ends_with(',');
    if (comma) word.remove_suffix(1);
    if (!out.empty()) out += ' ';
    out += (word.starts_with('-') ? "\\fB" : "\\fI") + escaped(word) + "\\fR" + (comma ? "," : "");
  }
  return out;
}

bool is_heading(std::string_view line) {
  return !line.empty() && line.front() != ' ' && line.back() == ':' &&
         line.find(": ") == std::string_view::npos;
}

std::string upper(std::string_view text) {
  std::string out;
  for (const char c : text) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A line of text that ends in '/' and is followed by more of the same text
// (a paragraph's next line, or an entry's deeper indented one): a path that
// the help's width broke, which the page shows whole.
bool runs_on(const std::vector<std::string_view>& lines, std::size_t i) {
  if (!lines[i].ends_with('/') || i + 1 >= lines.size() || is_heading(lines[i + 1])) return false;
  const std::size_t next_indent = lines[i + 1].find_first_not_of(' ');
  if (next_indent == std::string_view::npos) return false;
  return lines[i].starts_with(' ') ? next_indent > 2 : next_indent == 0;
}

// "Options:" gives OPTIONS.
std::string section_name(std::string_view heading) { return upper(heading.substr(0, heading.size() - 1)); }

}  // namespace

std::string man_page(std::string_view help, const ManPageHeader& header) {
  // The date as it is ("2026-01-02": hyphens, not minus signs). Left-adjusted
  // (.ad l): justified lines of a terminal's fixed-width font show wide gaps;
  // ragged lines need no hyphenation (.nh).
  std::string page = ".TH " + upper(header.command) + " 1 \"" + header.date + "\" \"" +
                     escaped(header.source) + "\" \"User Commands\"\n.ad l\n.nh\n";
  page += ".SH NAME\n" + escaped(header.command) + " \\- " + escaped(header.summary) + "\n";

  std::vector<std::string_view> lines = lines_of(help);
  std::size_t i = 0;
  constexpr std::string_view usage = "Usage: ";
  if (!lines.empty() && lines.front().starts_with(usage)) {
    const std::string_view synopsis = trim(lines.front().substr(usage.size()));
    const auto blank = synopsis.find(' ');
    page += ".SH SYNOPSIS\n.B " + escaped(synopsis.substr(0, blank)) + "\n";
    if (blank != std::string_view::npos) page += text_line(trim(synopsis.substr(blank)));
    i = 1;
    // Further forms, indented under the first: "       cpubench COMMAND ...".
    for (; i < lines.size() && lines[i].starts_with(std::string(usage.size(), ' ')); ++i) {
      const std::string_view form = trim(lines[i]);
      const auto space = form.find(' ');
      page += ".br\n.B " + escaped(form.substr(0, space)) + "\n";
      if (space != std::string_view::npos) page += text_line(trim(form.substr(space)));
    }
  }

  page += ".SH DESCRIPTION\n";
  bool in_entry = false;       // deeper indented lines continue the entry above
  bool new_paragraph = false;  // the next text at the margin starts a paragraph
  bool section_empty = true;   // nothing written since the last heading
  for (; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::size_t indent = line.find_first_not_of(' ');
    if (indent == std::string_view::npos) {
      new_paragraph = !section_empty;
      in_entry = false;
    } else if (is_heading(line)) {
      page += ".SH " + section_name(line) + "\n";
      new_paragraph = false;
      in_entry = false;
      section_empty = true;
      continue;
    } else if (indent > 2 && in_entry) {
      page += text_line(trim(line), runs_on(lines, i));
    } else if (indent > 0) {
      const std::string_view entry = line.substr(indent);
      const auto gap = entry.find("  ");
      page += ".TP\n" + term_markup(trim(entry.substr(0, gap))) + "\n";
      if (gap != std::string_view::npos) page += text_line(trim(entry.substr(gap)), runs_on(lines, i));
      in_entry = true;
      new_paragraph = true;
    } else {
      if (new_paragraph) page += ".PP\n";
      page += text_line(trim(line), runs_on(lines, i));
      new_paragraph = false;
      in_entry = false;
    }
    if (indent != std::string_view::npos) section_empty = false;
  }
  return page;
}

}  // namespace suite
