#!/usr/bin/env python3
"""bench/synth.py [SHIFTDIV]: logic cells that yosys (`synth; stat`) needs for
shiftdiv's Verilog, beside a plain `x / d` and `x % d` of the same width, for
d in 3, 5, 7, 10, 100, 1000 at 16 and 32 bits. Prints a Markdown table.

The shift sums (-n 4, -n 8) only approximate x / d; the exact module gives
floor(x / d) and x mod d together, so it is set beside yosys's own divider
and remainder, each alone and both in one module.
"""
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

DIVISORS = [3, 5, 7, 10, 100, 1000]
WIDTHS = [16, 32]


def shiftdiv(exe, args):
    return subprocess.run([exe, "-f", "verilog"] + args, check=True,
                          capture_output=True, text=True).stdout


def cells(job):
    path, top = job
    r = subprocess.run(["yosys", "-q", "-p", "read_verilog %s; synth -top %s; tee -q -o /dev/stdout stat" % (path, top)],
                       capture_output=True, text=True)
    m = re.findall(r"Number of cells:\s+(\d+)", r.stdout)
    if r.returncode != 0 or not m:
        return "error"
    return int(m[-1])


def plain(d, bits):
    bus = "[%d:0]" % (bits - 1)
    text = ""
    for name, body in (("div", "assign q = x / %d;" % d),
                       ("mod", "assign q = x %% %d;" % d),
                       ("both", "assign q = x / %d;\n    assign r = x %% %d;" % (d, d))):
        outputs = "output wire %s q" % bus
        if name == "both":
            outputs += ", output wire %s r" % bus
        text += ("module plain_%s_%d_%d (input wire %s x, %s);\n    %s\nendmodule\n"
                 % (name, d, bits, bus, outputs, body))
    return text


def main():
    exe = sys.argv[1] if len(sys.argv) > 1 else "build/shiftdiv"
    divisors = [str(d) for d in DIVISORS]
    jobs = {}
    with tempfile.TemporaryDirectory() as work:
        for bits in WIDTHS:
            files = {
                "n4": shiftdiv(exe, ["-n", "4", "-b", str(bits)] + divisors),
                "n8": shiftdiv(exe, ["-n", "8", "-b", str(bits)] + divisors),
                "exact": shiftdiv(exe, ["--exact", "-b", str(bits)] + divisors),
                "plain": "".join(plain(d, bits) for d in DIVISORS),
            }
            for kind, text in files.items():
                path = os.path.join(work, "%s_%d.v" % (kind, bits))
                with open(path, "w") as f:
                    f.write(text)
                for d in DIVISORS:
                    if kind == "plain":
                        for p in ("div", "mod", "both"):
                            jobs[(d, bits, p)] = (path, "plain_%s_%d_%d" % (p, d, bits))
                    else:
                        name = "div" if kind == "exact" else "approx"
                        jobs[(d, bits, kind)] = (path, "shiftdiv_%s_%d_%d" % (name, d, bits))
        keys = list(jobs)
        with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 4) as pool:
            counts = dict(zip(keys, pool.map(cells, [jobs[k] for k in keys])))
    print("| d | bits | shift sum, 4 terms | shift sum, 8 terms | yosys `x / d` "
          "| exact `q`, `r` (shiftdiv --exact) | yosys `x % d` | yosys `x / d` and `x % d` |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|")
    for bits in WIDTHS:
        for d in DIVISORS:
            row = [counts[(d, bits, k)] for k in ("n4", "n8", "div", "exact", "mod", "both")]
            print("| %d | %d | %s |" % (d, bits, " | ".join(str(v) for v in row)))
    print()
    print("Cells after yosys `synth -top MODULE; stat` (yosys %s)." % subprocess.run(
        ["yosys", "-V"], capture_output=True, text=True).stdout.split()[1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
