/*
 * Gathers a run's surroundings from /proc, /sys, uname, sysconf and the clock into one RunContext.
 * collect_context drives the rest, and the machine's state is read once, so that its figures and
 * its warnings come from the same reading. A reading that fails leaves its field empty or gives a
 * plain fallback such as "unknown"; it does not stop the run. The load is not filled in here,
 * because its second value exists only when the run has ended; load_warnings judges the two
 * readings together.
 */
#include "suite/results/context.h"

#include <sched.h>        // sched_getaffinity: the CPUs the suite may use
#include <sys/utsname.h>  // uname for the kernel and the host name
#include <time.h>         // clock_gettime, localtime_r, strftime
#include <unistd.h>       // sysconf

#include <algorithm>  // std::max
#include <cstdlib>    // atoi, atol of the cache sizes
#include <fstream>    // reading /proc and /sys files
#include <map>        // governor counts
#include <sstream>    // slurping a file, reading /proc/cpuinfo line by line

#include "suite/catalog/build_info.h"
#include "suite/results/cluster.h"        // the node's name in a Slurm job
#include "suite/results/machine_files.h"  // the governor files, trimmed
#include "suite/results/machine_state.h"  // the caches' CPU lists, the machine's state

namespace suite {

RunContext collect_context(const std::string& programs_folder, const std::optional<std::string>& machine,
                           std::optional<int> pinned_cpu) {
  RunContext context;
  context.cpu = cpu_model(read_text_file("/proc/cpuinfo").value_or(""));
  context.cores = online_cpu_count();
  describe_programs(context, programs_folder);
  context.date = local_date_time();
  context.kernel = kernel_text();
  context.slurm = slurm_place(process_environment());
  // Needs context.slurm from the step before: the node's name comes from there when no machine is
  // given.
  context.host = machine_name(machine, context.slurm, host_name());
  context.caches = cpu_caches();
  const std::vector<std::string> governors = cpu_governors();
  if (!governors.empty()) context.governor = governor_summary(governors);
  const MachineState state = read_machine_state("/");
  context.machine = machine_figures(state);
  context.warnings = run_warnings(state, pinned_cpu);
  return context;
}

MachineFigures machine_figures(const MachineState& state) {
  MachineFigures figures;
  figures.clock_mhz = current_clock(state);
  figures.max_clock_mhz = max_clock(state);
  if (state.boost) figures.boost = state.boost->on;
  if (state.smt) figures.smt = state.smt->state;
  figures.isolated = state.isolated;
  figures.nohz_full = state.nohz_full;
  // Keeps "no" apart from "not known": a state without a sign gives false, while a state that is
  // missing leaves the figure unset.
  if (state.virtual_machine) {
    figures.virtual_machine = state.virtual_machine->sign.has_value();
    figures.hypervisor = state.virtual_machine->hypervisor;
  }
  return figures;
}

// Turns the machine's typed warnings into named ones with figures. SmtOn and InVirtualMachine
// match no branch and are left out of the run's warnings.
std::vector<Warning> run_warnings(const MachineState& state, std::optional<int> pinned_cpu) {
  std::vector<Warning> warnings;
  for (const MachineWarning& warning : machine_warnings(state, pinned_cpu)) {
    if (const auto* governors = std::get_if<GovernorWanders>(&warning)) {
      std::vector<std::string> each;
      // Spreads the counts out to one name per CPU again, since governor_summary does its own
      // counting: powersave with 8 becomes eight entries, then "powersave x8".
      for (const auto& [name, count] : governors->governors) each.insert(each.end(), count, name);
      warnings.push_back({"governor", {}, {{"governors", governor_summary(each)}}});
    } else if (const auto* boost = std::get_if<BoostOn>(&warning)) {
      // Indexed by the number of the BoostControl value, so the names must stay in the order of
      // its enumerators.
      static constexpr const char* controls[] = {"cpufreq_boost", "intel_pstate_no_turbo", "policy_boost"};
      warnings.push_back(
          {"boost_on", {}, {{"control", std::string(controls[static_cast<int>(boost->control)])}}});
    } else if (const auto* pinned = std::get_if<PinnedCpuNotIsolated>(&warning)) {
      const std::vector<double> isolated(pinned->isolated.begin(), pinned->isolated.end());
      warnings.push_back({"pinned_cpu_not_isolated",
                          {},
                          {{"cpu", static_cast<double>(pinned->cpu)}, {"isolated", isolated}}});
    }
  }
  return warnings;
}

void describe_programs(RunContext& context, const std::string& folder) {
  // The suite's own build is never taken for that of the programs: they
  // may come from another folder, built by another compiler.
  const BuildDescription build = read_build_description(folder);
  context.compiler = build.compiler;
  context.flags = build.flags;
  context.build_type = build.build_type;
  context.commit = build.commit;
  context.hardened = build.hardened;
  context.programs_folder = folder;
}

std::optional<std::string> read_text_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  // An empty file sets the fail bit of `text`, not the bad bit of `file`, so it gives an empty
  // text and not nothing.
  text << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return text.str();
}

// The names come in order of CPU number and still carry their line ends, which governor_summary
// trims.
std::vector<std::string> cpu_governors() {
  std::vector<std::string> governors;
  for (auto& [cpu, governor] : read_per_cpu_files("/", "cpufreq/scaling_governor"))
    governors.push_back(governor);
  return governors;
}

bool may_run_on(int cpu) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // The range is checked first because the mask has room only for CPUs 0 to CPU_SETSIZE - 1.
  // Process 0 means the caller itself; a failed call counts as not allowed.
  if (cpu < 0 || cpu >= CPU_SETSIZE || sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  return CPU_ISSET(static_cast<std::size_t>(cpu), &allowed);
}

std::string usable_cpus_text() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return "none that it can tell";
  std::string text;
  // Each pass writes one whole range. With 0 to 3 and 8 allowed, `last` runs to 3 and "0-3" is
  // written; `cpu` then moves to 3, the loop goes on at 4, and 8 adds ", 8".
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(static_cast<std::size_t>(cpu), &allowed)) continue;
    int last = cpu;
    while (last + 1 < CPU_SETSIZE && CPU_ISSET(static_cast<std::size_t>(last + 1), &allowed)) ++last;
    text += (text.empty() ? "" : ", ") + std::to_string(cpu) + (last > cpu ? "-" + std::to_string(last) : "");
    cpu = last;
  }
  return text.empty() ? "none" : text;
}

unsigned online_cpu_count() {
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  // A failed sysconf gives -1, which counts as one CPU.
  return count > 0 ? static_cast<unsigned>(count) : 1U;
}

std::string local_date_time() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  char text[64];
  // A date with a four-digit year takes 25 characters and the closing null, well within the
  // buffer.
  strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
  return text;
}

std::optional<LoadAverage> load_average() {
  const auto text = read_text_file("/proc/loadavg");
  if (!text) return std::nullopt;
  LoadAverage load;
  std::istringstream fields(*text);
  // Only the first three fields are read. If one of them is not a number, all three are given up.
  if (!(fields >> load.one >> load.five >> load.fifteen)) return std::nullopt;
  return load;
}

std::string kernel_text() {
  utsname names{};
  if (uname(&names) != 0) return "unknown";
  return std::string(names.sysname) + " " + names.release + " " + names.machine;
}

std::string host_name() {
  utsname names{};
  if (uname(&names) != 0) return "";
  return names.nodename;
}

std::vector<CacheInfo> cpu_caches() {
  std::vector<CacheInfo> caches;
  const std::string folder = "/sys/devices/system/cpu/cpu0/cache/index";
  // Stops at the first index that lacks its level, type or size, so a machine that shows no caches
  // gives an empty list.
  for (int index = 0;; ++index) {
    const std::string base = folder + std::to_string(index) + "/";
    const auto level = read_text_file(base + "level");
    const auto type = read_text_file(base + "type");
    const auto size = read_text_file(base + "size");
    if (!level || !type || !size) break;
    CacheInfo cache;
    cache.level = std::atoi(level->c_str());
    cache.type = type->substr(0, type->find_first_of("\r\n"));
    cache.size_kib = std::atol(size->c_str());  // "48K"
    // atol stopped at the unit, so "48K" is already 48 KiB, while "2M" gave 2 and becomes 2048.
    if (size->find('M') != std::string::npos) cache.size_kib *= 1024;
    if (const auto shared = read_text_file(base + "shared_cpu_list")) {
      const auto cpus = parse_cpu_list(*shared);  // "0-7", "0,8" or "3"
      // "0-7" gives 8. A list that is empty or malformed counts as 1, for the CPU that has the
      // cache.
      cache.shared_by = std::max(cpus ? static_cast<int>(cpus->size()) : 0, 1);
    }
    caches.push_back(cache);
  }
  return caches;
}

std::string cpu_model(const std::string& cpuinfo) {
  std::istringstream lines(cpuinfo);
  std::string line;
  while (std::getline(lines, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = trimmed(line.substr(0, colon));
    // "model name" on x86; other architectures name the core in other keys.
    if (key == "model name" || key == "Model" || key == "cpu model" || key == "Processor") {
      const std::string value = trimmed(line.substr(colon + 1));
      // The first key with a value wins, normally that of the first processor; an empty value lets
      // a later line answer.
      if (!value.empty()) return value;
    }
  }
  return "unknown";
}

std::string governor_summary(const std::vector<std::string>& governors) {
  std::map<std::string, int> counts;
  // Trimming first makes "powersave" with and without its line end one governor. The map puts the
  // names in alphabetical order.
  for (const std::string& governor : governors) ++counts[trimmed(governor)];
  std::string summary;
  for (const auto& [name, count] : counts) {
    if (!summary.empty()) summary += ", ";
    // The count is left out only for a single CPU: one "performance" stays bare, two give
    // "performance x2", and a mix gives "performance x1, powersave x3".
    summary += name + (counts.size() > 1 || count > 1 ? " x" + std::to_string(count) : "");
  }
  return summary;
}

std::vector<Warning> load_warnings(const std::optional<LoadAverage>& start,
                                   const std::optional<LoadAverage>& end) {
  // A load of exactly busy_load is not busy, nor is a missing one. Once either reading is above
  // it, both known readings go into the warning.
  const bool busy = (start && start->one > busy_load) || (end && end->one > busy_load);
  if (!busy) return {};
  Warning warning{"busy_load"};
  if (start) warning.figures.push_back({"start", start->one});
  if (end) warning.figures.push_back({"end", end->one});
  return {warning};
}

}  // namespace suite
