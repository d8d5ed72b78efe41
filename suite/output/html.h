// The results as one self-contained HTML page: the context, the table, a
// strip plot of every program's runs (the printed time beside the CPU time
// on one axis, and beside the runs of each earlier results file compared
// with), the warnings and the notes. Also the part of the page that shows the
// verdicts of comparisons. The page
// loads nothing: its style and its charts (SVG) are inline, and it has no
// script. Every text that comes from outside is escaped.
#pragma once

#include <string>  // the page

#include "suite/results/comparison.h"
#include "suite/results/records.h"

namespace suite {

// The whole page of this run and the baselines it was compared with.
std::string html_page(const ComparedRun& run);

// The section of the verdicts: a table with each program's ratio against
// each baseline, its interval, p and Holm's adjusted p, and each verdict as a
// symbol and a word (never by colour alone), with the baselines' summaries;
// nothing when no program was compared.
std::string verdicts_html(const ComparedRun& run);

// A page of this suite's style, and `more_style`, around `body`: the charts'
// marks are defined on it, and its title is escaped.
std::string html_document(const std::string& title, const std::string& body,
                          const std::string& more_style = {});

}  // namespace suite
