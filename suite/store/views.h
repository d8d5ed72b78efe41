// The store's contents in words: the list of stored runs, a program's
// medians with their trend, and the machines side by side.
#pragma once

#include <cstddef>     // widths
#include <functional>  // the verdict on a change
#include <string>      // the texts
#include <vector>      // rows

#include "suite/results/peers.h"  // each machine against its peers
#include "suite/store/store.h"

namespace suite::store {

// The texts of the stored runs come from outside (imported files): every
// view shows them printable and cut short.
//
// A header line, then one line per run, newest first, each starting with
// the run's id: "@12  2024-05-01 10:15:42 +0200  lab-3  CPU  GNU 12.2.0
// RelWithDebInfo  abc1234d  11 programs, 1 failed", the commit in its first
// 8 characters. When the lines pass `width` (0: never), a column that is
// the same in every run is said once above the table, and then the CPU, the
// build and where a run came from go to a line of their own under it.
std::string runs_text(const std::vector<StoredRun>& runs, std::size_t width = 0);

// A sparkline of the values, one block character each, lowest to highest in
// eight steps; all the middle step when they are equal. Without `utf8`
// (a locale of another charset), ASCII characters stand for the blocks.
std::string sparkline(const std::vector<double>& values, bool utf8 = true);

// Whether the runs `now` are "faster", "slower" or of "no difference" from
// the runs `before`, or "too few runs" to say.
using ChangeVerdict =
    std::function<std::string(const std::vector<double>& now, const std::vector<double>& before)>;

// The verdict when nothing better is given: with three runs or more on each
// side, slower or faster only when every run of one lies beyond every run of
// the other.
std::string runs_apart_verdict(const std::vector<double>& now, const std::vector<double>& before);

// A program's medians grouped by machine and build, oldest first, each with
// the change from the previous median of the same group and its verdict;
// `most_in_trend` medians at most in each group's sparkline; a group's
// machine and build are wrapped at their blanks to `width` (0: never).
std::string program_history_text(const std::string& program, const std::vector<StoredMedian>& medians,
                                 const ChangeVerdict& verdict = runs_apart_verdict,
                                 std::size_t most_in_trend = 40, std::size_t width = 0, bool utf8 = true);

// The machines (with their compilers) in the order machines_text numbers
// them.
std::vector<std::string> machines_of(const std::vector<MachineMedian>& medians);

// The latest median of each of `programs` on each machine and compiler, a
// column per machine under a numbered legend that gives each machine's
// latest run and its time against machine number `baseline` (from 0): the
// geometric mean of the ratios of the programs both ran. The columns come
// in blocks that fit `width` (0: one block).
std::string machines_text(const std::vector<MachineMedian>& medians, const std::vector<std::string>& programs,
                          std::size_t width, std::size_t baseline = 0);

// Each group of peers (machines of one CPU model and build), the largest
// first, under a line that names it: the machines slower or faster than
// their peers in any program first, one line each ("n17: slower than its 19
// peers in 9 of 11 programs, median 1.12x (1.08-1.16)"), then those with
// too few runs to tell, then a count of the machines in line with their
// peers; a machine alone in its group is said to have no peers. Lines are
// wrapped at their blanks to `width` (0: never).
std::string peers_text(const std::vector<MachineRuns>& runs, const std::vector<PeerSummary>& summaries,
                       std::size_t width = 0);

}  // namespace suite::store
