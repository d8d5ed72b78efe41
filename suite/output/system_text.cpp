/*
 * Turns a machine's state into text: a line per reading, the advice that belongs to it indented
 * below, and a closing note. Each warning from `machine_warnings` goes through `std::visit` to the
 * `advice_for` overload for its type, which returns an `Advice` naming its reading. `system_text`
 * files that advice under the line with the same index, so the order of `Reading` and of its table
 * of lines must agree. The commands are only printed here, not run.
 */
#include "suite/output/system_text.h"

#include <algorithm>  // std::set_union of the CPU lists
#include <iterator>   // std::back_inserter
#include <vector>     // the lines of one reading

#include "suite/catalog/build_info.h"  // command_name
#include "suite/output/layout.h"       // padded, wrapped

namespace suite {

namespace {

// Also a marker: `system_text` compares values with it to learn whether every reading was shown.
const std::string not_shown = "not shown by this system";
constexpr std::size_t label_width = 17;  // "Virtual machine: "

// The readings, in the order shown.
enum Reading { clock_now, clock_highest, governor, boost, smt, isolated, nohz_full, virtual_machine };

// What to change: under which reading, why it hurts, and the commands that
// change it.
struct Advice {
  // Used as an index into the lines of `system_text`.
  Reading under;
  std::string why;
  // Empty when nothing inside the machine can be changed, which affects the closing note.
  std::vector<std::string> commands;
};

// The no_turbo switch is inverted, so 1 turns boost off there while the others take 0. The
// per-policy files go through tee because a shell redirection cannot write to several files
// matched by a pattern.
std::string boost_command(BoostControl control) {
  switch (control) {
    case BoostControl::cpufreq_boost:
      return "echo 0 > /sys/devices/system/cpu/cpufreq/boost";
    case BoostControl::intel_pstate_no_turbo:
      return "echo 1 > /sys/devices/system/cpu/intel_pstate/no_turbo";
    case BoostControl::policy_boost:
      return "echo 0 | tee /sys/devices/system/cpu/cpufreq/policy*/boost";
  }
  return {};
}

// `cpus` with `cpu` among them.
std::vector<int> with_cpu(const std::vector<int>& cpus, int cpu) {
  std::vector<int> joined;
  const int added[] = {cpu};
  // Both inputs must be in ascending order for the union. A CPU already listed is not repeated:
  // {2, 3} with 3 stays {2, 3}, while {1, 5} with 3 becomes {1, 3, 5}.
  std::set_union(cpus.begin(), cpus.end(), std::begin(added), std::end(added), std::back_inserter(joined));
  return joined;
}

// The kernel parameters that keep the CPUs apart; nohz_full only where the
// kernel has it.
std::string isolation_parameters(const std::string& cpus, const std::string& nohz_full_cpus, bool nohz_full) {
  return "isolcpus=" + cpus + (nohz_full ? " nohz_full=" + nohz_full_cpus : "");
}

// Has no closing punctuation, because callers continue the sentence with a colon or with ", then
// run".
const std::string kernel_line =
    "add to the kernel's command line (in the boot loader's settings) and restart";

Advice advice_for(const GovernorWanders& warning) {
  // The extra clause appears only when at least two governors are in use, as only then does the
  // choice of CPU matter.
  const std::string differ =
      warning.governors.size() > 1 ? "; the CPUs differ, so a time also depends on the CPU it ran on" : "";
  return {governor,
          "the clock speed may change with the load, so times vary with what ran before" + differ +
              "; to hold every CPU at its highest clock, as root (cpupower is in the Debian package "
              "linux-cpupower):",
          {"cpupower frequency-set -g performance"}};
}

Advice advice_for(const BoostOn& warning) {
  return {boost,
          "the clock rises above its base while the chip is cool and little else runs, so times depend on "
          "its temperature and on other work; to turn it off, as root:",
          {boost_command(warning.control)}};
}

Advice advice_for(const SmtOn& warning) {
  const std::string why = "a program shares its core with whatever runs on the core's other thread";
  if (!warning.switchable)
    return {smt, why + "; this kernel cannot turn it off while it runs: " + kernel_line + ":", {"nosmt"}};
  return {smt, why + "; to turn it off, as root:", {"echo off > /sys/devices/system/cpu/smt/control"}};
}

// The parameters name the CPUs already isolated as well as the pinned one, since the advice gives
// complete lists: with CPU 2 isolated and CPU 3 pinned, both are named. Leaving out the old ones
// would end their isolation at the next restart.
Advice advice_for(const PinnedCpuNotIsolated& warning) {
  const std::string cpu = std::to_string(warning.cpu);
  // Without a nohz_full list this holds just the pinned CPU, and `isolation_parameters` then drops
  // it because `has_value()` is false.
  const std::string nohz_full_cpus =
      cpu_list_text(with_cpu(warning.nohz_full.value_or(std::vector<int>{}), warning.cpu));
  return {isolated,
          "CPU " + cpu +
              ", where --pin runs the programs, is not isolated, so the kernel runs other work there "
              "too; to keep it for them, " +
              kernel_line + ":",
          {isolation_parameters(cpu_list_text(with_cpu(warning.isolated, warning.cpu)), nohz_full_cpus,
                                warning.nohz_full.has_value())}};
}

Advice advice_for(const InVirtualMachine&) {
  return {virtual_machine,
          "the host's other work shares the CPUs, and nothing inside this machine changes that; for the "
          "steadiest times, run on a machine of its own",
          {}};
}

// Without --pin: which CPU to run the programs on, or how to keep one
// apart when none is.
std::optional<Advice> isolation_without_pin(const MachineState& state) {
  // An absent list means the isolation is unknown, which differs from an empty list, where no CPU
  // is isolated; only the latter leads to the advice to isolate one.
  if (!state.isolated) return std::nullopt;
  const std::string me = command_name;
  if (!state.isolated->empty()) {
    const std::string cpu = std::to_string(state.isolated->front());
    return Advice{isolated, "to run the programs on an isolated CPU:", {me + " --pin " + cpu}};
  }
  // N stays a literal letter in both the parameters and the command, for the reader to replace
  // with a CPU number.
  return Advice{isolated,
                "no CPU is kept apart, so the kernel runs other work beside the programs; to keep CPU N for "
                "them, " +
                    kernel_line + ", then run " + me + " --pin N:",
                {isolation_parameters("N", "N", state.nohz_full.has_value())}};
}

}  // namespace

std::string system_text(const MachineState& state, std::optional<int> pinned_cpu, std::size_t width) {
  // One line per reading, in the order of Reading; each warning's advice
  // goes under the reading it comes from.
  struct Line {
    std::string label, value;
    std::vector<Advice> advice;
  };
  const MachineStateWords words = machine_state_words(state);
  // Keep these in the order of `Reading`: `lines[a.under]` below would otherwise put advice under
  // the wrong reading.
  std::vector<Line> lines{
      {"Clock now", words.clock_now, {}},
      {"Highest clock", words.clock_highest, {}},
      {"Governor", words.governor, {}},
      {"Boost", words.boost, {}},
      {"SMT", words.smt, {}},
      {"Isolated CPUs", words.isolated, {}},
      {"nohz_full CPUs", words.nohz_full, {}},
      {"Virtual machine", words.virtual_machine, {}},
  };
  // Must come before the output loop, which recognises a missing reading by this text and not by
  // an empty value.
  for (Line& line : lines) {
    if (line.value.empty()) line.value = not_shown;
  }
  std::vector<Advice> advice;
  for (const MachineWarning& warning : machine_warnings(state, pinned_cpu))
    advice.push_back(std::visit([](const auto& w) { return advice_for(w); }, warning));
  // With a pinned CPU, advice on isolation comes from the `PinnedCpuNotIsolated` warning instead.
  if (!pinned_cpu) {
    if (auto more = isolation_without_pin(state)) advice.push_back(std::move(*more));
  }
  // Several pieces of advice under one reading keep the order in which they were added. The
  // strings are moved out, so `advice` must not be read after this.
  for (Advice& a : advice) lines[a.under].advice.push_back(std::move(a));

  std::string text;
  bool advised = false, commanded = false, all_shown = true;
  const std::string indent(label_width, ' ');
  for (const Line& line : lines) {
    // Continuation lines are indented by `label_width`, so a long value stays in its column beside
    // the label.
    text +=
        wrapped(padded(line.label + ":", label_width, false) + line.value, width, label_width, label_width);
    all_shown &= line.value != not_shown;
    for (const Advice& change : line.advice) {
      advised = true;
      text += wrapped(indent + change.why, width, label_width, label_width);
      for (const std::string& command : change.commands) {
        commanded = true;
        // Commands are not wrapped, whatever the width, so that each can be copied as one line.
        text += indent + "  " + command + "\n";
      }
    }
  }
  // The note depends on what was printed: commands, nothing to advise with every reading shown, or
  // one of the cases between.
  std::string note;
  if (commanded) {
    note =
        "The commands above are advice: they need root, and they change the machine for everyone on it "
        "until it restarts (the kernel's command line until it is changed back). " +
        std::string(command_name) + " system only reads the state; it changes nothing.";
  } else if (!advised && all_shown) {
    note = "Nothing to change: this machine is set for steady times.";
  } else {
    // Advice without any command can only be that for a virtual machine, the one kind with an
    // empty command list. If a reading is missing too, the note ends by saying that it could not
    // be checked.
    note = advised ? "Nothing shown can be changed inside this machine" : "Nothing shown needs a change";
    note += all_shown ? "." : "; what this system does not show cannot be checked.";
  }
  text += "\n" + wrapped(note, width, 0, 0);
  return text;
}

}  // namespace suite
