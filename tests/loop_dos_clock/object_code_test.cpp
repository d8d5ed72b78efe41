// loop_dos_clock's compiled loop: the five cell stores of a pass, read from
// the disassembly of the build.
#include <gtest/gtest.h>

#include <cstddef>   // offsetof
#include <map>       // registers holding the state's address
#include <optional>  // a line that is no instruction
#include <regex>     // disassembly lines
#include <set>       // registers written in the loop
#include <sstream>   // disassembly lines
#include <string>
#include <string_view>  // register names
#include <vector>

#include "tests/support/process.h"
#include "workloads/loop_rows.h"

namespace {

const std::string program = test_support::program_path("loop_dos_clock");

using State = workloads::LoopState<workloads::rows::loop_dos_clock>;
const std::string state_symbol = "_ZN9workloads13program_stateINS_4rows14loop_dos_clockEEE";
const std::string pass_call = "<_ZN9workloads13pass_functionINS_4rows14loop_dos_clockEEEii>";

struct Insn {
  unsigned long addr;
  std::string mnem;
  std::vector<std::string> operands;  // in objdump's order: the destination last
  std::string comment;                // what follows '#': objdump's name of a %rip-relative address
  std::string line;
};

std::optional<Insn> parse_insn(const std::string& line) {
  static const std::regex form(R"(^\s*([0-9a-f]+):\s+(\S+)\s*(.*)$)");
  std::smatch m;
  if (!std::regex_match(line, m, form)) return std::nullopt;
  Insn insn{std::stoul(m[1].str(), nullptr, 16), m[2].str(), {}, "", line};
  std::string args = m[3].str();
  if (const auto hash = args.find('#'); hash != std::string::npos) {
    insn.comment = args.substr(hash + 1);
    args.resize(hash);
  }
  if (const auto name = args.find('<'); name != std::string::npos) args.resize(name);
  int depth = 0;
  std::string operand;
  for (const char ch : args) {
    if (ch == '(') ++depth;
    if (ch == ')') --depth;
    if (ch == ',' && depth == 0) {
      insn.operands.push_back(operand);
      operand.clear();
    } else if (ch != ' ' && ch != '\t') {
      operand += ch;
    }
  }
  if (!operand.empty()) insn.operands.push_back(operand);
  return insn;
}

// The 64-bit register that `name` (without '%') is a part of; empty if none.
std::string full_register(std::string_view name) {
  static const std::map<std::string, std::string, std::less<>> parts = [] {
    std::map<std::string, std::string, std::less<>> m;
    for (const char* r : {"ax", "bx", "cx", "dx"}) {
      const std::string full = std::string{"r"} + r;
      for (const std::string& part : {full, "e" + std::string{r}, std::string{r}, std::string{r[0], 'l'}}) {
        m[part] = full;
      }
    }
    for (const char* r : {"si", "di", "bp", "sp"}) {
      const std::string full = std::string{"r"} + r;
      for (const std::string& part : {full, "e" + std::string{r}, std::string{r}, std::string{r} + "l"}) {
        m[part] = full;
      }
    }
    for (int n = 8; n <= 15; ++n) {
      const std::string full = "r" + std::to_string(n);
      for (const char* suffix : {"", "d", "w", "b"}) m[full + suffix] = full;
    }
    return m;
  }();
  const auto found = parts.find(name);
  return found != parts.end() ? found->second : std::string{};
}

// The registers an instruction may change: its destination register, and
// after a call those a callee may change.
std::set<std::string> written(const Insn& x) {
  if (x.mnem.starts_with("call")) return {"rax", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11"};
  if (x.operands.empty() || x.mnem.starts_with("cmp") || x.mnem.starts_with("test") ||
      x.mnem.starts_with("push")) {
    return {};
  }
  const std::string& last = x.operands.back();
  if (!last.starts_with('%')) return {};
  const std::string full = full_register(std::string_view{last}.substr(1));
  if (full.empty()) return {};
  return {full};
}

// The offset into the state that a comment "# 111c4 <state+0x4>" names.
std::optional<long> named_state_offset(const std::string& comment) {
  const std::regex named("<" + state_symbol + R"((?:\+0x([0-9a-f]+))?>)");
  std::smatch m;
  if (!std::regex_search(comment, m, named)) return std::nullopt;
  return m[1].matched ? std::stol(m[1].str(), nullptr, 16) : 0L;
}

struct LoopStores {
  std::string problem;     // why no loop was found; empty if one was
  std::vector<int> cells;  // the cells stored, by index, in the order of the code
};

// The cells stored between the start of the loop around the call of the pass
// function and its branch back. A store reaches the state %rip-relative
// (objdump names the variable and the offset) or through a register holding
// its address: one loaded with "lea ...(%rip),%reg  # ... <state>" before the
// loop, and written nowhere inside the loop.
LoopStores loop_stores(const std::string& dump) {
  std::vector<std::string> lines;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) lines.push_back(line);

  std::size_t call = 0;
  while (call < lines.size() && !(lines[call].find("call") != std::string::npos &&
                                  lines[call].find(pass_call) != std::string::npos)) {
    ++call;
  }
  if (call == lines.size()) return {"no call of the pass function", {}};
  std::size_t start = call;  // the first line of the function that calls it
  static const std::regex function_header(R"(^[0-9a-f]+ <.*>:$)");
  while (start > 0 && !std::regex_match(lines[start - 1], function_header)) --start;

  std::vector<Insn> code;
  std::optional<std::size_t> back;  // the branch back after the call, in code
  for (std::size_t i = start; i < lines.size() && !std::regex_match(lines[i], function_header); ++i) {
    auto insn = parse_insn(lines[i]);
    if (!insn) continue;
    code.push_back(*insn);
    static const std::regex branch(R"(^\s*([0-9a-f]+):\s+j\w+\s+([0-9a-f]+) )");
    std::smatch m;
    if (!back && i > call && std::regex_search(lines[i], m, branch) &&
        std::stoul(m[2].str(), nullptr, 16) < insn->addr) {
      back = code.size() - 1;
    }
  }
  if (!back) return {"no branch back after the call", {}};
  static const std::regex target(R"(^\s*[0-9a-f]+:\s+j\w+\s+([0-9a-f]+) )");
  std::smatch m;
  std::regex_search(code[*back].line, m, target);
  const unsigned long loop_start = std::stoul(m[1].str(), nullptr, 16);

  std::set<std::string> written_in_loop;
  for (std::size_t k = 0; k <= *back; ++k) {
    if (code[k].addr >= loop_start) written_in_loop.merge(written(code[k]));
  }
  std::map<std::string, long> holds_state;  // register -> the offset into the state it points at
  for (std::size_t k = 0; k <= *back && code[k].addr < loop_start; ++k) {
    const Insn& x = code[k];
    for (const auto& r : written(x)) holds_state.erase(r);
    if (x.mnem == "lea" && x.operands.size() == 2 && x.operands[0].ends_with("(%rip)")) {
      const auto offset = named_state_offset(x.comment);
      const std::string reg = full_register(std::string_view{x.operands[1]}.substr(1));
      if (offset && !reg.empty()) holds_state[reg] = *offset;
    }
  }
  for (const auto& r : written_in_loop) holds_state.erase(r);

  static const std::regex based(R"(^(-?0x[0-9a-f]+)?\(%(\w+)\)$)");
  LoopStores found;
  for (std::size_t k = 0; k <= *back; ++k) {
    const Insn& x = code[k];
    if (x.addr < loop_start || !x.mnem.starts_with("mov") || x.operands.size() < 2) continue;
    const std::string& dest = x.operands.back();
    std::optional<long> offset;
    std::smatch b;
    if (dest.ends_with("(%rip)")) {
      offset = named_state_offset(x.comment);
    } else if (std::regex_match(dest, b, based) && holds_state.contains(b[2].str())) {
      offset = holds_state[b[2].str()] + (b[1].matched ? std::stol(b[1].str(), nullptr, 16) : 0L);
    }
    if (!offset) continue;
    const long cell = (*offset - static_cast<long>(offsetof(State, cells))) / 4 + 1;
    if (cell >= 1 && cell <= 5) found.cells.push_back(static_cast<int>(cell));
  }
  return found;
}

// The five cell stores of a pass, in index order, each once: the disassembly
// of the loop around the call of the pass function.
TEST(LoopDosClockProgram, EachPassStoresTheFiveCellsOnce) {
  const auto dump = test_support::run_program("objdump", {"-d", "--no-show-raw-insn", program}, std::nullopt);
  if (dump.exit.exited_with(127)) GTEST_SKIP() << "objdump is not installed";
  ASSERT_EQ(dump.exit, process::exited(0));
  const LoopStores stores = loop_stores(dump.out);
  ASSERT_EQ(stores.problem, "");
  EXPECT_EQ(stores.cells, (std::vector<int>{1, 2, 3, 4, 5}));
}

// The reader of the stores on the two forms of position-independent code
// (the state %rip-relative, or through a register holding its address), and
// on loops that lack a store or keep the address in no register.
TEST(LoopDosClockObjectCode, ReadsTheCellStoresInEitherForm) {
  static_assert(offsetof(State, cells) == 0x10, "the disassemblies below store the cells at 0x10 to 0x20");
  const std::string head =
      "0000000000003ee0 "
      "<_ZN14loop_dos_clock10run_courseERN11text_screen10TextScreenERKSt8functionIFN6clocks9TimeOfDayEvEE>:\n"
      "    3fb2:\tlea    0xd087(%rip),%rbx        # 11040 <" +
      state_symbol +
      ">\n"
      "    3fb9:\tlea    0x9238(%rip),%r15        # d1f8 <_ZN9workloads6detail7x87_twoE>\n"
      "    3fc0:\txor    %eax,%eax\n"
      "    3fd8:\tmov    0x4(%rbx),%edi\n"
      "    3fdd:\tmov    %eax,(%rbx)\n"
      "    3ff7:\tcall   49e0 " +
      pass_call +
      "\n"
      "    3ffc:\tmov    (%rbx),%eax\n";
  const std::string tail =
      "    402d:\tcmp    $0x55d4a7f,%eax\n"
      "    4032:\tjle    3fd8 "
      "<_ZN14loop_dos_clock10run_courseERN11text_screen10TextScreenERKSt8functionIFN6clocks9TimeOfDayEvEE+"
      "0xf8>\n"
      "    4034:\tret\n";
  const auto hex = [](long value) {
    std::ostringstream out;
    out << std::hex << value;
    return out.str();
  };
  // Cell n is at 0x10 + 4 (n - 1); its store at 0x4010 + n.
  const auto based = [&](int cell) {
    return "    " + hex(0x4010 + cell) + ":\tmovl   $0x" + hex(cell) + ",0x" + hex(0xc + 4 * cell) +
           "(%rbx)\n";
  };
  const auto relative = [&](int cell) {
    return "    " + hex(0x4010 + cell) + ":\tmovl   $0x" + hex(cell) + ",0xd17b(%rip)        # " +
           hex(0x1104c + 4 * cell) + " <" + state_symbol + "+0x" + hex(0xc + 4 * cell) + ">\n";
  };
  const auto cells = [](const auto& store, std::vector<int> order) {
    std::string text;
    for (const int cell : order) text += store(cell);
    return text;
  };
  struct Case {
    const char* name;
    std::string dump;
    std::vector<int> cells;
  };
  const Case cases[] = {
      {"%rip-relative", head + cells(relative, {1, 2, 3, 4, 5}) + tail, {1, 2, 3, 4, 5}},
      {"through the register", head + cells(based, {1, 2, 3, 4, 5}) + tail, {1, 2, 3, 4, 5}},
      {"the third cell not stored", head + cells(based, {1, 2, 4, 5}) + tail, {1, 2, 4, 5}},
      {"the first two swapped", head + cells(relative, {2, 1, 3, 4, 5}) + tail, {2, 1, 3, 4, 5}},
      {"the register changed inside the loop",
       head + cells(based, {1, 2, 3}) + "    4018:\tmov    %r12,%rbx\n" + cells(based, {4, 5}) + tail,
       {}},
      {"through a register holding another variable",
       head + std::regex_replace(cells(based, {1, 2, 3, 4, 5}), std::regex("%rbx"), "%r15") + tail,
       {}},
  };
  for (const auto& c : cases) {
    const LoopStores stores = loop_stores(c.dump);
    EXPECT_EQ(stores.problem, "") << c.name;
    EXPECT_EQ(stores.cells, c.cells) << c.name;
  }
}

}  // namespace
