// loop_dos_clock's compiled loop: the five cell stores of a pass, read from
// the disassembly of the normal build.
#include <gtest/gtest.h>

#include <cstddef>  // offsetof
#include <regex>    // disassembly lines
#include <sstream>  // disassembly lines
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "workloads/loop_rows.h"

namespace {

const std::string program = test_support::program_path("loop_dos_clock");

// The five cell stores of a pass, in index order, each once: the disassembly
// of the loop around the call of the pass function.
TEST(LoopDosClockProgram, EachPassStoresTheFiveCellsOnce) {
  const auto dump = test_support::run_program("objdump", {"-d", "--no-show-raw-insn", program}, std::nullopt);
  if (dump.exit.exited_with(127)) GTEST_SKIP() << "objdump is not installed";
  ASSERT_EQ(dump.exit, process::exited(0));
  std::vector<std::string> lines;
  std::istringstream in(dump.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);

  const std::string pass_call = "<_ZN9workloads13pass_functionINS_4rows14loop_dos_clockEEEii>";
  std::size_t call = 0;
  while (call < lines.size() && !(lines[call].find("call") != std::string::npos &&
                                  lines[call].find(pass_call) != std::string::npos)) {
    ++call;
  }
  ASSERT_LT(call, lines.size()) << "no call of the pass function";
  // From the call to the loop's branch back, then from the loop's start to the call.
  const std::regex branch(R"(^\s*([0-9a-f]+):\s+j\w+\s+([0-9a-f]+) )");
  std::size_t back = call;
  unsigned long loop_start = 0;
  for (; back < lines.size(); ++back) {
    std::smatch m;
    if (std::regex_search(lines[back], m, branch) &&
        std::stoul(m[2].str(), nullptr, 16) < std::stoul(m[1].str(), nullptr, 16)) {
      loop_start = std::stoul(m[2].str(), nullptr, 16);
      break;
    }
  }
  ASSERT_LT(back, lines.size()) << "no branch back after the call";

  using State = workloads::LoopState<workloads::rows::loop_dos_clock>;
  const std::regex store(R"(^\s*([0-9a-f]+):\s+mov\w*\s+[^,]+,.*<_ZN9workloads13program_stateINS_4rows14loop_dos_clockEEE\+0x([0-9a-f]+)>)");
  std::vector<int> stored_cells;
  for (std::size_t i = 0; i <= back; ++i) {
    std::smatch m;
    if (!std::regex_search(lines[i], m, store) || std::stoul(m[1].str(), nullptr, 16) < loop_start) continue;
    const auto offset = static_cast<long>(std::stoul(m[2].str(), nullptr, 16));
    const long cell = (offset - static_cast<long>(offsetof(State, cells))) / 4 + 1;
    if (cell >= 1 && cell <= 5) stored_cells.push_back(static_cast<int>(cell));
  }
  EXPECT_EQ(stored_cells, (std::vector<int>{1, 2, 3, 4, 5}));
}

}  // namespace
