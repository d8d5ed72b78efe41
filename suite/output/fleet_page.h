// The page of machines --html: the fleet side by side. For each group of
// peers (machines of one CPU model and build) and each program, a chart of
// every machine's time against its peers' pooled runs (whose median is the
// group's): the ratio's estimate as a mark, its 95% interval as a line, and
// the verdict as a symbol and a word; then the ratios as a table of
// machines by programs. Like the other pages it loads nothing and has no
// script, and every text from outside is escaped.
#pragma once

#include <string>  // the page
#include <vector>  // the comparisons

#include "suite/results/peers.h"

namespace suite {

std::string fleet_page(const std::vector<PeerComparison>& comparisons);

}  // namespace suite
