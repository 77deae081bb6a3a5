#!/usr/bin/env python3
"""The C, Verilog and VHDL of scaled products, compiled or simulated with
the real tools and compared on every x of 12 bits with the rounding
computed here from exact fractions; the Verilog, plain and pipelined, is
linted by verilator. A tool that is missing is skipped;
with none at all the test says so and exits 77."""
import functools
import shutil
import subprocess
import sys
import tempfile
from fractions import Fraction
from pathlib import Path

SHIFTDIV = sys.argv[1]
BITS = 12
CASES = [  # (-m, --round or None, --frac or None, signed)
    ("29/100", "nearest", None, True),
    ("9/5", "ceil", None, False),
    ("3300/4096", None, None, False),
    ("0.70710678", None, "8", True),
    ("2.54", "zero", None, True),
    ("1/7", "floor", None, True),
]
# Made for a chip: the divisions and halves apart in 32-bit words.
TARGETED = [("29/100", "nearest", None, True), ("7/10", "ceil", None, False),
            ("3300/4096", "zero", None, True)]


def wanted(c, mode, x):
    """The allowed results at x, from the definitions."""
    v = x * c
    down, up = v.numerator // v.denominator, -((-v.numerator) // v.denominator)
    if mode == "floor":
        return {down}
    if mode == "ceil":
        return {up}
    if mode == "zero":
        return {down if x >= 0 else up}
    if mode == "nearest":
        m = abs(v) + Fraction(1, 2)
        m = m.numerator // m.denominator
        return {m if x >= 0 else -m}
    return {down, up}


def constant(text, frac):
    c = Fraction(text) if "/" not in text else Fraction(*map(int, text.split("/")))
    return c * 2 ** int(frac or 0)


@functools.lru_cache(maxsize=None)
def run_once(args):
    return subprocess.run([SHIFTDIV, *args], check=True, capture_output=True,
                          text=True).stdout


def run(args):
    """shiftdiv's output for args: the simulation and the lint read the
    same Verilog, which is made once."""
    return run_once(tuple(args))


def xs(signed):
    return range(-(1 << (BITS - 1)), 1 << (BITS - 1)) if signed else range(1 << BITS)


def args_of(case, fmt):
    text, mode, frac, signed = case
    a = ["-m", text, "-b", str(BITS), "-f", fmt]
    if mode:
        a += ["--round", mode]
    if frac:
        a += ["--frac", frac]
    if signed:
        a.append("-s")
    return a


def mode_of(case):
    text, mode, _, _ = case
    return mode or ("faithful" if "." in text else "floor")


def check(case, outputs):
    c = constant(case[0], case[2])
    for x, y in zip(xs(case[3]), outputs):
        if y not in wanted(c, mode_of(case), x):
            return f"{case}: x = {x} gives {y}"
    return None


def check_c(work):
    if not shutil.which("gcc"):
        return "gcc is absent"
    for i, (case, extra) in enumerate([(c, []) for c in CASES] +
                                      [(c, ["--target", "avr"]) for c in TARGETED]):
        code = run(args_of(case, "c") + extra)
        name = code.split("static inline ")[1].split("(")[0].split()[-1]
        t = "int" if case[3] else "uint"
        src = work / f"c{i}.c"
        src.write_text(code + f"""
#include <stdio.h>
int main(void) {{
    long x;
    for (x = {xs(case[3]).start}; x < {xs(case[3]).stop}; ++x)
        printf("%lld\\n", (long long){name}(({t}16_t)x));
    return 0;
}}
""")
        exe = work / f"c{i}"
        subprocess.run(["gcc", "-std=c99", "-Wall", "-Wextra", "-Wconversion",
                        "-Wsign-conversion", "-pedantic", "-Werror", "-O1",
                        "-o", str(exe), str(src)], check=True)
        out = subprocess.run([str(exe)], check=True, capture_output=True,
                             text=True).stdout.split()
        fault = check(case, map(int, out))
        if fault:
            sys.exit("C: " + fault)
    return None


def check_verilog(work):
    if not shutil.which("iverilog"):
        return "iverilog is absent"
    for i, case in enumerate(CASES):
        code = run(args_of(case, "verilog"))
        name = code.split("module ")[1].split()[0]
        width = int(code.split("output wire")[1].split("[")[1].split(":")[0]) + 1
        signed = case[3]
        kind = "signed " if signed else ""
        start, stop = xs(signed).start, xs(signed).stop
        (work / f"v{i}.v").write_text(code + f"""
module bench;
    reg {kind}[{BITS - 1}:0] x;
    wire {kind}[{width - 1}:0] y;
    integer k;
    {name} dut(.x(x), .y(y));
    initial begin
        for (k = {start}; k < {stop}; k = k + 1) begin
            x = k; #1; $display("%0d", y);
        end
    end
endmodule
""")
        subprocess.run(["iverilog", "-g2001", "-s", "bench", "-o",
                        str(work / f"v{i}"), str(work / f"v{i}.v")], check=True)
        out = subprocess.run(["vvp", "-n", str(work / f"v{i}")], check=True,
                             capture_output=True, text=True).stdout.split()
        fault = check(case, map(int, out))
        if fault:
            sys.exit("Verilog: " + fault)
    return None


def check_lint(work):
    if not shutil.which("verilator"):
        return "verilator is absent"
    for i, case in enumerate(CASES):
        for extra in ([], ["--stages", "2", "--valid"]):
            code = run(args_of(case, "verilog") + extra)
            name = code.split("module ")[1].split()[0]
            path = work / f"l{i}.v"
            path.write_text(code)
            r = subprocess.run(["verilator", "--lint-only", "-Wall",
                                "--top-module", name, str(path)],
                               capture_output=True, text=True)
            if r.returncode != 0:
                sys.exit(f"verilator on {case} {extra}:\n{r.stderr}")
    return None


def check_vhdl(work):
    if not shutil.which("ghdl"):
        return "ghdl is absent"
    for i, case in enumerate(CASES):
        code = run(args_of(case, "vhdl"))
        name = code.split("entity ")[1].split()[0]
        width = int(code.split("y : out ")[1].split("(")[1].split()[0]) + 1
        kind = "signed" if case[3] else "unsigned"
        conv = "to_signed" if case[3] else "to_unsigned"
        start, stop = xs(case[3]).start, xs(case[3]).stop
        (work / f"e{i}.vhd").write_text(code + f"""
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;
use std.textio.all;
entity bench is end entity;
architecture sim of bench is
  signal x : {kind}({BITS - 1} downto 0);
  signal y : {kind}({width - 1} downto 0);
begin
  dut : entity work.{name} port map (x => x, y => y);
  process
    variable l : line;
  begin
    for k in {start} to {stop - 1} loop
      x <= {conv}(k, {BITS}); wait for 1 ns;
      write(l, integer'image(to_integer(y))); writeline(output, l);
    end loop;
    wait;
  end process;
end architecture;
""")
        subprocess.run(["ghdl", "-a", "--std=93c", f"--workdir={work}",
                        str(work / f"e{i}.vhd")], check=True, cwd=work)
        out = subprocess.run(["ghdl", "-r", "--std=93c", f"--workdir={work}",
                              "bench"], check=True, capture_output=True,
                             text=True, cwd=work).stdout.split()
        fault = check(case, map(int, out))
        if fault:
            sys.exit("VHDL: " + fault)
        for f in work.glob("*.cf"):
            f.unlink()
    return None


def main():
    skipped = []
    with tempfile.TemporaryDirectory() as tmp:
        for checker in (check_c, check_verilog, check_lint, check_vhdl):
            reason = checker(Path(tmp))
            if reason:
                skipped.append(reason)
    for reason in skipped:
        print(f"{reason}: skipped")
    if len(skipped) == 4:
        sys.exit(77)


main()
