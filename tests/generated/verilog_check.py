#!/usr/bin/env python3
"""verilog_check.py {sim|lint} {approx|exact} SHIFTDIV

sim: writes Verilog with the built shiftdiv, drives every input of every
module in an Icarus Verilog testbench and checks each output against
arithmetic done here: a shift sum must equal S(x) from the JSON shifts of the
same run, and q - floor(x / d) must span exactly the printed quotient_error,
with each extreme first reached at the printed x; an exact divider must give
x // d and x % d, a multiplier x * C.

lint: runs verilator --lint-only -Wall on every module written for a spread
of divisors, constants and widths, one module at a time as the top.

Exits 77 (skipped) when a tool is missing.
"""
import concurrent.futures
import json
import os
import re
import shutil
import sys
import tempfile

from hdl_check import (CONSTANTS, LARGE, SKIP, SPREAD, SPREAD_32, fail,
                       run, shiftdiv, shiftdiv_many, status, truncated,
                       write_design)

COMMENT = re.compile(r"q minus floor\(x / (\d+)\) runs from ([+-]?\d+) "
                     r"\(at x = (\d+)\) to ([+-]?\d+) \(at x = (\d+)\)")
MODULE = re.compile(r"^module (\w+) \($", re.M)
PORT = re.compile(r"^\s*(input|output)\s+wire\s+(?:signed\s+)?\[(\d+):0\]\s+(\w+)",
                  re.M)


def modules_of(text):
    """Each module's name and its ports as (direction, width, name)."""
    found = {}
    for m in MODULE.finditer(text):
        end = text.index("endmodule", m.end())
        found[m.group(1)] = [(d, int(msb) + 1, n)
                             for d, msb, n in PORT.findall(text[m.end():end])]
    return found


def simulate(work, tag, source, modules, in_bits):
    """Every x below 2^in_bits through every module; returns, per module,
    a list over x of a dict from output name to value."""
    tops = list(modules.items())
    lines = ["module tb;", "    reg [%d:0] x;" % (in_bits - 1)]
    display = []
    for i, (name, ports) in enumerate(tops):
        conns = [".x(x)"]
        for direction, width, port in ports:
            if direction == "output":
                lines.append("    wire [%d:0] o%d_%s;" % (width - 1, i, port))
                conns.append(".%s(o%d_%s)" % (port, i, port))
                display.append("o%d_%s" % (i, port))
        lines.append("    %s u%d (%s);" % (name, i, ", ".join(conns)))
    lines += ["    integer i;", "    initial begin",
              "        for (i = 0; i < %d; i = i + 1) begin" % (1 << in_bits),
              "            x = i;", "            #1;",
              '            $display("%s", %s);' % (" ".join(["%0d"] * len(display)),
                                                   ", ".join(display)),
              "        end", "    end", "endmodule", ""]
    gen, tb = write_design(work, tag, ".v", source, "\n".join(lines))
    vvp = os.path.join(work, tag + ".vvp")
    # Neither the modules nor the bench use delays other than the bench's
    # #1 steps, so a time unit would say nothing.
    r = run(["iverilog", "-g2001", "-Wall", "-Wno-timescale", "-o", vvp, gen, tb])
    if r.returncode != 0 or r.stdout.strip() or r.stderr.strip():
        fail("iverilog on %s: %s%s" % (tag, r.stdout, r.stderr))
        return None
    r = run(["vvp", "-n", vvp])
    rows = r.stdout.split("\n")[:1 << in_bits]
    if r.returncode != 0 or len(rows) != 1 << in_bits:
        fail("vvp on %s: status %d, %d lines, %s" % (tag, r.returncode, len(rows),
                                                      r.stderr))
        return None
    results = {name: [] for name, _ in tops}
    for row in rows:
        values = iter(int(v) for v in row.split())
        for name, ports in tops:
            results[name].append({port: next(values)
                                  for direction, _, port in ports
                                  if direction == "output"})
    return results


def check_ports(tag, name, ports, expected):
    if ports != expected:
        fail("%s: %s has ports %s, expected %s" % (tag, name, ports, expected))


def check_outputs(tag, name, modules, results, ports, expected):
    """The module exists with the given ports, and at every simulated x its
    outputs are expected(x), a dict from output name to value."""
    if name not in modules:
        fail("%s: no module %s" % (tag, name))
        return
    check_ports(tag, name, modules[name], ports)
    for x, out in enumerate(results[name]):
        want = expected(x)
        got = {port: out.get(port) for port in want}
        if got != want:
            fail("%s: %s(%d) gives %s, not %s" % (tag, name, x, got, want))
            return


def sim_approx(exe, work):
    bits = 12
    for option in (["-n", "2"], ["-n", "4"], ["-n", "8"], ["-p", "0.0001"]):
        args = option + ["-b", str(bits)] + [str(d) for d in SPREAD]
        tag = "approx" + "".join(option).replace(".", "_")
        source = shiftdiv(exe, ["-f", "verilog"] + args)
        figures = [json.loads(line) for line in
                   shiftdiv(exe, ["-f", "json"] + args).splitlines()]
        modules = modules_of(source)
        comments = {int(m.group(1)): m.groups()[1:]
                    for m in COMMENT.finditer(source)}
        if len(modules) != len(SPREAD) or len(figures) != len(SPREAD):
            fail("%s: %d modules and %d JSON lines for %d divisors"
                 % (tag, len(modules), len(figures), len(SPREAD)))
            continue
        results = simulate(work, tag, source, modules, bits)
        if results is None:
            continue
        for fig in figures:
            d = fig["divisor"]
            name = "shiftdiv_approx_%d_%d" % (d, bits)
            if name not in modules:
                fail("%s: no module %s" % (tag, name))
                continue
            check_ports(tag, name, modules[name],
                        [("input", bits, "x"), ("output", bits, "q")])
            shifts = fig["shifts"]
            q_err = fig["quotient_error"]
            low = high = None
            for x, out in enumerate(results[name]):
                s = sum((x >> s) if s > 0 else -(x >> -s) for s in shifts)
                if out["q"] != s:
                    fail("%s: %s(%d) = %d, S(x) = %d" % (tag, name, x, out["q"], s))
                    break
                e = out["q"] - x // d
                if low is None or e < low[0]:
                    low = (e, x)
                if high is None or e > high[0]:
                    high = (e, x)
            printed = ((q_err["min"], q_err["min_at"]), (q_err["max"], q_err["max_at"]))
            if (low, high) != printed:
                fail("%s: %s spans %s..%s over every x, printed %s..%s"
                     % (tag, name, low, high, printed[0], printed[1]))
            told = comments.get(d)
            said = (low[0], low[1], high[0], high[1])
            if told is None or tuple(int(v) for v in told) != said:
                fail("%s: %s's comment says %s, simulation %s" % (tag, name, told, said))
    return "approx at %d bits, %d divisors, 4 term settings" % (bits, len(SPREAD))


def sim_exact(exe, work):
    bits = 12
    divisors = SPREAD + LARGE
    for signed in (False, True):
        tag = "signed" if signed else "exact"
        source = shiftdiv(exe, ["--exact", "-f", "verilog", "-b", str(bits)]
                          + (["--signed"] if signed else [])
                          + [str(d) for d in divisors])
        modules = modules_of(source)
        results = simulate(work, tag, source, modules, bits)
        if results is None:
            continue
        for d in divisors:
            name = "shiftdiv_%s_%d_%d" % ("sdiv" if signed else "div", d, bits)
            want = ((lambda x, d=d: truncated(x, d, bits)) if signed
                    else (lambda x, d=d: {"q": x // d, "r": x % d}))
            check_outputs(tag, name, modules, results,
                          [("input", bits, "x"), ("output", bits, "q"),
                           ("output", bits, "r")], want)
    bits = 16
    args = []
    for c in CONSTANTS:
        args += ["--multiply", str(c)]
    source = shiftdiv(exe, args + ["-f", "verilog", "-b", str(bits)])
    modules = modules_of(source)
    results = simulate(work, "multiply", source, modules, bits)
    if results is not None:
        for c in CONSTANTS:
            check_outputs("multiply", "shiftdiv_mul_%d_%d" % (c, bits), modules, results,
                          [("input", bits, "x"),
                           ("output", (((1 << bits) - 1) * c).bit_length(), "p")],
                          lambda x, c=c: {"p": x * c})
    return ("exact at 12 bits, unsigned and signed, for %d divisors, multiply "
            "at 16 bits for %d constants" % (len(SPREAD + LARGE), len(CONSTANTS)))


def lint(exe, work, suite):
    runs = []
    for bits in (1, 8, 12, 16, 32, 64):
        if suite == "approx":
            if bits <= 32:
                for option in (["-n", "2"], ["-n", "8"], ["-p", "0.0001"]):
                    runs.append(option + ["-b", str(bits)]
                                + [str(d) for d in SPREAD])
        else:
            divisors = [str(d) for d in (SPREAD_32 if bits >= 32 else SPREAD)
                        + LARGE]
            runs.append(["--exact", "-b", str(bits)] + divisors)
            runs.append(["--exact", "--signed", "-b", str(bits)] + divisors)
            if bits <= 32:
                runs.append(sum((["--multiply", str(c)] for c in CONSTANTS), [])
                            + ["-b", str(bits)])
    jobs = []
    sources = shiftdiv_many(exe, [["-f", "verilog"] + args for args in runs])
    for i, (args, source) in enumerate(zip(runs, sources)):
        path = os.path.join(work, "lint%d.v" % i)
        with open(path, "w") as f:
            f.write(source)
        names = list(modules_of(source))
        if not names:
            fail("shiftdiv -f verilog %s: no module" % " ".join(args))
        jobs += [(path, name, args) for name in names]

    def one(job):
        path, name, args = job
        r = run(["verilator", "--lint-only", "-Wall", "--top-module", name, path])
        return job, r

    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 4) as pool:
        for (path, name, args), r in pool.map(one, jobs):
            if r.returncode != 0 or r.stdout.strip() or r.stderr.strip():
                fail("verilator on %s (shiftdiv %s):\n%s%s"
                     % (name, " ".join(args), r.stdout, r.stderr[:2000]))
    return "%d modules linted" % len(jobs)


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("sim", "lint") or \
            sys.argv[2] not in ("approx", "exact"):
        print(__doc__)
        return 2
    mode, suite, exe = sys.argv[1:]
    tools = ["iverilog", "vvp"] if mode == "sim" else ["verilator"]
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        print("SKIPPED: %s not installed" % ", ".join(missing))
        return SKIP
    with tempfile.TemporaryDirectory() as work:
        if mode == "lint":
            done = lint(exe, work, suite)
        elif suite == "approx":
            done = sim_approx(exe, work)
        else:
            done = sim_exact(exe, work)
    return status(done)


if __name__ == "__main__":
    sys.exit(main())
