// Each machine against its peers: the other machines of the same CPU model
// and build. Per program, the medians of one machine's stored runs against
// the pooled medians of its peers' runs (the U test and the ratio's 95%
// interval), Holm's adjustment over every machine and program compared at
// once, and a verdict; then each machine summed up over its programs.
#pragma once

#include <cstddef>  // counts
#include <string>   // names
#include <vector>   // machines, programs, runs

#include "suite/results/statistics.h"  // the ratio's interval

namespace suite {

// One program's results on one machine: the median of each of its stored
// suite runs.
struct MachineRuns {
  std::string machine;  // the machine's name
  std::string group;    // its CPU model and build: machines of one group are peers
  std::string program;
  std::vector<double> medians_ms;
};

// One program of one machine against its peers.
struct PeerComparison {
  std::string machine, group, program;
  std::size_t runs = 0;       // this machine's
  std::size_t peers = 0;      // the other machines of its group that ran the program
  std::size_t peer_runs = 0;  // their runs, pooled
  double p_value = 1;
  double p_adjusted = 1;   // Holm over every comparison made
  RatioInterval interval;  // how many times its peers' time this machine takes
  std::string verdict;     // as verdict_of says
};

// Every program of every machine that has peers against them, in the order
// of `runs`: machines of a group of one are not compared. A difference must
// lie beyond `margin_percent`, as between sessions (each run's median is of
// its own session).
std::vector<PeerComparison> peer_comparisons(const std::vector<MachineRuns>& runs, double margin_percent);

// A machine's comparisons summed up: how many programs were compared, in how
// many it is slower and faster than its peers, the median over its programs
// of the ratio's estimate, and the medians of the intervals' ends.
struct PeerSummary {
  std::string machine, group;
  std::size_t peers = 0;  // the most any of its programs had
  std::size_t programs = 0, slower = 0, faster = 0, too_few = 0;
  double median = 1, low = 1, high = 1;
};

// One summary per machine compared, the machines slower or faster in any
// program first (the most such programs first, then the farthest median
// from 1), then the others by name.
std::vector<PeerSummary> peer_summaries(const std::vector<PeerComparison>& comparisons);

}  // namespace suite
