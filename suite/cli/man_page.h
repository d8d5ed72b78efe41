// The suite's manual page, made from the text of --help, so that the two
// cannot tell different stories.
#pragma once

#include <string>       // the page
#include <string_view>  // the help text

namespace suite {

// What the page says besides the help text.
struct ManPageHeader {
  std::string command;  // "cpubench": the page's name and the command in the synopsis
  std::string summary;  // the one line after the name in NAME
  std::string source;   // "cpu-bench-suite 0.1", shown in the footer
  std::string date;     // "2026-12-24": the date of this version, shown in the footer
};

// The manual page (man(7) macros) of a help text laid out as usage_text()
// lays it out:
//   "Usage: suite [options]"  the synopsis;
//   lines at the margin       paragraphs of the description (a blank line
//                             ends a paragraph);
//   "Options:"                a heading at the margin ending in ':' starts a
//                             section of that name;
//   "  --repeat N    text"    an entry: its term, two or more blanks, its
//                             description; deeper indented lines continue
//                             the description of the entry above.
// Option terms show their option names in bold and their arguments in
// italics; other terms are bold. The text is set left-adjusted, without
// hyphenation; a line that ends in '/' (a path broken at the help's width)
// runs on into the next without a blank.
std::string man_page(std::string_view help, const ManPageHeader& header);

}  // namespace suite
