// The results as one self-contained HTML page: the context, the table, a
// strip plot of every program's runs (the printed time beside the CPU time
// on one axis, and beside the runs of each earlier results file compared
// with), the warnings and the notes. Also the part of the page that shows the
// verdicts of comparisons. The page
// loads nothing: its style and its charts (SVG) are inline, and it has no
// script. Every text that comes from outside is escaped.
#pragma once

#include <string>  // the page
#include <vector>  // programs, comparisons, points

#include "suite/results/comparison.h"
#include "suite/results/records.h"

namespace suite {

// One program's verdict against one earlier run: this run's figure
// ("printed" or "cpu") divided by the earlier one's, its confidence
// interval, the test's p value, and the verdict in words ("faster",
// "slower", "no difference", "too few runs").
struct Verdict {
  std::string program;
  std::string baseline;  // the earlier run as the command line named it: a path or @ID
  std::string figure;
  double ratio = 0;
  double ci_low = 0;
  double ci_high = 0;
  double p_value = 0;
  std::string verdict;
};

// The whole page. `earlier` holds the results files compared with, in the
// order of `comparisons` (one each); `verdicts` the verdicts when the
// comparison gave any.
std::string html_page(const SuiteResults& results, const std::vector<Comparison>& comparisons = {},
                      const std::vector<SuiteResults>& earlier = {},
                      const std::vector<Verdict>& verdicts = {});

// The section of the verdicts: a table with the ratio, its interval and p,
// and each verdict as a symbol and a word (never by colour alone); nothing
// for no verdicts.
std::string verdicts_html(const std::vector<Verdict>& verdicts);

// The verdicts of every comparison that the programs of `results` hold, in
// the order of the programs and, within one, of the earlier runs.
std::vector<Verdict> verdicts_of(const SuiteResults& results);

// A page of this suite's style, and `more_style`, around `body`: the charts'
// marks are defined on it, and its title is escaped.
std::string html_document(const std::string& title, const std::string& body,
                          const std::string& more_style = {});

}  // namespace suite
