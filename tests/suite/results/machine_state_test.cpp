// The machine's state read from small fixture trees of /sys and /proc
// files, the warnings it gives, and the text of the system command, the
// last against the files in golden/ (BENCH_UPDATE_GOLDEN=1 in the
// environment writes them instead). The real machine's state is only
// checked to be well-formed.
#include <gmock/gmock.h>  // HasSubstr, ElementsAre
#include <gtest/gtest.h>
#include <stdlib.h>  // mkdtemp

#include <cstdlib>     // std::getenv for the update mode
#include <filesystem>  // the fixture trees and the golden files
#include <map>         // a tree's files
#include <string>      // texts
#include <vector>      // cases

#include "suite/output/system_text.h"
#include "suite/results/context.h"  // the run's figures and warnings of the state
#include "suite/results/machine_state.h"
#include "tests/support/files.h"

namespace {

using testing::HasSubstr;
using testing::Not;

using Files = std::map<std::string, std::string>;

// A temporary root folder holding these files (path from the root: text),
// removed again at the end.
class FixtureTree {
 public:
  // mkdtemp replaces the six X in place, so the pattern has to be a writable string of its own and
  // not a literal. Parent folders are made before each file, since several files share a folder
  // and the write comes right after.
  explicit FixtureTree(const Files& files) {
    std::string pattern = testing::TempDir() + "machine_state_XXXXXX";
    root_ = mkdtemp(pattern.data());
    for (const auto& [path, text] : files) {
      std::filesystem::create_directories((root_ / path).parent_path());
      test_support::write_file(root_ / path, text);
    }
  }
  // The folder lives exactly as long as the object. In a call such as FixtureTree(files).state()
  // that is until the end of the full expression, so the files are still there while they are read
  // and gone before the checks that follow.
  ~FixtureTree() { std::filesystem::remove_all(root_); }
  // A copy would name the same folder, and the first of the two to be destroyed would remove it
  // from under the other.
  FixtureTree(const FixtureTree&) = delete;
  FixtureTree& operator=(const FixtureTree&) = delete;

  // Reads the files anew at each call. The root is handed in as a parameter, which lets the last
  // test run the same reader on the real "/".
  suite::MachineState state() const { return suite::read_machine_state(root_.string()); }

 private:
  std::filesystem::path root_;
};

// No leading slash: root_ / path with an absolute path would drop root_ and name the real /sys. It
// also has to stand above the maps below, because objects at namespace scope in one file are
// initialised in the order they are written.
const std::string cpu = "sys/devices/system/cpu/";

// Four CPUs set for steady times: "performance", no boost, no SMT, CPUs 2
// and 3 kept apart, on a machine of its own.
const Files quiet_machine{
    {cpu + "cpu0/cpufreq/scaling_governor", "performance\n"},
    {cpu + "cpu1/cpufreq/scaling_governor", "performance\n"},
    {cpu + "cpu2/cpufreq/scaling_governor", "performance\n"},
    {cpu + "cpu3/cpufreq/scaling_governor", "performance\n"},
    {cpu + "cpu0/cpufreq/scaling_cur_freq", "3400000\n"},
    {cpu + "cpu1/cpufreq/scaling_cur_freq", "3400000\n"},
    {cpu + "cpu2/cpufreq/scaling_cur_freq", "3400000\n"},
    {cpu + "cpu3/cpufreq/scaling_cur_freq", "3400000\n"},
    {cpu + "cpu0/cpufreq/cpuinfo_max_freq", "3400000\n"},
    {cpu + "cpu1/cpufreq/cpuinfo_max_freq", "3400000\n"},
    {cpu + "cpu2/cpufreq/cpuinfo_max_freq", "3400000\n"},
    {cpu + "cpu3/cpufreq/cpuinfo_max_freq", "3400000\n"},
    {cpu + "cpufreq/boost", "0\n"},
    {cpu + "smt/control", "off\n"},
    {cpu + "smt/active", "0\n"},
    {cpu + "isolated", "2-3\n"},
    {cpu + "nohz_full", "2-3\n"},
    {"proc/cpuinfo", "processor\t: 0\ncpu MHz\t\t: 3400.000\nflags\t\t: fpu vme sse2\n\n"},
    {"sys/class/dmi/id/sys_vendor", "Example Systems\n"},
    {"sys/class/dmi/id/product_name", "Model 1\n"},
};

// Every way a machine makes times vary: governors that differ, turbo on,
// SMT on, no CPU kept apart, and a virtual machine.
const Files noisy_machine{
    {cpu + "cpu0/cpufreq/scaling_governor", "powersave\n"},
    {cpu + "cpu1/cpufreq/scaling_governor", "powersave\n"},
    {cpu + "cpu2/cpufreq/scaling_governor", "powersave\n"},
    {cpu + "cpu3/cpufreq/scaling_governor", "performance\n"},
    {cpu + "cpu0/cpufreq/scaling_cur_freq", "800000\n"},
    {cpu + "cpu1/cpufreq/scaling_cur_freq", "1200000\n"},
    {cpu + "cpu2/cpufreq/scaling_cur_freq", "2600000\n"},
    {cpu + "cpu3/cpufreq/scaling_cur_freq", "3400000\n"},
    {cpu + "cpu0/cpufreq/cpuinfo_max_freq", "4800000\n"},
    {cpu + "cpu1/cpufreq/cpuinfo_max_freq", "4800000\n"},
    {cpu + "cpu2/cpufreq/cpuinfo_max_freq", "3600000\n"},
    {cpu + "cpu3/cpufreq/cpuinfo_max_freq", "3600000\n"},
    {cpu + "intel_pstate/no_turbo", "0\n"},
    {cpu + "smt/control", "on\n"},
    {cpu + "smt/active", "1\n"},
    {cpu + "isolated", "\n"},
    {cpu + "nohz_full", "(null)\n"},
    {"proc/cpuinfo", "processor\t: 0\ncpu MHz\t\t: 800.000\nflags\t\t: fpu sse2 hypervisor lahf_lm\n\n"},
    {"sys/class/dmi/id/sys_vendor", "QEMU\n"},
    {"sys/class/dmi/id/product_name", "Standard PC (Q35 + ICH9, 2009)\n"},
};

// The golden file's text, or, in the update mode, the text written there.
std::string golden(const std::string& name, const std::string& text) {
  // In the update mode the text is written first and then read back, so the caller compares the
  // text with itself and passes. What changed shows only in the golden files themselves.
  const auto path = std::filesystem::path(BENCH_SOURCE_DIR) / "tests/suite/golden" / name;
  if (std::getenv("BENCH_UPDATE_GOLDEN") != nullptr) test_support::write_file(path, text);
  return test_support::read_file(path);
}

TEST(CpuList, ReadAndWrittenAsTheKernelWritesThem) {
  struct Case {
    std::string text;
    std::optional<std::vector<int>> cpus;
    std::string written;  // the list written back
  };
  // The rows keep two results apart: an empty list, for a blank line or "(null)", and no value,
  // for text that is not a list. "5,1-2,2" comes back sorted with the double 2 dropped, and is
  // written as "1-2,5"; two neighbours such as "2,3" are already joined to a range. "0-99999999"
  // is refused, not expanded into a hundred million entries.
  const Case cases[] = {
      {"0-3,8,10-11\n", std::vector<int>{0, 1, 2, 3, 8, 10, 11}, "0-3,8,10-11"},
      {"3", std::vector<int>{3}, "3"},
      {"2,3", std::vector<int>{2, 3}, "2-3"},
      {"5,1-2,2", std::vector<int>{1, 2, 5}, "1-2,5"},
      {"\n", std::vector<int>{}, ""},
      {"(null)\n", std::vector<int>{}, ""},
      {"3-1", std::nullopt, ""},
      {"1,,2", std::nullopt, ""},
      {"1-", std::nullopt, ""},
      {"-1", std::nullopt, ""},
      {"0-99999999", std::nullopt, ""},
      {"garbage\x01", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(suite::parse_cpu_list(c.text), c.cpus);
    // Text that was refused has no list to write back, so `written` is not looked at in those
    // rows.
    if (c.cpus) {
      EXPECT_EQ(suite::cpu_list_text(*c.cpus), c.written);
    }
  }
}

TEST(MachineState, ReadFromTheFilesTheSystemShows) {
  const suite::MachineState quiet = FixtureTree(quiet_machine).state();
  // Stops the test here on a wrong count, because the next lines index the third CPU.
  ASSERT_EQ(quiet.cpus.size(), 4U);
  EXPECT_EQ(quiet.cpus[2].cpu, 2);
  EXPECT_EQ(quiet.cpus[2].governor, "performance");
  // The fixture's cpufreq files hold kHz, the state holds MHz: 3400000 / 1000 = 3400.
  EXPECT_EQ(quiet.cpus[2].current_mhz, 3400.0);
  EXPECT_EQ(quiet.cpus[2].max_mhz, 3400.0);
  ASSERT_TRUE(quiet.boost);
  EXPECT_FALSE(quiet.boost->on);
  EXPECT_EQ(quiet.boost->control, suite::BoostControl::cpufreq_boost);
  ASSERT_TRUE(quiet.smt);
  EXPECT_EQ(quiet.smt->state, suite::SmtState::off);
  EXPECT_EQ(quiet.isolated, (std::vector<int>{2, 3}));
  EXPECT_EQ(quiet.nohz_full, (std::vector<int>{2, 3}));
  // The value is present but holds no sign: the flags line could be read and lacks the hypervisor
  // flag, so the machine is known not to be virtual. That differs from an absent value, where
  // nothing could be told.
  ASSERT_TRUE(quiet.virtual_machine);
  EXPECT_FALSE(quiet.virtual_machine->sign);

  const suite::MachineState noisy = FixtureTree(noisy_machine).state();
  EXPECT_EQ(suite::governor_counts(noisy),
            (std::map<std::string, int>{{"performance", 1}, {"powersave", 3}}));
  ASSERT_TRUE(suite::current_clock(noisy));
  EXPECT_EQ(suite::current_clock(noisy)->low, 800.0);  // cpufreq's, not /proc/cpuinfo's
  EXPECT_EQ(suite::current_clock(noisy)->high, 3400.0);
  // The range runs over the CPUs: two show 4800000 kHz and two 3600000, so low is 3600 and high
  // 4800.
  EXPECT_EQ(suite::max_clock(noisy)->low, 3600.0);
  EXPECT_EQ(suite::max_clock(noisy)->high, 4800.0);
  ASSERT_TRUE(noisy.boost);
  // no_turbo counts the other way round from the boost files: its "0" means that boost is on.
  EXPECT_TRUE(noisy.boost->on);
  EXPECT_EQ(noisy.boost->control, suite::BoostControl::intel_pstate_no_turbo);
  // A blank file and "(null)" both say that the system showed the list and no CPU is in it. The
  // value is therefore present and empty; the pinned CPU warning depends on this difference.
  EXPECT_EQ(noisy.isolated, std::vector<int>{});
  EXPECT_EQ(noisy.nohz_full, std::vector<int>{});
  ASSERT_TRUE(noisy.virtual_machine);
  // Two signs are there, the CPU flag and the firmware's vendor. The flag is the one reported, yet
  // the name of the hypervisor still comes from the firmware.
  EXPECT_EQ(noisy.virtual_machine->sign, suite::VirtualSign::hypervisor_flag);
  EXPECT_EQ(noisy.virtual_machine->hypervisor, "QEMU");
}

TEST(MachineState, NothingShownAndGarbageAreBothMissing) {
  Files garbage;
  // The same text replaces each file of the noisy machine. It has an escape character, a byte that
  // is not ASCII and a number in the middle, so a reader that picked out the 12 or passed the text
  // on would fail below.
  for (const auto& [path, text] : noisy_machine) garbage[path] = "\x1b[2J 12 x\xff\n";
  for (const auto& files : {Files{}, garbage}) {
    const suite::MachineState state = FixtureTree(files).state();
    EXPECT_TRUE(state.cpus.empty());
    EXPECT_FALSE(state.boost);
    EXPECT_FALSE(state.smt);
    EXPECT_FALSE(state.isolated);
    EXPECT_FALSE(state.nohz_full);
    EXPECT_FALSE(state.virtual_machine);
    // CPU 3 is pinned, but with no isolated list to judge it by there is no warning: what is
    // missing is not taken as bad.
    EXPECT_TRUE(suite::machine_warnings(state, 3).empty());
    const suite::MachineStateWords words = suite::machine_state_words(state);
    // In the words a missing reading is an empty string, so a caller can leave it out without
    // asking the state again.
    for (const std::string& word : {words.clock_now, words.clock_highest, words.governor, words.boost,
                                    words.smt, words.isolated, words.nohz_full, words.virtual_machine})
      EXPECT_EQ(word, "");
  }
}

TEST(MachineState, TheClockFromProcCpuinfoWhereCpufreqShowsNone) {
  const FixtureTree tree(
      Files{{"proc/cpuinfo",
             "processor\t: 0\ncpu MHz\t\t: 2596.120\nflags\t\t: fpu\n\n"
             "processor\t: 1\ncpu MHz\t\t: 1796.5\n\nprocessor\t: x\ncpu MHz\t\t: 9999\n"}});
  const suite::MachineState state = tree.state();
  // The third block has "x" for its processor number and is dropped whole. Were its 9999 kept, or
  // given to the CPU before it, the highest clock below would not be 2596.12.
  ASSERT_EQ(state.cpus.size(), 2U);
  EXPECT_EQ(state.cpus[1].current_mhz, 1796.5);
  // /proc/cpuinfo gives the clock of the moment and not the highest one, so that stays without a
  // value for each CPU and for the range.
  EXPECT_FALSE(state.cpus[1].max_mhz);
  EXPECT_EQ(suite::current_clock(state)->high, 2596.12);
  EXPECT_FALSE(suite::max_clock(state));
}

TEST(MachineState, BoostFromEachOfItsControls) {
  struct Case {
    Files files;
    std::optional<bool> on;
    suite::BoostControl control;
  };
  // With one boost file per CPU, a single "1" is enough to count as on, as the row with "0" and
  // "1" shows. "on" is not one of the digits these files hold and leaves boost missing; the empty
  // control in that row is a filler that the loop skips before comparing.
  const Case cases[] = {
      {{{cpu + "cpufreq/boost", "1\n"}}, true, suite::BoostControl::cpufreq_boost},
      {{{cpu + "intel_pstate/no_turbo", "1\n"}}, false, suite::BoostControl::intel_pstate_no_turbo},
      {{{cpu + "cpu0/cpufreq/boost", "0\n"}, {cpu + "cpu1/cpufreq/boost", "1\n"}},
       true,
       suite::BoostControl::policy_boost},
      {{{cpu + "cpu0/cpufreq/boost", "0\n"}}, false, suite::BoostControl::policy_boost},
      {{{cpu + "cpufreq/boost", "on\n"}}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    const suite::MachineState state = FixtureTree(c.files).state();
    // Has to hold before the lines below look into the value; a failure ends the test instead of
    // reading an empty optional.
    ASSERT_EQ(state.boost.has_value(), c.on.has_value()) << c.files.begin()->first;
    if (!c.on) continue;
    EXPECT_EQ(state.boost->on, *c.on) << c.files.begin()->first;
    EXPECT_EQ(state.boost->control, c.control) << c.files.begin()->first;
  }
}

TEST(MachineState, SmtFromItsControlAndWhetherItIsActive) {
  struct Case {
    std::optional<std::string> control, active;
    std::optional<suite::SmtState> state;
    bool switchable;
  };
  using suite::SmtState;
  // The control tells whether SMT can be switched, and `active` decides between on and off where
  // it is shown: "on" with "0" is off. With `active` missing, "on" is taken at its word, but
  // "notimplemented" says nothing and leaves no state. "o n" is no known control, so the state
  // comes from `active` alone and is not switchable. A number, here "2", counts as a switchable
  // on.
  const Case cases[] = {
      {"on", "1", SmtState::on, true},
      {"on", "0", SmtState::off, true},  // no core's second thread online
      {"off", "0", SmtState::off, true},
      {"forceoff", "0", SmtState::forced_off, false},
      {"notsupported", "0", SmtState::not_supported, false},
      {"notimplemented", "1", SmtState::on, false},
      {"2", "1", SmtState::on, true},
      {"on", std::nullopt, SmtState::on, true},
      {std::nullopt, std::nullopt, std::nullopt, false},
      {"notimplemented", std::nullopt, std::nullopt, false},
      {"o n", "1", SmtState::on, false},
  };
  for (const Case& c : cases) {
    Files files;
    // A missing optional writes no file at all, which is a different case from a file with an
    // empty line.
    if (c.control) files[cpu + "smt/control"] = *c.control + "\n";
    if (c.active) files[cpu + "smt/active"] = *c.active + "\n";
    const suite::MachineState state = FixtureTree(files).state();
    SCOPED_TRACE(c.control.value_or("-") + " " + c.active.value_or("-"));
    ASSERT_EQ(state.smt.has_value(), c.state.has_value());
    if (!c.state) continue;
    EXPECT_EQ(state.smt->state, *c.state);
    EXPECT_EQ(state.smt->switchable, c.switchable);
  }
}

TEST(MachineState, AVirtualMachineByAnyOfItsSigns) {
  struct Case {
    Files files;
    std::optional<suite::VirtualSign> sign;  // when shown
    bool shown;
    std::string hypervisor;
  };
  using suite::VirtualSign;
  const std::string flags = "processor\t: 0\nflags\t\t: fpu sse2\n";
  // `shown` and `sign` together give three outcomes: not shown, shown without a sign (not
  // virtual), and shown with one. The hypervisor's name can be empty beside a sign, since the CPU
  // flag alone names nobody. The type file counts even when the flags line lacks the flag.
  const Case cases[] = {
      {{{"proc/cpuinfo", flags}}, std::nullopt, true, ""},
      {{{"proc/cpuinfo", "flags\t: fpu hypervisor\n"}}, VirtualSign::hypervisor_flag, true, ""},
      {{{"sys/class/dmi/id/sys_vendor", "innotek GmbH\n"}}, VirtualSign::firmware, true, "VirtualBox"},
      {{{"sys/class/dmi/id/sys_vendor", "Microsoft Corporation\n"},
        {"sys/class/dmi/id/product_name", "Virtual Machine\n"}},
       VirtualSign::firmware,
       true,
       "Hyper-V"},
      {{{"sys/hypervisor/type", "xen\n"}, {"proc/cpuinfo", flags}},
       VirtualSign::hypervisor_type,
       true,
       "xen"},
      // A firmware that names no hypervisor and no flags line (not x86): not shown.
      {{{"sys/class/dmi/id/sys_vendor", "Example Systems\n"}}, std::nullopt, false, ""},
  };
  for (const Case& c : cases) {
    const suite::MachineState state = FixtureTree(c.files).state();
    SCOPED_TRACE(c.files.begin()->second);
    ASSERT_EQ(state.virtual_machine.has_value(), c.shown);
    if (!c.shown) continue;
    // Both sides are optionals, so the row without a sign also checks that none was found.
    EXPECT_EQ(state.virtual_machine->sign, c.sign);
    EXPECT_EQ(state.virtual_machine->hypervisor, c.hypervisor);
  }
}

TEST(MachineWarnings, EachKindWithItsFigures) {
  // CPU 3 is in both of the quiet machine's lists, so pinning to it gives no warning; with no CPU
  // pinned there is none to judge.
  EXPECT_TRUE(suite::machine_warnings(FixtureTree(quiet_machine).state(), 3).empty());
  EXPECT_TRUE(suite::machine_warnings(FixtureTree(quiet_machine).state(), std::nullopt).empty());

  const auto warnings = suite::machine_warnings(FixtureTree(noisy_machine).state(), 3);
  // The warnings come in a fixed order, one type per place, and std::get throws when the type at a
  // place is another. A new kind put in the middle shifts the places used below.
  ASSERT_EQ(warnings.size(), 5U);
  const auto& governors = std::get<suite::GovernorWanders>(warnings[0]);
  EXPECT_EQ(governors.governors, (std::map<std::string, int>{{"performance", 1}, {"powersave", 3}}));
  EXPECT_EQ(std::get<suite::BoostOn>(warnings[1]).control, suite::BoostControl::intel_pstate_no_turbo);
  EXPECT_TRUE(std::get<suite::SmtOn>(warnings[2]).switchable);
  const auto& pinned = std::get<suite::PinnedCpuNotIsolated>(warnings[3]);
  EXPECT_EQ(pinned.cpu, 3);
  EXPECT_EQ(pinned.isolated, std::vector<int>{});
  EXPECT_EQ(pinned.nohz_full, std::vector<int>{});
  EXPECT_EQ(std::get<suite::InVirtualMachine>(warnings[4]).sign, suite::VirtualSign::hypervisor_flag);

  // One governor that is not "performance" wanders too; the pinned CPU is
  // only judged where the system shows which CPUs are isolated.
  const auto one_governor = suite::machine_warnings(
      FixtureTree(Files{{cpu + "cpu0/cpufreq/scaling_governor", "schedutil\n"}}).state(), 0);
  ASSERT_EQ(one_governor.size(), 1U);
  EXPECT_EQ(std::get<suite::GovernorWanders>(one_governor[0]).governors,
            (std::map<std::string, int>{{"schedutil", 1}}));
  // CPU 1 is isolated and there is no nohz_full file: that missing list does not count against the
  // pinned CPU.
  EXPECT_TRUE(suite::machine_warnings(FixtureTree(Files{{cpu + "isolated", "1\n"}}).state(), 1).empty());
}

// The run keeps the state as figures and three of its warnings as records:
// SMT and a virtual machine are shown in the context, not warned of.
TEST(MachineWarnings, TheRunsFiguresAndWarnings) {
  using V = std::vector<double>;
  const suite::MachineState noisy = FixtureTree(noisy_machine).state();
  // The governors are joined in the order of their names, so "performance" stands before the more
  // frequent "powersave". CPU numbers are kept as doubles, hence 3.0, and the empty V records that
  // no CPU was isolated.
  EXPECT_EQ(
      suite::run_warnings(noisy, 3),
      (std::vector<suite::Warning>{{"governor", "", {{"governors", "performance x1, powersave x3"}}},
                                   {"boost_on", "", {{"control", "intel_pstate_no_turbo"}}},
                                   {"pinned_cpu_not_isolated", "", {{"cpu", 3.0}, {"isolated", V{}}}}}));
  EXPECT_TRUE(suite::run_warnings(FixtureTree(quiet_machine).state(), 3).empty());

  const suite::MachineFigures figures = suite::machine_figures(noisy);
  EXPECT_EQ(figures.clock_mhz, (suite::ClockRange{800, 3400}));
  EXPECT_EQ(figures.max_clock_mhz, (suite::ClockRange{3600, 4800}));
  EXPECT_EQ(figures.boost, true);
  EXPECT_EQ(figures.smt, suite::SmtState::on);
  EXPECT_EQ(figures.isolated, std::vector<int>{});
  EXPECT_EQ(figures.virtual_machine, true);
  EXPECT_EQ(figures.hypervisor, "QEMU");
  // A machine that shows nothing gives the same figures as a default object, so no field may turn
  // a missing reading into a false or a zero of its own.
  EXPECT_EQ(suite::machine_figures(FixtureTree(Files{}).state()), suite::MachineFigures{});
}

TEST(SystemText, TheStateAndWhatToChangeAgainstItsGoldenFile) {
  struct Case {
    std::string golden;
    Files files;
    std::optional<int> pinned_cpu;
    std::size_t width;
  };
  const Case cases[] = {
      {"system_quiet.out", quiet_machine, 3, 100},
      {"system_noisy.out", noisy_machine, 3, 100},
      {"system_nothing_shown.out", {}, std::nullopt, 100},
      // A virtual machine set as well as it can be: nothing left to change
      // inside it.
      {"system_virtual.out",
       Files{{cpu + "cpu0/cpufreq/scaling_governor", "performance\n"},
             {cpu + "cpufreq/boost", "0\n"},
             {cpu + "smt/control", "notsupported\n"},
             {cpu + "isolated", "0\n"},
             {cpu + "nohz_full", "0\n"},
             {"sys/hypervisor/type", "xen\n"}},
       0, 100},
  };
  for (const Case& c : cases) {
    // The text is made once and serves both as the value compared and as what golden() writes in
    // the update mode. The check does not stop the loop, so one run covers all four files even
    // when the first differs.
    const std::string text = suite::system_text(FixtureTree(c.files).state(), c.pinned_cpu, c.width);
    EXPECT_EQ(text, golden(c.golden, text)) << c.golden;
  }
}

TEST(SystemText, WhereToRunWithoutPinAndWhatToAddToTheIsolatedCpus) {
  struct Case {
    Files files;
    std::optional<int> pinned_cpu;
    std::string shown, not_shown;
  };
  // Each row names a piece that must appear and one that must not. With 2-3 isolated and no pin,
  // the first of them is proposed; with none isolated, N stands for a CPU still to be chosen.
  // Pinning 3 beside an isolated 1 gives "1,3", and beside a nohz_full of 1-2 it closes up to
  // "1-3". The last row's CPU is isolated already, so no boot option is proposed.
  const Case cases[] = {
      {{{cpu + "isolated", "2-3\n"}}, std::nullopt, "cpubench --pin 2\n", "isolcpus="},
      {{{cpu + "isolated", "\n"}, {cpu + "nohz_full", "(null)\n"}},
       std::nullopt,
       "  isolcpus=N nohz_full=N\n",
       "--pin 2"},
      // The pinned CPU is added to the CPUs already isolated; without a
      // nohz_full file the kernel has none to set.
      {{{cpu + "isolated", "1\n"}}, 3, "  isolcpus=1,3\n", "nohz_full="},
      {{{cpu + "isolated", "1\n"}, {cpu + "nohz_full", "1-2\n"}},
       3,
       "  isolcpus=1,3 nohz_full=1-3\n",
       "cpubench --pin"},
      {{{cpu + "isolated", "1\n"}}, 1, "Isolated CPUs:   1\n", "isolcpus="},
  };
  for (const Case& c : cases) {
    // The pieces are looked for whole, line ends included, so a width of 0 must not break them.
    const std::string text = suite::system_text(FixtureTree(c.files).state(), c.pinned_cpu, 0);
    EXPECT_THAT(text, HasSubstr(c.shown));
    EXPECT_THAT(text, Not(HasSubstr(c.not_shown)));
  }
}

TEST(SystemText, LinesFitTheWidthButCommandsAreNeverBroken) {
  const std::string text = suite::system_text(FixtureTree(noisy_machine).state(), 3, 60);
  // The command stands whole on an indented line of its own, ready to be copied.
  EXPECT_THAT(text, HasSubstr("\n                   echo off > /sys/devices/system/cpu/smt/control\n"));
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Lines with a /sys/ path are left out because a command may run past the width. size() counts
    // bytes, which equals columns only while the text is ASCII.
    if (line.find("/sys/") == std::string::npos) {
      EXPECT_LE(line.size(), 60U) << line;
    }
  }
}

TEST(MachineState, ThisMachinesStateIsWellFormed) {
  const suite::MachineState state = suite::read_machine_state("/");
  for (const suite::CpuReadings& reading : state.cpus) {
    EXPECT_GE(reading.cpu, 0);
    // A reading the machine does not show falls back to 1 and passes; one that is shown has to be
    // above zero. This keeps the test usable in containers and on systems without cpufreq.
    EXPECT_GT(reading.current_mhz.value_or(1), 0);
    EXPECT_GT(reading.max_mhz.value_or(1), 0);
    EXPECT_THAT(reading.governor.value_or(""), Not(HasSubstr(" ")));
  }
  const std::string text = suite::system_text(state, std::nullopt, 100);
  // The labels are expected whatever the machine shows, so a missing reading may change a line's
  // text but not drop the line. The line break put before the text lets the first label match at
  // the start of a line like the others.
  for (const char* label : {"Clock now:", "Highest clock:", "Governor:", "Boost:", "SMT:", "Isolated CPUs:",
                            "nohz_full CPUs:", "Virtual machine:"})
    EXPECT_THAT("\n" + text, HasSubstr(std::string("\n") + label)) << text;
}

}  // namespace
