// The machine's state as it bears on a benchmark, read where the system
// shows it: the CPUs' clocks and governors, boost, SMT, the CPUs kept apart
// from other work, and whether the machine is virtual; and the warnings the
// state gives, as data. Every reading is missing (nothing) where the system
// does not show it or shows something that cannot be read as it: never a
// guess.
#pragma once

#include <map>       // governors and their CPUs
#include <optional>  // readings that may be missing
#include <string>    // governors, paths
#include <variant>   // one warning of several kinds
#include <vector>    // CPUs, lists of CPUs

namespace suite {

// One CPU's readings.
struct CpuReadings {
  int cpu = 0;
  std::optional<std::string> governor;  // "performance", "powersave", ...
  std::optional<double> current_mhz;    // cpufreq's scaling_cur_freq, else /proc/cpuinfo's "cpu MHz"
  std::optional<double> max_mhz;        // cpufreq's cpuinfo_max_freq
};

// Where boost (turbo) is switched, and so how to turn it off.
enum class BoostControl {
  cpufreq_boost,          // /sys/devices/system/cpu/cpufreq/boost: 1 on, 0 off
  intel_pstate_no_turbo,  // /sys/devices/system/cpu/intel_pstate/no_turbo: 0 on, 1 off
  policy_boost,           // /sys/devices/system/cpu/cpufreq/policyN/boost, one per policy (amd-pstate)
};
struct Boost {
  bool on = false;
  BoostControl control = BoostControl::cpufreq_boost;
};

// Simultaneous multithreading, from /sys/devices/system/cpu/smt/control and
// active.
enum class SmtState {
  on,
  off,            // turned off, or no second thread of any core online
  forced_off,     // turned off on the kernel's command line ("nosmt=force")
  not_supported,  // the CPU has no second thread
};
struct Smt {
  SmtState state = SmtState::not_supported;
  bool switchable = false;  // the control file takes "off" (it says "on" or a thread count)
};

// How the machine shows that it is virtual.
enum class VirtualSign {
  hypervisor_flag,  // the hypervisor flag in /proc/cpuinfo
  firmware,         // the firmware's vendor or product (/sys/class/dmi/id) names a hypervisor
  hypervisor_type,  // /sys/hypervisor/type names one
};
struct VirtualMachine {
  // The first sign found that the machine is virtual; nothing when it is
  // not, which a machine shows only by a CPU that reports no hypervisor.
  std::optional<VirtualSign> sign;
  std::string hypervisor;  // the hypervisor named by the firmware or /sys/hypervisor ("QEMU"); may be empty
};

struct MachineState {
  std::vector<CpuReadings> cpus;  // by number: every CPU that shows any reading
  std::optional<Boost> boost;
  std::optional<Smt> smt;
  std::optional<std::vector<int>> isolated;   // /sys/devices/system/cpu/isolated; empty: none
  std::optional<std::vector<int>> nohz_full;  // /sys/devices/system/cpu/nohz_full; empty: none
  std::optional<VirtualMachine> virtual_machine;
};

// The state of the machine whose /sys and /proc are under `root` ("/" for
// this machine).
MachineState read_machine_state(const std::string& root);

// A kernel CPU list ("0-3,8,10-11"; blank or "(null)": none), in order and
// without repeats; nothing when the text is not such a list.
std::optional<std::vector<int>> parse_cpu_list(const std::string& text);

// The CPUs (in order) as a kernel CPU list ("0-3,8"), runs joined as the
// kernel joins them.
std::string cpu_list_text(const std::vector<int>& cpus);

// The governors shown, with how many CPUs each; and the lowest and highest
// current and maximum clocks shown (nothing when no CPU shows one).
std::map<std::string, int> governor_counts(const MachineState& state);
struct ClockRange {
  double low = 0, high = 0;  // MHz
  bool operator==(const ClockRange&) const = default;
};
std::optional<ClockRange> current_clock(const MachineState& state);
std::optional<ClockRange> max_clock(const MachineState& state);

// A range of clocks ("2596 MHz", "800 to 3400 MHz"), a list of CPUs ("2-3",
// "none") and an SMT state in words; empty for a reading not shown.
std::string mhz_text(const std::optional<ClockRange>& range);
std::string cpus_text(const std::optional<std::vector<int>>& cpus);
std::string smt_text(SmtState state);

// The SMT state's name where the suite keeps it (the results file, the
// store): "on", "off", "forced_off", "not_supported"; and the state of a name.
std::string smt_name(SmtState state);
std::optional<SmtState> smt_of_name(const std::string& name);

// The state in words, one reading each, as the context and the system
// command show it; empty where the system does not show the reading.
struct MachineStateWords {
  std::string clock_now;        // "2596 MHz", "800 to 3400 MHz"
  std::string clock_highest;    // "4800 MHz"
  std::string governor;         // "performance x1, powersave x3"
  std::string boost;            // "on", "off"
  std::string smt;              // "on", "off", "not supported by this CPU", ...
  std::string isolated;         // "2-3", "none"
  std::string nohz_full;        // "2-3", "none"
  std::string virtual_machine;  // "yes, QEMU (the CPU reports a hypervisor)", "no (...)"
};
MachineStateWords machine_state_words(const MachineState& state);

// The warnings of the state, each a kind with its figures.
struct GovernorWanders {                 // not "performance" everywhere, or not the same everywhere
  std::map<std::string, int> governors;  // each governor shown, with how many CPUs
};
struct BoostOn {
  BoostControl control;
};
struct SmtOn {
  bool switchable;
};
struct PinnedCpuNotIsolated {
  int cpu;
  std::vector<int> isolated;                  // the CPUs that are
  std::optional<std::vector<int>> nohz_full;  // nothing: the kernel has no nohz_full
};
struct InVirtualMachine {
  VirtualSign sign;
  std::string hypervisor;
};
using MachineWarning = std::variant<GovernorWanders, BoostOn, SmtOn, PinnedCpuNotIsolated, InVirtualMachine>;

// The warnings, in the order of the state's fields; `pinned_cpu` is the CPU
// the programs run on (--pin), if any. What the system does not show gives
// no warning.
std::vector<MachineWarning> machine_warnings(const MachineState& state, std::optional<int> pinned_cpu);

}  // namespace suite
