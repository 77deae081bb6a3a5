#!/usr/bin/env python3
"""vhdl_check.py {sim|lint} SHIFTDIV

sim: writes VHDL with the built shiftdiv, drives every input of every
entity in a GHDL testbench (VHDL-93) and checks each output against
arithmetic done here: a shift sum must equal S(x) from the JSON shifts of the
same run, an exact divider C's x / d and x % d (floor and mod for unsigned
x), a multiplier x * C.

lint: analyses VHDL written for a spread of divisors, constants and widths
with ghdl -a --std=93 and the warnings this GHDL names for such code (it
has no -Wall) turned on, and fails on any message.

Exits 77 (skipped) when ghdl is missing.
"""
import json
import os
import re
import shutil
import sys
import tempfile

from hdl_check import (CONSTANTS, LARGE, SKIP, SPREAD, fail, run, shiftdiv,
                       shiftdiv_many, status, truncated, write_design)

ENTITY = re.compile(r"^entity (\w+) is\n  port \((.*?)\);\nend entity", re.M | re.S)
# GHDL 2.0 takes no -Wall; these are the warnings it names that code of
# entities, architectures and processes can meet, all of them on.
WARNINGS = ["-W" + w for w in (
    "unused", "parenthesis", "others", "pure", "useless", "hide", "reserved",
    "nested-comment", "port", "body", "shared", "binding", "library",
    "static")]
PORT = re.compile(r"(\w+) : (in|out) +(unsigned|signed)\((\d+) downto 0\)")


def entities_of(text):
    """Each entity's name and its ports as (direction, type, width, name)."""
    return {m.group(1): [(d, t, int(msb) + 1, n)
                         for n, d, t, msb in PORT.findall(m.group(2))]
            for m in ENTITY.finditer(text)}


def ghdl(work, *args):
    """ghdl in its own library folder under work, so that sets which define
    the same entity do not meet."""
    os.makedirs(work, exist_ok=True)
    return run(["ghdl", args[0], "--std=93", "--workdir=" + work] + list(args[1:]),
               cwd=work)


def simulate(work, tag, source, entities, in_bits):
    """Every x below 2^in_bits (as a pattern) through every entity; returns,
    per entity, a list over x of a dict from output name to its pattern."""
    tops = list(entities.items())
    x_type = tops[0][1][0][1]
    lines = ["library ieee;", "use ieee.std_logic_1164.all;",
             "use ieee.numeric_std.all;", "use std.textio.all;", "",
             "entity tb_%s is" % tag, "end entity tb_%s;" % tag, "",
             "architecture sim of tb_%s is" % tag,
             "  signal x : %s(%d downto 0);" % (x_type, in_bits - 1),
             "  function bits (u : unsigned) return string is",
             "    variable s : string(1 to u'length);",
             "    variable j : integer := 1;",
             "  begin",
             "    for i in u'range loop",
             "      if u(i) = '1' then s(j) := '1'; else s(j) := '0'; end if;",
             "      j := j + 1;",
             "    end loop;",
             "    return s;",
             "  end function bits;"]
    outputs = []
    for i, (name, ports) in enumerate(tops):
        for direction, kind, width, port in ports:
            if direction == "out":
                lines.append("  signal o%d_%s : %s(%d downto 0);" % (i, port, kind, width - 1))
                outputs.append("o%d_%s" % (i, port))
    lines.append("begin")
    for i, (name, ports) in enumerate(tops):
        conns = ["x => x"] + ["%s => o%d_%s" % (p, i, p)
                              for d, _, _, p in ports if d == "out"]
        lines.append("  u%d : entity work.%s port map (%s);" % (i, name, ", ".join(conns)))
    convert = "%s(to_unsigned(i, %d))" % (x_type, in_bits) if x_type == "signed" \
        else "to_unsigned(i, %d)" % in_bits
    lines += ["  process", "    variable l : line;", "  begin",
              "    for i in 0 to %d loop" % ((1 << in_bits) - 1),
              "      x <= %s;" % convert, "      wait for 1 ns;"]
    for o in outputs:
        lines.append("      write(l, bits(unsigned(%s)));" % o)
        lines.append("      write(l, string'(\" \"));")
    lines += ["      writeline(output, l);", "    end loop;", "    wait;",
              "  end process;", "end architecture sim;", ""]
    gen, tb = write_design(work, tag, ".vhd", source, "\n".join(lines))
    library = os.path.join(work, tag)
    r = ghdl(library, "-a", *WARNINGS, gen, tb)
    if r.returncode != 0 or r.stdout.strip() or r.stderr.strip():
        fail("ghdl -a on %s: %s%s" % (tag, r.stdout, r.stderr[:2000]))
        return None
    # Before the first input is applied numeric_std meets undriven values at
    # time 0 and says so; that says nothing about the design.
    r = ghdl(library, "--elab-run", "tb_" + tag, "--ieee-asserts=disable-at-0")
    rows = r.stdout.split("\n")[:1 << in_bits]
    if r.returncode != 0 or len(rows) != 1 << in_bits:
        fail("ghdl run on %s: status %d, %d lines, %s" % (tag, r.returncode,
                                                           len(rows), r.stderr[:2000]))
        return None
    results = {name: [] for name, _ in tops}
    for row in rows:
        values = iter(int(v, 2) for v in row.split())
        for name, ports in tops:
            results[name].append({p: next(values) for d, _, _, p in ports if d == "out"})
    return results


def check(tag, entities, results, name, ports, expected):
    """The entity exists with the given ports, and at every simulated x its
    outputs are expected(x), a dict from output name to pattern."""
    if name not in entities or results is None:
        fail("%s: no entity %s" % (tag, name))
        return
    if entities[name] != ports:
        fail("%s: %s has ports %s, expected %s" % (tag, name, entities[name], ports))
    for x, out in enumerate(results[name]):
        want = expected(x)
        if {p: out.get(p) for p in want} != want:
            fail("%s: %s(%d) gives %s, not %s" % (tag, name, x, out, want))
            return


def sim(exe, work):
    bits = 12
    count = 0
    for option in (["-n", "4"], ["-n", "8"]):
        args = option + ["-b", str(bits)] + [str(d) for d in SPREAD]
        tag = "approx" + option[1]
        source = shiftdiv(exe, ["-f", "vhdl"] + args)
        entities = entities_of(source)
        results = simulate(work, tag, source, entities, bits)
        for fig in (json.loads(line) for line in
                    shiftdiv(exe, ["-f", "json"] + args).splitlines()):
            shifts = fig["shifts"]
            check(tag, entities, results,
                  "shiftdiv_approx_%d_%d" % (fig["divisor"], bits),
                  [("in", "unsigned", bits, "x"), ("out", "unsigned", bits, "q")],
                  lambda x, s=shifts: {"q": sum((x >> t) if t > 0 else -(x >> -t)
                                                for t in s) % (1 << bits)})
            count += 1
    for signed in (False, True):
        tag = "signed" if signed else "exact"
        kind = "signed" if signed else "unsigned"
        source = shiftdiv(exe, ["--exact", "-f", "vhdl", "-b", str(bits)]
                          + (["--signed"] if signed else [])
                          + [str(d) for d in SPREAD + LARGE])
        entities = entities_of(source)
        results = simulate(work, tag, source, entities, bits)
        for d in SPREAD + LARGE:
            want = ((lambda x, d=d: truncated(x, d, bits)) if signed
                    else (lambda x, d=d: {"q": x // d, "r": x % d}))
            check(tag, entities, results,
                  "shiftdiv_%s_%d_%d" % ("sdiv" if signed else "div", d, bits),
                  [("in", kind, bits, "x"), ("out", kind, bits, "q"),
                   ("out", kind, bits, "r")], want)
            count += 1
    args = sum((["--multiply", str(c)] for c in CONSTANTS), [])
    source = shiftdiv(exe, args + ["-f", "vhdl", "-b", str(bits)])
    entities = entities_of(source)
    results = simulate(work, "multiply", source, entities, bits)
    for c in CONSTANTS:
        check("multiply", entities, results, "shiftdiv_mul_%d_%d" % (c, bits),
              [("in", "unsigned", bits, "x"),
               ("out", "unsigned", (((1 << bits) - 1) * c).bit_length(), "p")],
              lambda x, c=c: {"p": x * c})
        count += 1
    return "%d entities simulated on all 2^%d inputs" % (count, bits)


def lint(exe, work):
    runs = []
    for bits in (1, 8, 12, 16, 32, 64):
        divisors = [str(d) for d in SPREAD + LARGE]
        if bits <= 32:
            runs.append(["-n", "8", "-b", str(bits)] + [str(d) for d in SPREAD])
            runs.append(sum((["--multiply", str(c)] for c in CONSTANTS), [])
                        + ["-b", str(bits)])
        runs.append(["--exact", "-b", str(bits)] + divisors)
        runs.append(["--exact", "--signed", "-b", str(bits)] + divisors)
    count = 0
    sources = shiftdiv_many(exe, [["-f", "vhdl"] + args for args in runs])
    for i, (args, source) in enumerate(zip(runs, sources)):
        path = os.path.join(work, "lint%d.vhd" % i)
        with open(path, "w") as f:
            f.write(source)
        count += len(entities_of(source))
        r = ghdl(os.path.join(work, "lint%d" % i), "-a", *WARNINGS, path)
        if r.returncode != 0 or r.stdout.strip() or r.stderr.strip():
            fail("ghdl -a (shiftdiv -f vhdl %s):\n%s%s"
                 % (" ".join(args), r.stdout, r.stderr[:2000]))
    return "%d entities analysed" % count


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("sim", "lint"):
        print(__doc__)
        return 2
    mode, exe = sys.argv[1:]
    if shutil.which("ghdl") is None:
        print("SKIPPED: ghdl not installed")
        return SKIP
    with tempfile.TemporaryDirectory() as work:
        done = sim(exe, work) if mode == "sim" else lint(exe, work)
    return status(done)


if __name__ == "__main__":
    sys.exit(main())
