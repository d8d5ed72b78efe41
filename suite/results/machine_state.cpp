/*
 * Reads clocks, governors, boost, SMT, CPU lists and the signs of a virtual machine from /sys and
 * /proc under a root, then puts them into words and warnings. read_machine_state does the reading;
 * the functions for words and warnings work on the MachineState it returns and open no file. The
 * small parsers check a text's whole form and give nothing for a malformed one, so a missing value
 * means "not known", which is kept apart from "off" and "none" all the way to the words.
 */
#include "suite/results/machine_state.h"

#include <algorithm>  // std::find, std::binary_search, std::minmax
#include <charconv>   // numbers read from the files
#include <cmath>      // std::isfinite, std::lround of the clocks
#include <set>        // the CPUs of a list, in order
#include <sstream>    // /proc/cpuinfo line by line, the flags word by word
#include <utility>    // the SMT states with their names

#include "suite/results/context.h"  // governor_summary
#include "suite/results/machine_files.h"

namespace suite {

namespace {

const std::string cpu_folder = "/sys/devices/system/cpu/";

// The largest CPU number a list may hold; a larger one is not a CPU list.
constexpr int most_cpus = 65536;

// The text's one word (a governor, "on", "1"): printable, no blanks inside.
std::optional<std::string> one_word(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string word = trimmed(*text);
  // The two bounds together also refuse bytes beyond ASCII, whether char is signed (below the
  // blank) or unsigned (above 0x7f).
  const bool printable = std::all_of(word.begin(), word.end(), [](char c) { return c > ' ' && c < 0x7f; });
  if (word.empty() || word.size() > 64 || !printable) return std::nullopt;
  return word;
}

// A positive number that is the whole text ("2596.120", "3400000").
std::optional<double> positive_number(const std::string& text) {
  const std::string digits = trimmed(text);
  double value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  // from_chars also takes "inf" and "nan", which isfinite refuses, and stops quietly before
  // trailing text, which the test against `end` catches.
  if (digits.empty() || error != std::errc{} || stop != end || !std::isfinite(value) || value <= 0)
    return std::nullopt;
  return value;
}

std::optional<double> khz_as_mhz(const std::string& text) {
  const auto khz = positive_number(text);
  if (!khz) return std::nullopt;
  // The cpufreq files hold kHz: "3400000" becomes 3400 MHz.
  return *khz / 1000;
}

// A CPU's number that is the whole text ("3").
std::optional<int> cpu_number(const std::string& text) {
  const std::string digits = trimmed(text);
  int value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  if (digits.empty() || error != std::errc{} || stop != end || value < 0 || value >= most_cpus)
    return std::nullopt;
  return value;
}

// A file that holds "0" or "1".
std::optional<bool> zero_or_one(const std::optional<std::string>& text) {
  const auto word = one_word(text);
  // An empty optional equals neither word, so a missing file falls through to nothing.
  if (word == "1") return true;
  if (word == "0") return false;
  return std::nullopt;
}

// What /proc/cpuinfo shows: each processor's "cpu MHz", and whether a
// "flags" line (x86) is there and names the hypervisor flag.
struct CpuinfoReadings {
  // By the number on the "processor" line, for processors whose clock could be read.
  std::map<int, double> mhz;
  bool flags_shown = false;
  // Says something only when flags_shown is true; false without any flags line leaves the question
  // open.
  bool hypervisor_flag = false;
};

CpuinfoReadings read_cpuinfo(const std::string& text) {
  CpuinfoReadings readings;
  std::istringstream lines(text);
  std::optional<int> processor;
  for (std::string line; std::getline(lines, line);) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = trimmed(line.substr(0, colon));
    const std::string value = line.substr(colon + 1);
    if (key == "processor") {
      // The number holds for the lines that follow, up to the next "processor" line. One that
      // cannot be read clears it, so that the next clock is not credited to the processor before.
      processor = cpu_number(value);
    } else if (key == "cpu MHz" && processor) {
      if (const auto mhz = positive_number(value)) readings.mhz[*processor] = *mhz;
    } else if (key == "flags") {
      readings.flags_shown = true;
      std::istringstream words(value);
      // Compares whole words, and a flag found on one processor's line stays set through the
      // others.
      for (std::string word; words >> word;) readings.hypervisor_flag |= word == "hypervisor";
    }
  }
  return readings;
}

// Tries the controls in turn, and the first that holds "0" or "1" answers. The control is kept
// with the state, for the warning.
std::optional<Boost> read_boost(const std::string& root) {
  if (const auto on = zero_or_one(read_system_file(root, cpu_folder + "cpufreq/boost")))
    return Boost{*on, BoostControl::cpufreq_boost};
  // This file says the opposite of the others: "1" means that boost is off.
  if (const auto no_turbo = zero_or_one(read_system_file(root, cpu_folder + "intel_pstate/no_turbo")))
    return Boost{!*no_turbo, BoostControl::intel_pstate_no_turbo};
  // One file per frequency policy: on when any policy boosts.
  std::optional<Boost> boost;
  for (const auto& [cpu, text] : read_per_cpu_files(root, "cpufreq/boost")) {
    const auto on = zero_or_one(text);
    if (!on) continue;
    // Made only once a policy's file could be read, so no readable file gives nothing and not
    // "off". Policies with 0, 1, 0 give on.
    if (!boost) boost = Boost{false, BoostControl::policy_boost};
    boost->on |= *on;
  }
  return boost;
}

std::optional<Smt> read_smt(const std::string& root) {
  const auto control = one_word(read_system_file(root, cpu_folder + "smt/control"));
  const auto active = zero_or_one(read_system_file(root, cpu_folder + "smt/active"));
  // These three words of the control settle the state by themselves. The second value says whether
  // SMT can be switched, which holds for "off" but not for the two before it.
  if (control == "notsupported") return Smt{SmtState::not_supported, false};
  if (control == "forceoff") return Smt{SmtState::forced_off, false};
  if (control == "off") return Smt{SmtState::off, true};
  // "on", or a number of threads per core on kernels that set one.
  const bool switchable =
      control && (*control == "on" ||
                  std::all_of(control->begin(), control->end(), [](char c) { return c >= '0' && c <= '9'; }));
  // What is active now outweighs the control: "on" with an active file of "0" gives off, but
  // switchable. Without the active file, only a switchable control lets SMT count as on.
  if (active) return Smt{*active ? SmtState::on : SmtState::off, switchable};
  if (switchable) return Smt{SmtState::on, true};
  return std::nullopt;
}

// The firmware's vendor and product, if they name a hypervisor: its name.
std::optional<std::string> hypervisor_of_firmware(const std::string& root) {
  const std::string vendor = trimmed(read_system_file(root, "/sys/class/dmi/id/sys_vendor").value_or(""));
  const std::string product = trimmed(read_system_file(root, "/sys/class/dmi/id/product_name").value_or(""));
  // The vendor alone is not enough here, since it also makes physical machines; both texts must
  // match in full.
  if (vendor == "Microsoft Corporation" && product == "Virtual Machine") return "Hyper-V";
  struct Known {
    const char* text;  // in the vendor or the product
    const char* name;
  };
  static const Known known[] = {
      {"QEMU", "QEMU"},
      {"KVM", "KVM"},
      {"VMware", "VMware"},
      {"innotek GmbH", "VirtualBox"},
      {"VirtualBox", "VirtualBox"},
      {"Xen", "Xen"},
      {"Bochs", "Bochs"},
      {"BHYVE", "bhyve"},
      {"Parallels", "Parallels"},
      {"OpenStack", "OpenStack"},
  };
  // The first match in the table's order wins, so a vendor "QEMU" with a product that contains
  // "KVM" gives "QEMU". The search is for a part of the text and minds upper and lower case.
  for (const Known& k : known) {
    if (vendor.find(k.text) != std::string::npos || product.find(k.text) != std::string::npos) return k.name;
  }
  return std::nullopt;
}

std::optional<VirtualMachine> read_virtual_machine(const std::string& root, const CpuinfoReadings& cpuinfo) {
  const auto firmware = hypervisor_of_firmware(root);
  const auto type = one_word(read_system_file(root, "/sys/hypervisor/type"));
  // The name and the sign are chosen separately: the firmware's name comes before the type's,
  // while the CPU's flag is the first sign. A flagged CPU with QEMU firmware gives hypervisor_flag
  // with the name "QEMU".
  const std::string hypervisor = firmware ? *firmware : type.value_or("");
  if (cpuinfo.hypervisor_flag) return VirtualMachine{VirtualSign::hypervisor_flag, hypervisor};
  if (firmware) return VirtualMachine{VirtualSign::firmware, hypervisor};
  if (type) return VirtualMachine{VirtualSign::hypervisor_type, hypervisor};
  // A flags line without the hypervisor flag, and no other sign, is a known "no". Without a flags
  // line nothing can be ruled out, so the answer is nothing.
  if (cpuinfo.flags_shown) return VirtualMachine{std::nullopt, ""};
  return std::nullopt;
}

// `reading` points to the member to range over, so one loop serves both the current and the
// maximum clocks. CPUs without that reading are passed over; if none has it, there is no range.
std::optional<ClockRange> clock_range(const MachineState& state,
                                      std::optional<double> CpuReadings::*reading) {
  std::optional<ClockRange> range;
  for (const CpuReadings& cpu : state.cpus) {
    const auto& mhz = cpu.*reading;
    if (!mhz) continue;
    // The first reading sets both ends: 2400 and then 3100 gives 2400 to 2400, then 2400 to 3100.
    if (!range) range = ClockRange{*mhz, *mhz};
    range->low = std::min(range->low, *mhz);
    range->high = std::max(range->high, *mhz);
  }
  return range;
}

}  // namespace

MachineState read_machine_state(const std::string& root) {
  std::map<int, CpuReadings> cpus;
  // Makes a CPU's entry on first use. It is called only for a reading that was accepted, so a CPU
  // without any does not appear in the state.
  auto cpu = [&cpus](int number) -> CpuReadings& {
    CpuReadings& readings = cpus[number];
    readings.cpu = number;
    return readings;
  };
  for (const auto& [number, text] : read_per_cpu_files(root, "cpufreq/scaling_governor")) {
    if (auto governor = one_word(text)) cpu(number).governor = std::move(governor);
  }
  bool cpufreq_clock = false;
  for (const auto& [number, text] : read_per_cpu_files(root, "cpufreq/scaling_cur_freq")) {
    if (const auto mhz = khz_as_mhz(text)) {
      cpu(number).current_mhz = mhz;
      cpufreq_clock = true;
    }
  }
  for (const auto& [number, text] : read_per_cpu_files(root, "cpufreq/cpuinfo_max_freq")) {
    if (const auto mhz = khz_as_mhz(text)) cpu(number).max_mhz = mhz;
  }
  const CpuinfoReadings cpuinfo = read_cpuinfo(read_system_file(root, "/proc/cpuinfo").value_or(""));
  // /proc/cpuinfo is used only when cpufreq gave no clock for any CPU, so that one range never
  // mixes the two sources.
  if (!cpufreq_clock) {
    for (const auto& [number, mhz] : cpuinfo.mhz) cpu(number).current_mhz = mhz;
  }

  MachineState state;
  // The map hands the CPUs over in ascending order of their numbers.
  for (auto& [number, readings] : cpus) state.cpus.push_back(std::move(readings));
  state.boost = read_boost(root);
  state.smt = read_smt(root);
  if (const auto text = read_system_file(root, cpu_folder + "isolated"))
    state.isolated = parse_cpu_list(*text);
  if (const auto text = read_system_file(root, cpu_folder + "nohz_full"))
    state.nohz_full = parse_cpu_list(*text);
  state.virtual_machine = read_virtual_machine(root, cpuinfo);
  return state;
}

// Reads numbers and ranges between commas: "0-2,8" gives 0, 1, 2, 8, while "3-1", "0," and "0;1"
// give nothing. The set sorts and drops duplicates, so "4,0-1,1" gives 0, 1, 4; machine_warnings
// relies on that order for its binary search.
std::optional<std::vector<int>> parse_cpu_list(const std::string& text) {
  const std::string list = trimmed(text);
  std::set<int> cpus;
  // A text that names no CPU is a valid answer, an empty list, unlike a malformed one.
  if (list.empty() || list == "(null)") return std::vector<int>{};
  const char* next = list.data();
  const char* const end = list.data() + list.size();
  // Moves `next` on only after a good number. Its upper limit also bounds how many CPUs a range
  // can insert below.
  auto number = [&next, end](int& value) {
    const auto [stop, error] = std::from_chars(next, end, value);
    if (error != std::errc{} || value < 0 || value >= most_cpus) return false;
    next = stop;
    return true;
  };
  while (true) {
    int low = 0;
    if (!number(low)) return std::nullopt;
    int high = low;
    if (next != end && *next == '-') {
      ++next;
      if (!number(high) || high < low) return std::nullopt;
    }
    for (int cpu = low; cpu <= high; ++cpu) cpus.insert(cpu);
    if (next == end) break;
    if (*next != ',') return std::nullopt;
    ++next;
  }
  return std::vector<int>(cpus.begin(), cpus.end());
}

// Writes what parse_cpu_list reads, and expects ascending numbers: 0, 1, 2, 8 gives "0-2,8".
std::string cpu_list_text(const std::vector<int>& cpus) {
  std::string text;
  for (std::size_t first = 0; first < cpus.size();) {
    std::size_t last = first;
    while (last + 1 < cpus.size() && cpus[last + 1] == cpus[last] + 1) ++last;
    if (!text.empty()) text += ",";
    text += std::to_string(cpus[first]);
    if (last > first) text += "-" + std::to_string(cpus[last]);
    first = last + 1;
  }
  return text;
}

// CPUs without a known governor are not counted, so an empty map means that none is known.
std::map<std::string, int> governor_counts(const MachineState& state) {
  std::map<std::string, int> counts;
  for (const CpuReadings& cpu : state.cpus) {
    if (cpu.governor) ++counts[*cpu.governor];
  }
  return counts;
}

std::optional<ClockRange> current_clock(const MachineState& state) {
  return clock_range(state, &CpuReadings::current_mhz);
}

std::optional<ClockRange> max_clock(const MachineState& state) {
  return clock_range(state, &CpuReadings::max_mhz);
}

std::string mhz_text(const std::optional<ClockRange>& range) {
  if (!range) return {};
  // Compared after rounding: 2399.7 and 2400.2 both give 2400, shown as one clock and not as a
  // range.
  const std::string low = std::to_string(std::lround(range->low)),
                    high = std::to_string(std::lround(range->high));
  return low == high ? low + " MHz" : low + " to " + high + " MHz";
}

std::string cpus_text(const std::optional<std::vector<int>>& cpus) {
  if (!cpus) return {};
  // An empty list is a known "none"; a list that is not known gave an empty text above.
  return cpus->empty() ? "none" : cpu_list_text(*cpus);
}

namespace {

// Serves both smt_name and smt_of_name, so a name that one writes is the name the other reads
// back. A new state needs its row here and its words in smt_text.
constexpr std::pair<SmtState, const char*> smt_names[] = {{SmtState::on, "on"},
                                                          {SmtState::off, "off"},
                                                          {SmtState::forced_off, "forced_off"},
                                                          {SmtState::not_supported, "not_supported"}};

}  // namespace

std::string smt_name(SmtState state) {
  for (const auto& [each, name] : smt_names) {
    if (each == state) return name;
  }
  return {};
}

std::optional<SmtState> smt_of_name(const std::string& name) {
  for (const auto& [state, each] : smt_names) {
    if (name == each) return state;
  }
  return std::nullopt;
}

// Words to be shown, not read back: smt_of_name knows only the names in the table, so "off, forced
// on the kernel's command line" gives it nothing.
std::string smt_text(SmtState state) {
  switch (state) {
    case SmtState::on:
      return "on";
    case SmtState::off:
      return "off";
    case SmtState::forced_off:
      return "off, forced on the kernel's command line";
    case SmtState::not_supported:
      return "not supported by this CPU";
  }
  return {};
}

namespace {

std::string governor_text(const MachineState& state) {
  std::vector<std::string> governors;
  for (const CpuReadings& cpu : state.cpus) {
    if (cpu.governor) governors.push_back(*cpu.governor);
  }
  // governor_summary counts the names, so eight CPUs on "powersave" read "powersave x8".
  return governors.empty() ? "" : governor_summary(governors);
}

std::string boost_text(const std::optional<Boost>& boost) {
  if (!boost) return {};
  return boost->on ? "on" : "off";
}

std::string virtual_text(const std::optional<VirtualMachine>& machine) {
  if (!machine) return {};
  // A machine without a sign is the known "no" that read_virtual_machine gives when the flags were
  // there.
  if (!machine->sign) return "no (the CPU reports no hypervisor)";
  const std::string yes = machine->hypervisor.empty() ? "yes" : "yes, " + machine->hypervisor;
  switch (*machine->sign) {
    case VirtualSign::hypervisor_flag:
      return yes + " (the CPU reports a hypervisor)";
    case VirtualSign::firmware:
      return yes + " (named by the firmware)";
    case VirtualSign::hypervisor_type:
      return yes + " (named by /sys/hypervisor/type)";
  }
  return {};
}

}  // namespace

MachineStateWords machine_state_words(const MachineState& state) {
  // Filled in by position, so the order must follow the fields of MachineStateWords. A value that
  // is not known is an empty text.
  return {mhz_text(current_clock(state)),
          mhz_text(max_clock(state)),
          governor_text(state),
          boost_text(state.boost),
          state.smt ? smt_text(state.smt->state) : std::string(),
          cpus_text(state.isolated),
          cpus_text(state.nohz_full),
          virtual_text(state.virtual_machine)};
}

std::vector<MachineWarning> machine_warnings(const MachineState& state, std::optional<int> pinned_cpu) {
  std::vector<MachineWarning> warnings;
  const auto governors = governor_counts(state);
  // Quiet only when each known governor is "performance", or none is known. Eight CPUs on
  // "powersave" warn, and so does a mix of "performance" and "powersave".
  if (!governors.empty() && (governors.size() > 1 || !governors.contains("performance")))
    warnings.push_back(GovernorWanders{governors});
  if (state.boost && state.boost->on) warnings.push_back(BoostOn{state.boost->control});
  if (state.smt && state.smt->state == SmtState::on) warnings.push_back(SmtOn{state.smt->switchable});
  // Needs a known list of isolated CPUs. A list that is known but empty gives the warning for any
  // pinned CPU; one that is not known gives none.
  if (pinned_cpu && state.isolated &&
      !std::binary_search(state.isolated->begin(), state.isolated->end(), *pinned_cpu))
    warnings.push_back(PinnedCpuNotIsolated{*pinned_cpu, *state.isolated, state.nohz_full});
  // The sign is tested too, because a VirtualMachine without one stands for a machine known not to
  // be virtual.
  if (state.virtual_machine && state.virtual_machine->sign)
    warnings.push_back(InVirtualMachine{*state.virtual_machine->sign, state.virtual_machine->hypervisor});
  return warnings;
}

}  // namespace suite
