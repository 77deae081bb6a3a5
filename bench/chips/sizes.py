"""Code bytes of the measured functions and the multiply scan of shiftdiv's.

A function's bytes are its own (nm --print-size on funcs.o, built with
-ffunction-sections so that each function's relocations are its own) plus
the whole .text of every libgcc archive member it reaches, directly or
through other members (size on libgcc.a): for the compiler's x / d that is
the division routine, e.g. _udivmodhi4.o, counted for the quotient and again
for the remainder when they share it.
"""
import re
import subprocess


def tool_output(cmd):
    return subprocess.run(cmd, capture_output=True, text=True, check=True).stdout


class Libgcc:
    """Which member of libgcc.a defines each symbol, which symbols each
    member's code refers to, and each member's code bytes. Only .text
    sections count: the unwinding tables of a C routine (.ARM.exidx) pull the
    unwinder into an ARM image, but it is not division code."""

    def __init__(self, chip, path):
        self.defined, self.needs, self.text = {}, {}, {}
        member = None
        for line in tool_output([chip.tool("nm"), "--defined-only", path]).splitlines():
            f = line.split()
            if line.endswith(".o:"):
                member = line[:-1]
            elif member and len(f) == 3 and f[1] in "TW":
                self.defined.setdefault(f[2], member)
        for member, sections in per_member(tool_output([chip.tool("objdump"), "-r", path])):
            self.needs[member] = set().union(*sections.values()) if sections else set()
        for member, text in per_member_sizes(tool_output([chip.tool("size"), "-A", path])):
            self.text[member] = text

    def reached(self, symbols):
        """The members that symbols pull in, and the symbols they define that
        were asked for on the way."""
        members, called, todo = set(), set(), list(symbols)
        while todo:
            s = todo.pop()
            m = self.defined.get(s)
            if m is None:
                continue
            called.add(s)
            if m not in members:
                members.add(m)
                todo.extend(self.needs.get(m, ()))
        return members, called


def own_sizes(chip, obj):
    sizes = {}
    for line in tool_output([chip.tool("nm"), "--print-size", obj]).splitlines():
        f = line.split()
        if len(f) == 4:
            sizes[f[3]] = int(f[1], 16)
    return sizes


def relocations(text):
    """{text section: referenced symbols} from one object's objdump -r."""
    refs, section = {}, None
    for line in text.splitlines():
        m = re.match(r"RELOCATION RECORDS FOR \[(.*)\]:", line)
        if m:
            name = m.group(1)
            section = refs.setdefault(name, set()) if name.startswith(".text") else None
            continue
        f = line.split()
        if section is not None and len(f) == 3 and re.match(r"[0-9a-f]+$", f[0]):
            section.add(re.split(r"[+-]0x", f[2])[0])
    return refs


def per_member(text):
    """(member, its relocations) for each member of an archive's objdump -r."""
    chunks = re.split(r"^(\S+\.o):\s+file format.*$", text, flags=re.M)
    for i in range(1, len(chunks) - 1, 2):
        yield chunks[i], relocations(chunks[i + 1])


def per_member_sizes(text):
    """(member, bytes of its .text sections) from an archive's size -A."""
    member, total = None, 0
    for line in text.splitlines():
        m = re.match(r"(\S+\.o)\s+\(ex ", line)
        if m:
            member, total = m.group(1), 0
        elif line.startswith("Total") and member:
            yield member, total
            member = None
        elif member and line.startswith(".text"):
            total += int(line.split()[1])


def references(chip, obj):
    """Symbols each function's section (-ffunction-sections) refers to."""
    refs = relocations(tool_output([chip.tool("objdump"), "-r", obj]))
    return {s[len(".text."):]: v for s, v in refs.items() if s.startswith(".text.")}


def multiplies(chip, obj):
    """The mnemonics with 'mul' in them, for each function of obj."""
    found, name = {}, None
    for line in tool_output([chip.tool("objdump"), "-d", obj]).splitlines():
        m = re.match(r"[0-9a-f]+ <(\w+)>:", line)
        if m:
            name = m.group(1)
            found.setdefault(name, [])
            continue
        f = line.split("\t")
        if name and len(f) >= 3 and "mul" in f[2].split(" ")[0]:
            found[name].append(f[2].split(" ")[0])
    return found


def measure(chip, libgcc, obj):
    """{function: (bytes, libgcc symbols reached, multiply findings)}. The
    findings are the function's own instructions with 'mul' in their
    mnemonic (AVR mul, Thumb muls, RISC-V mul...) and the libgcc routines it
    reaches with 'mul' in their name (__mulsi3, __umulhisi3, __aeabi_lmul)."""
    own, refs, muls = own_sizes(chip, obj), references(chip, obj), multiplies(chip, obj)
    out = {}
    for name in ("sd_div", "sd_mod", "cc_div", "cc_mod"):
        members, called = libgcc.reached(refs.get(name, ()))
        size = own.get(name, 0) + sum(libgcc.text.get(m, 0) for m in members)
        flags = sorted(set(muls.get(name, [])))
        flags += sorted(s for s in called if "mul" in s)
        out[name] = (size, sorted(called), flags)
    return out
