#!/usr/bin/env python3
"""check_loop_work.py OBJDUMP CHECK PROGRAM...

Reads the timed loop of each program back from its object code
(`objdump -d --no-show-raw-insn -C`; x86-64, and aarch64 for the division)
and checks that the compiler kept the work of every pass. The loop is the shortest backward branch around the
call of the pass subroutine; for a whole-pass build the pass is the body of
the pass subroutine. CHECK is one of:

  division   every pass divides (fdiv*, divss, divsd, idiv, or fdiv/sdiv on
             aarch64): an exact division by 2 is not turned into a
             multiplication;
  counter    nothing reads J or A back from the state between the cell
             stores or inside the inner loop: it counts in a register;
  x87        no 32-bit x87 load or store of the loop (fild, fld, fistp,
             fstp) goes to the stack: K is loaded from the state and A
             stored into it directly;
  status     in the windowed builds every read of the floating-point status
             (stmxcsr) follows the division of its pass, with no branch, call
             or other status read between them;
  looks      loop_dos_single: every store of the loop (K, A, J, a cell) is
             followed by a look at the pending-error word before the next
             store, every loop test (setcc) by a look before its branch, with
             at least the statements of one pass: K, A, J = 1, a cell store,
             an increment of J, and the inner and outer test;
  counts     loop_dos_single run under callgrind (with its input at its end
             and no terminal): how often the instructions of the loop ran.
             Per pass (12,648,103 passes) J is stored 6 times, K, A and the
             pass call once each, the cells 5 times, and the word looked at
             15 times.
"""
import re
import subprocess
import sys

LINE = re.compile(r"^\s*([0-9a-f]+):\t(\S+)\s*(.*)$")
FUNC = re.compile(r"^[0-9a-f]+ <(.*)>:$")
TARGET = re.compile(r"^([0-9a-f]+) <")
PASS = re.compile(r"workloads::(pass_subroutine|pass_function|count_subroutine)<")
CALL = ("call", "callq", "bl")


class Insn:
    def __init__(self, func, addr, mnem, args):
        self.func, self.addr, self.mnem, self.args = func, addr, mnem, args
        self.based = False  # a program-wide variable reached through a register holding its address
        match = TARGET.match(args)
        self.target = int(match.group(1), 16) if match and (mnem.startswith("j") or mnem in CALL or mnem.startswith("b")) else None

    def __str__(self):
        return f"{self.addr:x}: {self.mnem} {self.args}"

    @property
    def operands(self):
        text = self.args.split("#")[0].split("<")[0].strip()
        depth, parts, cur = 0, [], ""
        for ch in text:
            if ch == "(":
                depth += 1
            elif ch == ")":
                depth -= 1
            if ch == "," and depth == 0:
                parts.append(cur.strip())
                cur = ""
            else:
                cur += ch
        if cur.strip():
            parts.append(cur.strip())
        return parts

    @property
    def comment(self):
        return self.args.split("#", 1)[1] if "#" in self.args else ""


def disassemble(objdump, program):
    out = subprocess.run([objdump, "-d", "--no-show-raw-insn", "-C", program], check=True,
                         capture_output=True, text=True).stdout
    return parse(out)


def parse(out):
    """The instructions of a disassembly, references through a base register
    named as objdump names the %rip-relative ones."""
    insns, func = [], ""
    for line in out.splitlines():
        match = FUNC.match(line)
        if match:
            func = match.group(1)
            continue
        match = LINE.match(line)
        if match:
            insns.append(Insn(func, int(match.group(1), 16), match.group(2), match.group(3)))
    resolve_base_registers(insns)
    return insns


# Position-independent code reaches a program-wide variable %rip-relative
# (objdump names it: "# 111c4 <program_state<...>+0x4>") or through a register
# loaded once with its address ("lea 0xd087(%rip),%rbx  # 11040 <...>", then
# "0x4(%rbx)"). The second form gets the same name here, wherever the register
# holds that address on every path: a forward analysis of each function, in
# which a jump from another function, an indirect jump and a function's start
# bring nothing known, a write to the register forgets it, and a call forgets
# the registers a callee may change.
REGISTERS = {
    "rax": ("rax", "eax", "ax", "al", "ah"), "rbx": ("rbx", "ebx", "bx", "bl", "bh"),
    "rcx": ("rcx", "ecx", "cx", "cl", "ch"), "rdx": ("rdx", "edx", "dx", "dl", "dh"),
    "rsi": ("rsi", "esi", "si", "sil"), "rdi": ("rdi", "edi", "di", "dil"),
    "rbp": ("rbp", "ebp", "bp", "bpl"), "rsp": ("rsp", "esp", "sp", "spl"),
    **{f"r{n}": (f"r{n}", f"r{n}d", f"r{n}w", f"r{n}b") for n in range(8, 16)},
}
ALIAS = {name: full for full, names in REGISTERS.items() for name in names}
CALLER_SAVED = {"rax", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11"}
# Instructions that change registers they do not name as their destination.
IMPLICIT = {"cltq", "cltd", "cqto", "cwtl", "cwtd", "cpuid", "rdtsc", "rdtscp", "syscall", "leave"}


def implicit_writes(x):
    """Whether x changes registers that it does not name: one-operand multiplies
    and divisions, sign extensions of %rax, the string instructions, ..."""
    return (x.mnem in IMPLICIT or x.mnem.startswith(("rep", "cmpxchg"))
            or (re.match(r"^i?(mul|div)[bwlq]?$", x.mnem) is not None and len(x.operands) == 1)
            or "%es:(%rdi)" in x.args or "%ds:(%rsi)" in x.args)


SYMBOL = re.compile(r"^\s*([0-9a-f]+) <(.*?)(?:\+0x([0-9a-f]+))?>\s*$")
BASED = re.compile(r"^(-?0x[0-9a-f]+|-?\d+)?\(%(\w+)\)$")


def written(x):
    """The registers (full names) an instruction may change."""
    if x.mnem in CALL:
        return set(CALLER_SAVED)
    ops = x.operands
    regs = {ALIAS[op[1:]] for op in ops if op.startswith("%") and op[1:] in ALIAS}
    if implicit_writes(x):
        return set(REGISTERS)
    if not ops or not ops[-1].startswith("%") or ops[-1][1:] not in ALIAS:
        return set()
    if x.mnem.startswith(("cmp", "test", "bt", "ucomi", "comi", "push")) and not x.mnem.startswith("cmov"):
        return set()
    return {ALIAS[ops[-1][1:]]} | (regs if x.mnem.startswith(("xchg", "xadd")) else set())


def transfer(x, known):
    """The registers holding a known address after x, from those before it."""
    after = {r: v for r, v in known.items() if r not in written(x)}
    ops = x.operands
    if x.mnem in ("lea", "leaq") and len(ops) == 2 and ops[1][1:] in REGISTERS:
        target = ops[1][1:]
        symbol = SYMBOL.match(x.comment)
        based = BASED.match(ops[0])
        if ops[0].endswith("(%rip)") and symbol:
            after[target] = (symbol.group(2), int(symbol.group(3) or "0", 16))
        elif based and based.group(2) in known:
            name, offset = known[based.group(2)]
            after[target] = (name, offset + int(based.group(1) or "0", 0))
    elif x.mnem in ("mov", "movq") and len(ops) == 2 and ops[0][1:] in known and ops[1][1:] in REGISTERS:
        after[ops[1][1:]] = known[ops[0][1:]]
    return after


def resolve_base_registers(insns):
    """Names the references through a register holding a known address, as
    objdump names a %rip-relative one ("# <name+0xoffset>"), and marks them based."""
    by_func = {}
    for x in insns:
        by_func.setdefault(x.func, []).append(x)
    owner = {x.addr: x.func for x in insns}
    entered_from_outside = {x.target for x in insns
                            if x.target in owner and owner[x.target] != x.func and x.mnem not in CALL}
    for func, code in by_func.items():
        at = {x.addr: k for k, x in enumerate(code)}
        before = [None] * len(code)  # None: not reached yet
        before[0] = {}
        for k, x in enumerate(code):
            if x.addr in entered_from_outside:
                before[k] = {}
        work = [k for k, v in enumerate(before) if v is not None]
        while work:
            k = work.pop()
            x = code[k]
            after = transfer(x, before[k])
            succ = []
            ends = x.mnem in ("jmp", "jmpq", "ret", "retq", "ud2", "hlt", "notrack")
            if not ends and k + 1 < len(code):
                succ.append(k + 1)
            if x.target is not None and x.mnem not in CALL and x.target in at:
                succ.append(at[x.target])
            if "*" in x.args and x.mnem in ("jmp", "jmpq", "notrack"):
                succ = list(range(len(code)))  # anywhere: nothing is known there
                after = {}
            for j in succ:
                met = after if before[j] is None else {r: v for r, v in before[j].items() if after.get(r) == v}
                if met != before[j]:
                    before[j] = met
                    work.append(j)
        for k, x in enumerate(code):
            known = before[k] or {}
            for op in x.operands:
                based = BASED.match(op)
                if based and based.group(2) in known and "#" not in x.args:
                    name, offset = known[based.group(2)]
                    offset += int(based.group(1) or "0", 0)
                    if offset >= 0:
                        x.args += f"\t# <{name}+0x{offset:x}>" if offset else f"\t# <{name}>"
                        x.based = True
                    break


def loops(insns):
    """(function's instructions, loop span, index of the pass call) of every timed loop."""
    found = []
    for i, call in enumerate(insns):
        if call.mnem not in CALL or not PASS.search(call.args) or PASS.search(call.func):
            continue
        body = [x for x in insns if x.func == call.func]
        spans = [(x.target, x.addr) for x in body
                 if x.target is not None and x.mnem not in CALL and x.addr > call.addr and x.target <= call.addr]
        if not spans:
            continue
        lo, hi = min(spans, key=lambda s: s[1] - s[0])
        others = [x for x in body if x is not call and x.mnem in CALL and PASS.search(x.args) and lo <= x.addr <= hi]
        if others:
            continue
        found.append((body, lo, hi, call))
    return found


def pass_bodies(insns):
    names = sorted({x.func for x in insns if re.search(r"workloads::pass_subroutine<", x.func)})
    return [[x for x in insns if x.func == name] for name in names]


def in_span(body, lo, hi):
    return [x for x in body if lo <= x.addr <= hi]


DIVIDES = re.compile(r"^(fdiv|fidiv|divs[sd]|vdivs[sd]|idiv|sdiv)")


def check_division(program, insns):
    problems = []
    whole = [b for b in pass_bodies(insns) if any(x.mnem in CALL and "count_subroutine" in x.args for x in b)]
    regions = [(f"the pass subroutine {b[0].func}", b) for b in whole]
    regions += [(f"the loop in {body[0].func}", in_span(body, lo, hi)) for body, lo, hi, _ in loops(insns)
                if not any(x.mnem in CALL and re.search(r"pass_subroutine<", x.args) for x in in_span(body, lo, hi))
                or not whole]
    if not regions:
        problems.append("no loop found")
    for name, code in regions:
        if not any(DIVIDES.match(x.mnem) for x in code):
            problems.append(f"{name} does not divide")
    return problems


def state_field(insn, offset):
    return re.search(r"program_state<[^>]*>" + (r"\+0x%x>" % offset if offset else r">"), insn.args) is not None


def is_cell_store(x):
    ops = x.operands
    if len(ops) < 2 or not x.mnem.startswith("mov") or "(" not in ops[-1]:
        return False
    indexed = re.search(r"\(%r\w+,%r\w+,[48]\)", ops[-1]) is not None
    field = re.search(r"program_state<[^>]*>\+0x([0-9a-f]+)>", x.args)
    return indexed or (field is not None and int(field.group(1), 16) >= 0x10)


def check_counter(program, insns):
    """After the pass call, A is read once; J and A are not read again between
    the cell stores, nor anywhere inside an inner loop of stores."""
    problems = []
    for body, lo, hi, call in loops(insns):
        after = in_span(body, call.addr + 1, hi)
        stores = [x.addr for x in after if is_cell_store(x)]
        inner = [(x.target, x.addr) for x in after
                 if x.target is not None and x.mnem not in CALL and call.addr < x.target <= x.addr]
        for x in after:
            ops = x.operands
            if not (len(ops) >= 2 and (state_field(x, 4) or state_field(x, 8)) and "(" in ops[0]):
                continue
            between = bool(stores) and stores[0] < x.addr < stores[-1]
            looped = any(t <= x.addr <= b for t, b in inner)
            if between or looped:
                problems.append(f"reads J or A back between the cell stores: {x}")
    return problems


def check_x87(program, insns):
    problems = []
    for body, lo, hi, _ in loops(insns):
        for x in in_span(body, lo, hi):
            # 80-bit loads and stores (fldt, fstpt) are constants kept on the
            # stack; K and A are 32-bit integers or singles.
            if re.match(r"^(fild|fistp|fist|flds|fldl|fsts|fstps|fstpl|fstl)", x.mnem) \
               and re.search(r"%r[sb]p\)", x.args) and not x.based:
                problems.append(f"K or A goes through the stack: {x}")
    return problems


def check_status(program, insns):
    """Every status read follows its division in the same straight run of
    code: walking back from the stmxcsr, a division comes before any branch,
    call or other status read."""
    problems = []
    funcs = sorted({x.func for x in insns if x.mnem == "stmxcsr"})
    if not funcs:
        problems.append("no status read found")
    for func in funcs:
        code = [y for y in insns if y.func == func]
        for k, x in enumerate(code):
            if x.mnem != "stmxcsr":
                continue
            found = False
            for y in reversed(code[:k]):
                if DIVIDES.match(y.mnem):
                    found = True
                    break
                if y.mnem.startswith("j") or y.mnem in CALL or y.mnem in ("ret", "stmxcsr"):
                    break
            if not found:
                problems.append(f"{func}: a status read before the division it tests: {x}")
    return problems


def is_look(x):
    return x.mnem in ("movzwl", "cmpw", "testw", "movzwq") and "(" in x.args


def is_store(x):
    ops = x.operands
    stack = lambda op: re.search(r"%r[bs]p\)", op) and not x.based
    return (len(ops) >= 2 and "(" in ops[-1] and not stack(ops[-1])
            and re.match(r"^(mov|fst|fist)", x.mnem) is not None) or \
           (len(ops) == 1 and re.match(r"^(fstp|fistp)", x.mnem) and "(" in ops[0] and not stack(ops[0]))


def follow(code, start):
    """The instructions from index start on, through unconditional jumps inside code."""
    at = {x.addr: k for k, x in enumerate(code)}
    k, seen = start, set()
    while 0 <= k < len(code) and k not in seen:
        seen.add(k)
        x = code[k]
        yield x
        if x.mnem in ("jmp", "jmpq"):
            if x.target not in at:
                return
            k = at[x.target]
        else:
            k += 1


def check_looks(program, insns):
    problems = []
    found = loops(insns)
    if not found:
        return ["no loop found"]
    for body, lo, hi, _ in found:
        code = in_span(body, lo, hi)
        stores = [k for k, x in enumerate(code) if is_store(x)]
        tests = [k for k, x in enumerate(code) if x.mnem.startswith("set")]
        if len(stores) < 5:
            problems.append(f"only {len(stores)} stores in the loop (K, A, J = 1, cell, J + 1)")
        if len(tests) < 2:
            problems.append(f"the loop tests are not taken before their looks ({len(tests)} found)")
        for k in stores:
            for x in list(follow(code, k))[1:]:
                if is_look(x):
                    break
                if is_store(x) and not state_field(code[k], 4):
                    problems.append(f"a store without a look after it: {code[k]}")
                    break
                if is_store(x):
                    # An increment of J has no look of its own; its loop test follows.
                    continue
                if x.mnem.startswith("j") and x.mnem not in ("jmp", "jmpq"):
                    problems.append(f"a store without a look before the next branch: {code[k]}")
                    break
        for k in tests:
            for x in list(follow(code, k))[1:]:
                if is_look(x):
                    break
                if x.mnem.startswith("j") and x.mnem not in ("jmp", "jmpq"):
                    problems.append(f"a loop test branches before its look: {code[k]}")
                    break
    return problems


PASSES = 12_648_103


def executions(program):
    """How often each instruction of the program ran, by its address in the file."""
    import tempfile
    with tempfile.TemporaryDirectory() as folder:
        profile = f"{folder}/callgrind.out"
        with open("/dev/null", "rb") as null_in, open("/dev/null", "wb") as null_out:
            subprocess.run(["valgrind", "--tool=callgrind", "--dump-instr=yes", "--compress-pos=no",
                            "--compress-strings=no", f"--callgrind-out-file={profile}", f"--log-file={folder}/log",
                            program], stdin=null_in, stdout=null_out, check=True, start_new_session=True)
        counts, in_program, after_call = {}, False, False
        with open(profile, encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("ob="):
                    in_program = line.strip().endswith("/" + program.rsplit("/", 1)[-1])
                elif line.startswith("calls="):
                    after_call = True
                elif line.startswith("0x"):
                    if after_call:  # the inclusive cost of a call, not the call's own count
                        after_call = False
                        continue
                    if in_program:
                        fields = line.split()  # address, line number, instructions executed
                        counts[int(fields[0], 16)] = counts.get(int(fields[0], 16), 0) + int(fields[-1])
                elif line.startswith(("cob=", "cfn=", "cfi=", "cfl=")):
                    pass
                else:
                    after_call = False
    return counts


def check_counts(program, insns):
    found = loops(insns)
    if len(found) != 1:
        return [f"{len(found)} loops found, not one"]
    body, lo, hi, call = found[0]
    code = in_span(body, lo, hi)
    counts = executions(program)
    # Callgrind names the instructions by their addresses in the file, as
    # objdump does.
    if counts.get(call.addr) != PASSES:
        return [f"the pass call ran {counts.get(call.addr, 0):,} times, not once a pass ({PASSES:,})"]
    ran = lambda xs: sum(counts.get(x.addr, 0) for x in xs)
    wanted = {
        "stores of J": ([x for x in code if is_store(x) and state_field(x, 4)], 6),
        "stores of K": ([x for x in code if is_store(x) and (state_field(x, 0) or re.match(r"^\(%r\w+\)$", x.operands[-1]))], 1),
        "stores of A": ([x for x in code if is_store(x) and state_field(x, 8)], 1),
        "cell stores": ([x for x in code if is_store(x) and is_cell_store_any(x)], 5),
        "looks at the error word": ([x for x in code if is_look(x)], 15),
    }
    problems = []
    for name, (xs, per_pass) in wanted.items():
        if ran(xs) != per_pass * PASSES:
            problems.append(f"{name}: {ran(xs):,} in all, not {per_pass} a pass ({per_pass * PASSES:,})")
    return problems


def is_cell_store_any(x):
    ops = x.operands
    return re.search(r"\(%r\w+,%r\w+,[48]\)", ops[-1]) is not None or \
        re.search(r"program_state<[^>]*>\+0x(1[0-9a-f]|2[0-9a-f])>", x.args) is not None


CHECKS = {"division": check_division, "counter": check_counter, "x87": check_x87, "status": check_status,
          "looks": check_looks, "counts": check_counts}


SKIPPED = 77  # the test runner's code for a test that could not run here


def main():
    objdump, check, programs = sys.argv[1], sys.argv[2], sys.argv[3:]
    if check == "counts":
        import shutil
        if shutil.which("valgrind") is None:
            print("valgrind is not installed: the counts are not taken")
            return SKIPPED
    status = 0
    for program in programs:
        problems = CHECKS[check](program, disassemble(objdump, program))
        name = program.rsplit("/", 1)[-1]
        for p in problems:
            print(f"{name}: {check}: {p}")
        if problems:
            status = 1
        else:
            print(f"{name}: {check}: holds")
    return status


if __name__ == "__main__":
    sys.exit(main())
