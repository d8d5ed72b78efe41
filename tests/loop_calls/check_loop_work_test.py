#!/usr/bin/env python3
"""The reading of object code in scripts/check_loop_work.py, on disassemblies
written out here: the program-wide state reached %rip-relative or through a
register holding its address, and loops that do or do not keep their work."""
import importlib.util
import pathlib
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_loop_work.py"
spec = importlib.util.spec_from_file_location("check_loop_work", SCRIPT)
work = importlib.util.module_from_spec(spec)
spec.loader.exec_module(work)

STATE = "workloads::program_state<workloads::rows::loop_console_plain>"
PASS = "void workloads::pass_subroutine<workloads::rows::loop_console_plain>()"


def dump(*lines):
    """A function run() of the given instruction lines ("addr: text")."""
    out = ["0000000000001000 <run()>:"]
    for line in lines:
        addr, text = line.split(": ", 1)
        mnem, _, args = text.partition(" ")
        out.append(f"    {addr}:\t{mnem:<6} {args.strip()}".rstrip())
    return "\n".join(out) + "\n"


def state_load(reg="%rbx"):
    return f"1001: lea 0x2000(%rip),{reg}        # 3040 <{STATE}>"


def loop(between=(), reg="%rbx", before=()):
    """A loop storing K and three cells through reg around the pass call; the
    lines of between come after the second cell store."""
    return dump("1000: push %rbx", state_load(reg), *before,
                f"1008: mov ({reg}),%eax", "100a: add $0x5,%eax", f"100d: mov %eax,({reg})",
                f"100f: call 2000 <{PASS}>",
                f"1014: movl $0x1,0x10({reg})", f"101b: movl $0x2,0x14({reg})", *between,
                f"1022: movl $0x3,0x18({reg})", f"1029: cmpl $0x55d4a7f,({reg})",
                "102f: jle 1008 <run()+0x8>", "1031: pop %rbx", "1032: ret")


def at(insns, addr):
    return next(x for x in insns if x.addr == addr)


class BaseRegisterTest(unittest.TestCase):
    """Which references through a register are named as the state."""

    def test_names_the_state_only_where_every_path_loaded_it(self):
        # name | disassembly | address of the reference | the state's offset named there, or None
        cases = [
            ("after the load", loop(), 0x101b, 0x14),
            ("across a call, in a register the callee keeps", loop(), 0x1022, 0x18),
            ("after a single-precision store through another register",
             loop(between=["101f: movss %xmm0,(%rsp)"]), 0x1022, 0x18),
            ("after a sign extension into another register",
             loop(between=["101f: movswq %ax,%rax"]), 0x1022, 0x18),
            ("through a copy of the register",
             dump("1000: push %rbx", state_load(), "1008: mov %rbx,%rax", "100b: movl $0x1,0x4(%rax)",
                  "1012: ret"), 0x100b, 0x4),
            ("through a register offset from the state",
             dump("1000: push %rbx", state_load(), "1008: lea 0x10(%rbx),%rax", "100c: movl $0x1,0x4(%rax)",
                  "1013: ret"), 0x100c, 0x14),
            ("the register overwritten inside the loop", loop(between=["101f: mov %r12,%rbx"]), 0x1022, None),
            ("a part of the register overwritten", loop(between=["101f: xor %ebx,%ebx"]), 0x1022, None),
            ("in a register a callee may change", loop(reg="%rcx"), 0x1014, None),
            ("the register popped", loop(between=["101f: pop %rbx"]), 0x1022, None),
            ("a path that does not load it",
             dump("1000: test %edi,%edi", "1002: je 1010 <run()+0x10>", state_load().replace("1001", "1004"),
                  "1010: movl $0x1,0x4(%rbx)", "1017: ret"), 0x1010, None),
            ("after an indirect jump",
             dump("1000: push %rbx", state_load(), "1008: jmp *%rax", "100a: movl $0x1,0x4(%rbx)",
                  "1011: ret"), 0x100a, None),
            ("a stack reference", loop(between=["101f: mov %eax,0x4(%rsp)"]), 0x101f, None),
        ]
        for name, text, addr, offset in cases:
            with self.subTest(name):
                x = at(work.parse(text), addr)
                if offset is None:
                    self.assertNotIn(STATE, x.args)
                    self.assertFalse(x.based)
                else:
                    self.assertTrue(work.state_field(x, offset), str(x))

    def test_a_jump_from_another_function_brings_nothing_known(self):
        text = loop() + "0000000000001100 <run() [clone .cold]>:\n    1100:\tjmp    1014 <run()+0x14>\n"
        self.assertFalse(work.state_field(at(work.parse(text), 0x1014), 0x10))


class CounterTest(unittest.TestCase):
    """The counter check on loops that read J back, in either form."""

    def test_finds_a_read_of_j_between_the_cell_stores(self):
        rip_read = f"101f: mov 0x2000(%rip),%edx        # 3044 <{STATE}+0x4>"
        # name | lines after the second cell store | problems found
        cases = [
            ("no read", [], 0),
            ("J read through the register", ["101f: mov 0x4(%rbx),%edx"], 1),
            ("A read through the register", ["101f: mov 0x8(%rbx),%edx"], 1),
            ("J read %rip-relative", [rip_read], 1),
            ("a read of K", ["101f: mov (%rbx),%edx"], 0),
            ("a store of J", ["101f: mov %edx,0x4(%rbx)"], 0),
        ]
        for name, between, problems in cases:
            with self.subTest(name):
                found = work.check_counter("program", work.parse(loop(between=between)))
                self.assertEqual(len(found), problems, found)


class StoresTest(unittest.TestCase):
    """The stores that the looks and counts checks see, in either form."""

    def test_sees_the_stores_of_the_state(self):
        insns = work.parse(loop(between=["101f: fstps 0x8(%rbx)", "1020: mov %eax,0x4(%rsp)"]))
        # address | a store | of which field (offset), or None
        cases = [(0x100d, True, 0), (0x1014, True, 0x10), (0x101f, True, 0x8), (0x1020, False, None),
                 (0x1008, False, 0)]
        for addr, store, offset in cases:
            with self.subTest(hex(addr)):
                x = at(insns, addr)
                self.assertEqual(bool(work.is_store(x)), store, str(x))
                if offset is not None:
                    self.assertTrue(work.state_field(x, offset), str(x))


if __name__ == "__main__":
    unittest.main()
