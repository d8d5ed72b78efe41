// Where and with what the programs ran: the machine (CPU, caches, kernel,
// frequency governors, load, clocks, boost, SMT, isolated CPUs), the build of
// the programs (compiler, flags, commit, from the description in their
// folder) and the date, read from the system as figures, with the warnings
// they give.
#pragma once

#include <cstdint>   // the seed
#include <optional>  // readings that may be missing
#include <string>    // texts
#include <utility>   // the pairs the user added
#include <vector>    // governors and caches

#include "suite/results/cluster.h"        // the run's place in a Slurm job
#include "suite/results/machine_state.h"  // the clocks' ranges
#include "suite/results/warning.h"

namespace suite {

// The 1-, 5- and 15-minute load averages.
struct LoadAverage {
  double one = 0, five = 0, fifteen = 0;
  bool operator==(const LoadAverage&) const = default;
};

// One cache of a CPU.
struct CacheInfo {
  int level = 0;
  std::string type;  // "Data", "Instruction", "Unified"
  long size_kib = 0;
  int shared_by = 1;  // CPUs sharing it
  bool operator==(const CacheInfo&) const = default;
};

// The machine's state while the suite ran, as far as the system shows it
// (see machine_state.h): each reading missing where it does not.
struct MachineFigures {
  std::optional<ClockRange> clock_mhz;      // the CPUs' current clocks, lowest and highest
  std::optional<ClockRange> max_clock_mhz;  // their maximum clocks
  std::optional<bool> boost;                // boost (turbo) on
  std::optional<SmtState> smt;
  std::optional<std::vector<int>> isolated;   // isolated CPUs; empty: none
  std::optional<std::vector<int>> nohz_full;  // nohz_full CPUs; empty: none
  std::optional<bool> virtual_machine;
  std::string hypervisor;  // the hypervisor named, if any
  bool operator==(const MachineFigures&) const = default;
};

struct RunContext {
  std::string cpu;     // the model name
  unsigned cores = 0;  // online CPUs
  // The build of the programs that ran, as their folder describes it;
  // "unknown" for a folder without a description.
  std::string compiler;    // "GNU 12.2.0"
  std::string flags;       // the programs' compile flags
  std::string build_type;  // "RelWithDebInfo"
  std::string commit;      // the project's commit, or "unknown"
  std::string date;        // when the suite ran
  std::string governor;    // the CPU frequency governors shown, or "" when none are
  std::vector<Warning> warnings;
  std::string kernel{};             // "Linux 6.1.0-18-amd64 x86_64"
  std::vector<CacheInfo> caches{};  // of the first CPU
  // The load averages at the start and the end of the run.
  std::optional<LoadAverage> load_at_start{}, load_at_end{};
  // Results files of versions 2 to 4 hold the caches and the load in words
  // only: those words, kept to be shown as they are.
  std::string caches_words{}, load_words{};
  // The seed of the shuffled order of the rounds; nothing when the programs
  // ran in the suite's order (a single round).
  std::optional<std::uint32_t> seed{};
  std::optional<int> pinned_cpu{};  // the CPU every program ran on (--pin)
  std::string host{};               // the machine's host name; empty in older results files
  // The Slurm job step the run ran in; nothing outside a job and in older
  // results files.
  std::optional<ClusterPlace> slurm{};
  // What the user added (--context KEY=VALUE), in the order given.
  std::vector<std::pair<std::string, std::string>> added{};
  std::string hardened{};         // "yes", "no" or "unknown"; empty in older results files
  std::string programs_folder{};  // where the programs ran from; empty in older results files
  MachineFigures machine{};       // nothing known in older results files
};

// The context of a run starting now of the programs in `programs_folder`,
// without its load (see load_warnings), with the warnings of the machine's
// state; `pinned_cpu` is the CPU the programs will run on (--pin), if any. Its machine's name is `machine`
// when given (--machine), else the node's name in a Slurm job, else the host name.
RunContext collect_context(const std::string& programs_folder,
                           const std::optional<std::string>& machine = std::nullopt,
                           std::optional<int> pinned_cpu = std::nullopt);

// The figures of a machine's state, and its warnings that a run shows: a
// governor that wanders, boost on, the pinned CPU not isolated.
MachineFigures machine_figures(const MachineState& state);
std::vector<Warning> run_warnings(const MachineState& state, std::optional<int> pinned_cpu);

// The build that the description in `folder` gives (every field "unknown"
// without one), with the folder, in place of `context`'s.
void describe_programs(RunContext& context, const std::string& folder);

// The contents of a text file, if it can be read.
std::optional<std::string> read_text_file(const std::string& path);

// The contents of every cpu*/cpufreq/scaling_governor file, one per CPU that
// shows one.
std::vector<std::string> cpu_governors();

// Whether the suite may run its programs on this CPU (it is online and in
// the suite's own affinity mask).
bool may_run_on(int cpu);

// The CPUs that may_run_on takes, as ranges: "0-3, 8, 10-14".
std::string usable_cpus_text();

// The number of online CPUs.
unsigned online_cpu_count();

// The local date and time as "2024-05-01 10:15:42 +0200".
std::string local_date_time();

// The 1-, 5- and 15-minute load averages (/proc/loadavg), if it can be read.
std::optional<LoadAverage> load_average();

// The machine's host name, or "" when it has none.
std::string host_name();

// The kernel's name, release and machine ("Linux 6.1.0-18-amd64 x86_64").
std::string kernel_text();

// The caches of the first CPU, one per cache index, as /sys shows them.
std::vector<CacheInfo> cpu_caches();

// The model name from the text of /proc/cpuinfo, or "unknown".
std::string cpu_model(const std::string& cpuinfo);

// The governors in one word each ("performance", or "powersave x8").
std::string governor_summary(const std::vector<std::string>& governors);

// The 1-minute load average above which the machine counts as busy: the
// suite's own running program adds about 1 once it has run for a minute.
inline constexpr double busy_load = 1.5;

// A warning when the 1-minute load at the start or the end of the run was
// above busy_load.
std::vector<Warning> load_warnings(const std::optional<LoadAverage>& start,
                                   const std::optional<LoadAverage>& end);

}  // namespace suite
