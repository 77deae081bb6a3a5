"""What the Verilog and VHDL checks share: the divisors and constants they
try, running shiftdiv and the tools, recording failures, and C's signed
division as the reference."""
import concurrent.futures
import os
import subprocess

SKIP = 77
SPREAD = [2, 3, 5, 6, 7, 10, 11, 100, 127, 641, 1000, 1023, 1024]
SPREAD_32 = [2, 3, 5, 7, 10, 127, 999, 1000, 1021, 1023, 1024]
CONSTANTS = [1, 3, 10, 43, 45, 255, 1000, 10965, 55029, 65535, 0xAAAAAAAA,
             0xFFFFFFFF]
# Divisors past the table, for --exact only.
LARGE = [4095, 4096, 86400, 1000000, 4294967295]

failures = []


def fail(message):
    failures.append(message)
    print("FAIL " + message)


def write_design(work, name, ext, source, bench):
    """The design and its bench as work/NAME.EXT and work/NAME_tb.EXT."""
    design = os.path.join(work, name + ext)
    tb = os.path.join(work, name + "_tb" + ext)
    for path, text in ((design, source), (tb, bench)):
        with open(path, "w") as f:
            f.write(text)
    return design, tb


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def shiftdiv(exe, args):
    r = run([exe] + args)
    if r.returncode != 0 or not r.stdout:
        fail("shiftdiv %s: status %d, %s" % (" ".join(args), r.returncode,
                                               r.stderr.strip()))
        return ""
    return r.stdout


def shiftdiv_many(exe, arg_lists):
    """shiftdiv's output for each list of arguments, the runs side by side:
    a wide exact search takes seconds, and the checks make dozens."""
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 4) as pool:
        return list(pool.map(lambda args: shiftdiv(exe, args), arg_lists))


def truncated(x, d, bits):
    """C's x / d and x % d of the bits-bit pattern x read as two's
    complement, as bits-bit patterns."""
    v = x - (1 << bits) if x >> (bits - 1) else x
    q = abs(v) // d * (1 if v >= 0 else -1)
    return {"q": q % (1 << bits), "r": (v - q * d) % (1 << bits)}


def status(done):
    """The exit status, after saying what was checked or how much failed."""
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("ok: " + done)
    return 0
