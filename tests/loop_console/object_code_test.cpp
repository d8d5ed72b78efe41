// The object code keeps the work: read back with objdump, every store into
// a program's loop state is a 32-bit store, and the cells are written by
// five separate stores in index order (not merged into a vector store).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/process.h"
#include "workloads/loop_rows.h"
#include "workloads/loop_workload.h"

namespace {

// One instruction of `objdump -d -C` that names a place in the loop state.
struct StateAccess {
  std::string mnemonic;
  std::string operands;
  std::size_t offset;  // bytes from the start of the state
  std::string line;
};

std::string trimmed(std::string_view s) {
  const auto begin = s.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return "";
  const auto end = s.find_last_not_of(" \t");
  return std::string(s.substr(begin, end - begin + 1));
}

// The instructions whose address comment is `<symbol>` or `<symbol+0xNN>`.
std::vector<StateAccess> accesses_to(const std::string& disassembly, const std::string& symbol) {
  std::vector<StateAccess> found;
  std::istringstream lines(disassembly);
  for (std::string line; std::getline(lines, line);) {
    const auto named = line.find("<" + symbol);
    const auto tab = line.find(":\t");
    const auto comment = line.find('#');
    if (named == std::string::npos || tab == std::string::npos || comment == std::string::npos) continue;
    const std::string rest = line.substr(named + 1 + symbol.size());
    std::size_t offset = 0;
    if (rest.rfind("+0x", 0) == 0) {
      offset = std::stoul(rest.substr(3), nullptr, 16);
    } else if (rest.rfind(">", 0) != 0) {
      continue;  // another symbol that begins with the same name
    }
    const std::string instruction = trimmed(std::string_view(line).substr(tab + 2, comment - tab - 2));
    const auto space = instruction.find(' ');
    found.push_back({instruction.substr(0, space),
                     space == std::string::npos ? "" : trimmed(instruction.substr(space)), offset, line});
  }
  return found;
}

// Whether the instruction writes the memory it names: in AT&T order the
// destination is the last operand.
bool is_store(const StateAccess& a) {
  if (a.mnemonic == "lea" || a.mnemonic.rfind("cmp", 0) == 0 || a.mnemonic.rfind("test", 0) == 0)
    return false;
  const auto comma = a.operands.rfind(',');
  const std::string destination = comma == std::string::npos ? a.operands : a.operands.substr(comma + 1);
  return destination.find("(%rip)") != std::string::npos || destination.find("(%r") != std::string::npos;
}

// The width in bits of a store: from a register source, or the suffix of
// the mnemonic when the source is a constant.
int store_width(const StateAccess& a) {
  const auto comma = a.operands.find(',');
  const std::string source = comma == std::string::npos ? "" : a.operands.substr(0, comma);
  if (source.rfind("%xmm", 0) == 0 || source.rfind("%ymm", 0) == 0 || source.rfind("%zmm", 0) == 0)
    return 128;
  if (source.rfind("%e", 0) == 0 || (source.rfind("%r", 0) == 0 && source.back() == 'd')) return 32;
  if (source.rfind("%r", 0) == 0) return 64;
  switch (a.mnemonic.back()) {
    case 'l':
      return 32;
    case 'q':
      return 64;
    case 'w':
      return 16;
    case 'b':
      return 8;
    default:
      return 0;
  }
}

template <class Row>
void expect_honest_stores(const std::string& program) {
  const auto dump = test_support::run_program(
      "objdump", {"-d", "--no-show-raw-insn", "-C", test_support::program_path(program)}, std::nullopt);
  ASSERT_EQ(dump.exit, process::exited(0)) << dump.err;
  const auto accesses = accesses_to(dump.out, "workloads::program_state<workloads::rows::" + program + ">");
  using State = workloads::LoopState<Row>;
  const std::size_t first_cell = offsetof(State, cells) + sizeof(std::int32_t) * (1 - Row::cell_low);
  std::vector<int> cell_order;  // the index of each cell store, in code order
  for (const auto& a : accesses) {
    if (!is_store(a)) continue;
    EXPECT_EQ(store_width(a), 32) << program << ": a store that is not 32 bits wide:\n" << a.line;
    if (a.offset >= offsetof(State, cells)) {
      cell_order.push_back(static_cast<int>((a.offset - first_cell) / sizeof(std::int32_t)) + 1);
    }
  }
  ASSERT_FALSE(cell_order.empty()) << program << ": no store names a cell\n";
  ASSERT_EQ(cell_order.size() % 5, 0U) << program;
  for (std::size_t i = 0; i < cell_order.size(); ++i) {
    EXPECT_EQ(cell_order[i], static_cast<int>(i % 5) + 1) << program << ": cell stores out of order";
  }
}

TEST(ObjectCode, CellsAreFiveSeparate32BitStoresInIndexOrder) {
  if (test_support::run_program("objdump", {"--version"}, std::nullopt).exit != process::exited(0)) {
    GTEST_SKIP() << "objdump (binutils) is not installed";
  }
  expect_honest_stores<workloads::rows::loop_console_plain>("loop_console_plain");
  expect_honest_stores<workloads::rows::loop_console_counted>("loop_console_counted");
  expect_honest_stores<workloads::rows::loop_console_whole_pass>("loop_console_whole_pass");
}

}  // namespace
