#!/usr/bin/env python3
"""pipeline_check.py {verilog|vhdl} SHIFTDIV

Writes pipelined hardware (--stages N --valid) for a spread of exact
divisions, unsigned and signed, a shift sum and a product, for every N from
0 to one past the number of steps, and simulates each (Icarus Verilog, or
GHDL) with a new x every clock cycle: the outputs N cycles later must be
those of that x, with out_valid set, for every x of 10 bits; and the 32-bit
x / 10 with no stages, 4 and 9 on its extremes and 2,000 pseudo-random x.
The same for designs made with --fpga, long divisions by tables among them,
whose r has only the bits of a remainder; one of them also as --clock makes
it, with the stages its JSON names. Each design is also linted (verilator
--lint-only -Wall, or GHDL with all its warnings). With --reset, out_valid must be 0 from the first reset on,
and a reset must drop the x in flight.

Exits 77 (skipped) when a tool is missing.
"""
import json
import os
import random
import shutil
import sys
import tempfile

from hdl_check import (SKIP, fail, run, shiftdiv, status, truncated,
                       write_design)
from vhdl_check import WARNINGS

BITS = 10
EXACT = [3, 7, 10, 100, 1000]
SIGNED = [7, 10]
# Made for an FPGA: (fabric, architecture, signed, divisor), r as narrow as
# a remainder.
FPGA = [("ice40", "table", False, 3), ("ice40", "auto", False, 10),
        ("xilinx7", "table", False, 100), ("ice40", "table", True, 7),
        ("xilinx7", "auto", True, 10)]
# The first FPGA case is also made by --clock at this frequency (MHz).
CLOCK = 400


def wide_inputs():
    """Both ends, d's multiples and powers of two around their edges, and
    pseudo-random 32-bit x."""
    xs = {0, 1, 9, 10, 11, (1 << 32) - 1, (1 << 32) - 10, (1 << 32) - 6}
    for k in range(1, 32):
        xs.update({(1 << k) - 1, 1 << k, (1 << k) + 1})
    generator = random.Random(10)
    xs.update(generator.randrange(1 << 32) for _ in range(2000))
    return sorted(xs)


def cases(exe):
    """(tag, shiftdiv arguments, entity, signedness of x, the stages to
    try (a number for --stages, or ("clock", MHz) for --clock), expected
    outputs of x, the output ports and their widths, the inputs: None for
    every x of BITS bits)."""
    found = []
    for signed in (False, True):
        for d in SIGNED if signed else EXACT:
            args = ["--exact", "-b", str(BITS)] + (["--signed"] if signed else []) + [str(d)]
            steps = json.loads(shiftdiv(exe, args + ["-f", "json"]) or "{}").get("steps", [])
            want = ((lambda x, d=d: truncated(x, d, BITS)) if signed
                    else (lambda x, d=d: {"q": x // d, "r": x % d}))
            found.append(("%s%d" % ("s" if signed else "u", d), args,
                          "shiftdiv_%s_%d_%d" % ("sdiv" if signed else "div", d, BITS),
                          signed, range(len(steps) + 2), want,
                          [("q", BITS), ("r", BITS)], None))
    for fabric, arch, signed, d in FPGA:
        args = (["--exact", "-b", str(BITS), "--fpga", fabric, "--arch", arch] +
                (["--signed"] if signed else []) + [str(d)])
        steps = json.loads(shiftdiv(exe, args + ["-f", "json"]) or "{}").get("steps", [])
        r_bits = (d - 1).bit_length() + signed

        def want(x, d=d, signed=signed, r_bits=r_bits):
            qr = truncated(x, d, BITS) if signed else {"q": x // d, "r": x % d}
            return {"q": qr["q"], "r": qr["r"] % (1 << r_bits)}
        stage_counts = list(range(len(steps) + 2))
        if (fabric, arch, signed, d) == FPGA[0]:
            stage_counts.append(("clock", CLOCK))
        found.append(("%s_%s_%s%d" % (fabric, arch, "s" if signed else "u", d), args,
                      "shiftdiv_%s_%d_%d" % ("sdiv" if signed else "div", d, BITS),
                      signed, stage_counts, want,
                      [("q", BITS), ("r", r_bits)], None))
    found.append(("table_u10_32",
                  ["--exact", "-b", "32", "--fpga", "xilinx7", "--arch", "table", "10"],
                  "shiftdiv_div_10_32", False, [0, 3, 12],
                  lambda x: {"q": x // 10, "r": x % 10}, [("q", 32), ("r", 4)],
                  wide_inputs()))
    sum_args = ["-n", "4", "-b", str(BITS), "10"]
    shifts = json.loads(shiftdiv(exe, sum_args + ["-f", "json"]) or "{}").get("shifts", [])
    found.append(("sum10", sum_args, "shiftdiv_approx_10_%d" % BITS, False, range(3),
                  lambda x: {"q": sum((x >> s) if s > 0 else -(x >> -s)
                                      for s in shifts) % (1 << BITS)},
                  [("q", BITS)], None))
    found.append(("mul1000", ["-m", "1000", "-b", str(BITS)],
                  "shiftdiv_mul_1000_%d" % BITS, False, range(3),
                  lambda x: {"p": x * 1000}, [("p", BITS + 10)], None))
    # Three statements, each value read twice: a register stage may fall
    # between a value and either of its uses.
    found.append(("mul10965", ["-m", "10965", "-b", str(BITS)],
                  "shiftdiv_mul_10965_%d" % BITS, False, range(5),
                  lambda x: {"p": x * 10965}, [("p", BITS + 14)], None))
    found.append(("u10_32", ["--exact", "-b", "32", "10"], "shiftdiv_div_10_32", False,
                  [0, 4, 9], lambda x: {"q": x // 10, "r": x % 10},
                  [("q", 32), ("r", 32)], wide_inputs()))
    return found


# The opening of every VHDL bench, up to its declarations.
VHDL_BENCH_START = ["library ieee;", "use ieee.std_logic_1164.all;",
                    "use ieee.numeric_std.all;", "use std.textio.all;", "",
                    "entity tb is", "end entity tb;", "", "architecture sim of tb is"]


def verilog_bench(name, stages, outputs, bits, inputs):
    lines = ["module tb;", "    reg clk = 0;", "    reg in_valid;",
             "    reg [%d:0] x;" % (bits - 1), "    wire out_valid;"]
    lines += ["    wire [%d:0] %s;" % (w - 1, p) for p, w in outputs]
    ports = ", ".join(([".clk(clk)"] if stages > 0 else []) + [".in_valid(in_valid)", ".x(x)"] +
                      [".%s(%s)" % (p, p) for p, _ in outputs] +
                      [".out_valid(out_valid)"])
    display = ('$display("%s %%b", %s, out_valid);'
               % (" ".join(["%0d"] * len(outputs)), ", ".join(p for p, _ in outputs)))
    lines += ["    %s u (%s);" % (name, ports), "    integer i;", "    initial begin"]
    if inputs is None:
        lines += ["        for (i = 0; i < %d; i = i + 1) begin" % ((1 << bits) + stages),
                  "            x = i;", "            in_valid = i < %d;" % (1 << bits),
                  "            #1;", "            " + display,
                  "            clk = 1;", "            #1;", "            clk = 0;",
                  "        end"]
    else:
        for i, x in enumerate(inputs + [0] * stages):
            lines.append("        x = %d'd%d; in_valid = %d; #1; %s clk = 1; #1; clk = 0;"
                         % (bits, x, int(i < len(inputs)), display))
    lines += ["    end", "endmodule", ""]
    return "\n".join(lines)


def vhdl_bench(name, stages, outputs, signed, bits, inputs):
    x_type = "signed" if signed else "unsigned"
    count = (1 << bits) if inputs is None else len(inputs)
    lines = VHDL_BENCH_START + [
             "  signal clk, in_valid, out_valid : std_logic := '0';",
             "  signal x : %s(%d downto 0);" % (x_type, bits - 1),
             "  function bits (value : unsigned) return string is",
             "    variable s : string(1 to value'length);",
             "    variable j : integer := 1;",
             "  begin",
             "    for i in value'range loop",
             "      if value(i) = '1' then s(j) := '1'; else s(j) := '0'; end if;",
             "      j := j + 1;",
             "    end loop;",
             "    return s;",
             "  end function bits;"]
    if inputs is not None:
        lines.append("  type inputs_t is array (natural range <>) of unsigned(%d downto 0);"
                     % (bits - 1))
        lines.append("  constant inputs : inputs_t := (%s);"
                     % ", ".join('x"%0*x"' % (bits // 4, x) for x in inputs))
    out_type = x_type if name.startswith("shiftdiv_s") else "unsigned"
    lines += ["  signal %s : %s(%d downto 0);" % (p, out_type, w - 1) for p, w in outputs]
    ports = ", ".join((["clk => clk"] if stages > 0 else []) + ["in_valid => in_valid", "x => x"] +
                      ["%s => %s" % (p, p) for p, _ in outputs] +
                      ["out_valid => out_valid"])
    lines += ["begin", "  u : entity work.%s port map (%s);" % (name, ports),
              "  process", "    variable l : line;", "  begin",
              "    for i in 0 to %d loop" % (count + stages - 1)]
    if inputs is None:
        lines.append("      x <= %s(to_unsigned(i mod %d, %d));" % (x_type, 1 << bits, bits))
    else:
        lines.append("      if i < %d then x <= inputs(i); end if;" % count)
    lines += ["      if i < %d then in_valid <= '1'; else in_valid <= '0'; end if;" % count,
              "      wait for 1 ns;"]
    for p, _ in outputs:
        lines += ["      write(l, bits(unsigned(%s)));" % p,
                  "      write(l, string'(\" \"));"]
    lines += ["      write(l, std_logic'image(out_valid));", "      writeline(output, l);",
              "      clk <= '1';", "      wait for 1 ns;", "      clk <= '0';",
              "    end loop;", "    wait;", "  end process;", "end architecture sim;", ""]
    return "\n".join(lines)


def simulate(language, work, tag, source, bench):
    """The bench's printed rows, or None after a failure."""
    os.makedirs(work, exist_ok=True)
    ext = ".v" if language == "verilog" else ".vhd"
    design, tb = write_design(work, "design", ext, source, bench)
    if language == "verilog":
        lint = run(["verilator", "--lint-only", "-Wall", design])
        if lint.returncode != 0 or lint.stdout.strip() or lint.stderr.strip():
            fail("verilator on %s: %s%s" % (tag, lint.stdout, lint.stderr[:1500]))
        vvp = os.path.join(work, "sim.vvp")
        r = run(["iverilog", "-g2001", "-Wall", "-Wno-timescale", "-o", vvp, design, tb])
        if r.returncode != 0 or r.stdout.strip() or r.stderr.strip():
            fail("iverilog on %s: %s%s" % (tag, r.stdout, r.stderr))
            return None
        r = run(["vvp", "-n", vvp])
    else:
        options = ["--std=93", "--workdir=" + work]
        r = run(["ghdl", "-a"] + options + WARNINGS + [design, tb], cwd=work)
        if r.returncode != 0 or r.stdout.strip() or r.stderr.strip():
            fail("ghdl -a on %s: %s%s" % (tag, r.stdout, r.stderr[:1500]))
            return None
        # The registers hold no value until the first x reaches them, which
        # numeric_std reports while the outputs are not yet valid.
        r = run(["ghdl", "--elab-run"] + options + ["tb", "--ieee-asserts=disable"],
                cwd=work)
    if r.returncode != 0:
        fail("simulation of %s: status %d, %s" % (tag, r.returncode, r.stderr[:1500]))
        return None
    return [row.split() for row in r.stdout.splitlines() if row.strip()]


def check(language, exe, work):
    designs = 0
    for tag, args, name, signed, stage_counts, want, outputs, inputs in cases(exe):
        bits = outputs[0][1] if inputs is not None else BITS
        xs = inputs if inputs is not None else list(range(1 << BITS))
        for count in stage_counts:
            if isinstance(count, tuple):
                # --clock chooses the stages; its JSON says how many.
                timing = ["--clock", str(count[1])]
                stages = json.loads(shiftdiv(exe, args + timing + ["-f", "json"]) or
                                    '{"stages": -1}')["stages"]
                if stages < 1:
                    fail("%s --clock %d: %d stages, expected some" % (tag, count[1], stages))
                    continue
            else:
                stages, timing = count, ["--stages", str(count)]
            source = shiftdiv(exe, args + timing + ["--valid", "-f", language])
            bench = (verilog_bench(name, stages, outputs, bits, inputs)
                     if language == "verilog"
                     else vhdl_bench(name, stages, outputs, signed, bits, inputs))
            label = "%s %s" % (tag, " ".join(timing))
            rows = simulate(language, os.path.join(work, "%s_%s" % (tag, "_".join(timing))),
                            label, source, bench)
            designs += 1
            if rows is None:
                continue
            if len(rows) != len(xs) + stages:
                fail("%s: %d rows" % (label, len(rows)))
                continue
            for i, x in enumerate(xs):
                row = rows[i + stages]
                base = 10 if language == "verilog" else 2
                got = {p: int(v, base) for (p, _), v in zip(outputs, row)}
                valid = row[-1].strip("'")
                expected = want(x)
                if got != expected or valid != "1":
                    fail("%s: x = %d gives %s, valid %s, %d cycles later; "
                         "expected %s" % (label, x, got, valid, stages, expected))
                    break
    return ("%d pipelined %s designs, every x of %d bits or a 32-bit sample, one "
            "per cycle" % (designs, language, BITS))


# (rst, in_valid) at each clock edge of the reset check: reset from the
# unknown power-up state, valid x flowing, a reset while they do.
RESET_EDGES = [(1, 0), (0, 1), (0, 1), (0, 0), (0, 1), (1, 1), (0, 0), (0, 1),
               (0, 0), (0, 0), (0, 0), (0, 0), (0, 0)]


def reset_bench(language, name, stages, signed):
    """A bench that drives RESET_EDGES into a --reset design of 10-bit x and
    prints out_valid after each edge."""
    if language == "verilog":
        lines = ["module tb;", "    reg clk = 0, rst = 0, in_valid = 0;",
                 "    reg [%d:0] x = 0;" % (BITS - 1), "    wire out_valid;",
                 "    wire [%d:0] q, r;" % (BITS - 1),
                 "    %s u (.clk(clk), .rst(rst), .in_valid(in_valid), .x(x), .q(q), "
                 ".r(r), .out_valid(out_valid));" % name, "    initial begin"]
        for rst, valid in RESET_EDGES:
            lines.append("        rst = %d; in_valid = %d; x = x + 1; #1; clk = 1; #1; clk = 0; "
                         "$display(\"%%b\", out_valid);" % (rst, valid))
        lines += ["    end", "endmodule", ""]
        return "\n".join(lines)
    x_type = "signed" if signed else "unsigned"
    lines = VHDL_BENCH_START + [
             "  signal clk, rst, in_valid, out_valid : std_logic := '0';",
             "  signal x, q, r : %s(%d downto 0) := (others => '0');" % (x_type, BITS - 1),
             "begin",
             "  u : entity work.%s port map (clk => clk, rst => rst, in_valid => in_valid, "
             "x => x, q => q, r => r, out_valid => out_valid);" % name,
             "  process", "    variable l : line;", "  begin"]
    for rst, valid in RESET_EDGES:
        lines += ["    rst <= '%d'; in_valid <= '%d'; x <= x + 1;" % (rst, valid),
                  "    wait for 1 ns; clk <= '1'; wait for 1 ns; clk <= '0';",
                  "    write(l, std_logic'image(out_valid)); writeline(output, l);"]
    lines += ["    wait;", "  end process;", "end architecture sim;", ""]
    return "\n".join(lines)


def expected_valid(stages):
    """out_valid after each edge of RESET_EDGES: the valid bits shift one
    stage an edge, and rst clears them all."""
    bits, seen = [None] * stages, []
    for rst, valid in RESET_EDGES:
        bits = [0] * stages if rst else [valid] + bits[:-1]
        seen.append(bits[-1])
    return seen


def check_reset(language, exe, work):
    """--reset: out_valid is 0, never unknown, from the first reset on, and
    a reset drops the x in flight."""
    designs = 0
    for signed, d in ((False, 10), (True, 7)):
        args = ["--exact", "-b", str(BITS)] + (["--signed"] if signed else []) + [str(d)]
        name = "shiftdiv_%s_%d_%d" % ("sdiv" if signed else "div", d, BITS)
        for stages in (1, 3):
            source = shiftdiv(exe, args + ["--stages", str(stages), "--valid", "--reset",
                                           "-f", language])
            label = "%s %d --reset --stages %d" % ("signed" if signed else "unsigned", d, stages)
            rows = simulate(language, os.path.join(work, "reset_%d_%d" % (d, stages)), label,
                            source, reset_bench(language, name, stages, signed))
            designs += 1
            if rows is None:
                continue
            got = [row[-1].strip("'") for row in rows]
            want = [str(v) for v in expected_valid(stages)]
            if got != want:
                fail("%s: out_valid %s after each edge, expected %s" % (label, got, want))
    return designs


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("verilog", "vhdl"):
        print(__doc__)
        return 2
    language, exe = sys.argv[1:]
    tools = ["iverilog", "vvp", "verilator"] if language == "verilog" else ["ghdl"]
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        print("SKIPPED: %s not installed" % ", ".join(missing))
        return SKIP
    with tempfile.TemporaryDirectory() as work:
        done = check(language, exe, work)
        done += "; %d --reset designs" % check_reset(language, exe, work)
    return status(done)


if __name__ == "__main__":
    sys.exit(main())
