// The words of the run's records where they are shown: each warning, the
// caches and the load averages. The table, the page, the Markdown, the CSV
// and the store all word them here, so that a record reads the same
// everywhere.
#pragma once

#include <optional>  // a load not read
#include <string>    // the words
#include <vector>    // caches, warnings

#include "suite/results/context.h"  // the caches, the load
#include "suite/results/warning.h"

namespace suite {

// A warning in words, with the program's name before it when it is about
// one: "MOLDRAK: the runs spread widely (...)".
std::string warning_text(const Warning& warning);

// The caches in google/benchmark's manner, with how many of each the
// `cpus` CPUs have: "L1 Data 48 KiB (x8), L1 Instruction 32 KiB (x8), ...".
std::string cache_summary(const std::vector<CacheInfo>& caches, unsigned cpus);

// The load averages in words: "0.10 0.20 0.30 at the start, ... at the end
// (1, 5, 15 minutes)"; empty when neither was read.
std::string load_summary(const std::optional<LoadAverage>& start, const std::optional<LoadAverage>& end);

// The context's caches and load in words, also for an older results file
// that holds only the words.
std::string caches_text(const RunContext& context);
std::string load_text(const RunContext& context);

// The machine's state in one line, each reading the system showed:
// "clock 800 to 3400 MHz (highest 4800 MHz), boost on, SMT on, isolated CPUs
// none, nohz_full CPUs none, virtual machine (QEMU)"; empty when it showed
// none (and for older results files).
std::string machine_text(const MachineFigures& machine);

}  // namespace suite
