"""One row pair of bench/chips.py: one chip, width B, divisor d and
optimisation level. Writes the guest's sources, compiles and links them, runs
the simulator, and turns what the guest printed into failures and table rows.
"""
import os
import subprocess

import guest
import sizes
import targets


class Job:
    def __init__(self, chip, bits, d, opt, code, samples):
        self.chip, self.bits, self.d, self.opt = chip, bits, d, opt
        self.code, self.samples = code, samples
        self.errors, self.bad, self.checked, self.time, self.sizes = [], [], None, {}, {}

    def label(self):
        return "%s B=%d d=%d %s" % (self.chip.name, self.bits, self.d, self.opt)

    def images(self, check_only):
        """(name, harness defines) of each image to build and run."""
        if check_only:
            return [("check", ["NO_TIMING"])]
        if self.chip.timing_apart:
            return [("check", ["NO_TIMING"]), ("timing", ["NO_CHECK"])]
        return [("all", [])]

    def sources(self):
        """The guest's files for this job."""
        return {"shiftdiv.h": self.code, "funcs.c": guest.funcs_c(self.bits, self.d),
                "inputs.h": guest.inputs_h(self.bits, self.d, self.samples)}

    def defines(self):
        """What the harness is compiled with beyond an image's own."""
        return []

    def run(self, work, check_only, timeout, libgcc):
        chip = self.chip
        os.makedirs(work, exist_ok=True)
        for name, text in self.sources().items():
            with open(os.path.join(work, name), "w") as f:
                f.write(text)
        funcs = os.path.join(work, "funcs.o")
        try:
            chip.compile(os.path.join(work, "funcs.c"), funcs,
                         [self.opt, "-std=gnu99", "-Wall", "-Wextra",
                          "-ffunction-sections", "-I", work])
            for kind, defines in self.images(check_only):
                harness = os.path.join(work, kind + ".o")
                elf = os.path.join(work, kind + ".elf")
                chip.harness(work, harness, "-O2", defines + self.defines())
                chip.link(work, [harness, funcs], elf)
                trace = os.path.join(work, "trace.log") if kind == "timing" else None
                lines, raw = chip.run(elf, timeout, trace)
                out = guest.Output(lines)
                if not out.end:
                    raise targets.ToolError("the guest did not finish:\n" + raw[-2000:])
                if "NO_CHECK" not in defines:
                    self.checked, self.bad = out.checked, out.bad
                if "NO_TIMING" not in defines:
                    self.time = trace_sums(chip, elf, trace) if trace else out.time
                    for name in out.wrapped:
                        self.errors.append("%s: %s took 65536 cycles or more"
                                           % (self.label(), name))
            if not check_only:
                self.sizes = sizes.measure(chip, libgcc, funcs)
        except (targets.ToolError, subprocess.CalledProcessError) as e:
            self.errors.append("%s: %s" % (self.label(), e))
        self.verdict()
        return self

    def missed_inputs(self):
        """The failure of a check that did not see every input it should,
        or None."""
        want = 1 << self.bits if self.bits <= 16 else \
            len(guest.extremes(self.bits, self.d)) + self.samples
        if self.checked is None or self.checked[0] != want:
            return "%s: checked %s inputs, not %d" % (self.label(), self.checked, want)
        return None

    def verdict(self):
        """Loud failures: mismatches, and a check that missed inputs."""
        if self.errors and self.checked is None:
            return
        missed = self.missed_inputs()
        if missed:
            self.errors.append(missed)
        elif self.checked[1] or self.checked[2]:
            self.errors.append("%s: MISMATCH: %d wrong quotients, %d wrong remainders"
                               % (self.label(), self.checked[1], self.checked[2]))
        for op, x, got, compiler in self.bad:
            exact = x // self.d if op == "div" else x % self.d
            self.errors.append("%s: MISMATCH %s at x = %d: shiftdiv %d, compiler %d, exact %d"
                               % (self.label(), op, x, got, compiler, exact))

    def rows(self):
        """[target, B, d, opt, op, compiler, shiftdiv, ratio, bytes cc,
        bytes sd, what shiftdiv's code calls or multiplies with]."""
        n = guest.N_TIMING
        for op in ("div", "mod"):
            cc = (self.time["cc" + op] - self.time["identity"]) / n
            sd = (self.time["sd" + op] - self.time["identity"]) / n
            cc_bytes = self.sizes["cc_" + op][0]
            sd_bytes, called, multiplies = self.sizes["sd_" + op]
            if multiplies:
                note = "MULTIPLIES: " + " ".join(multiplies)
            elif called:
                note = "calls " + " ".join(called)
            else:
                note = ""
            yield [self.chip.name, str(self.bits), str(self.d), self.opt, op,
                   "%.1f" % cc, "%.1f" % sd, "%.2f" % (cc / sd) if sd > 0 else "-",
                   str(cc_bytes), str(sd_bytes), note]


def trace_sums(chip, elf, trace):
    """Per-function sums of the instructions between marker pairs in the
    trace, in the order the harness times them."""
    nm = subprocess.run([chip.tool("nm"), elf], capture_output=True, text=True).stdout
    mark = next(int(f[0], 16) for f in map(str.split, nm.splitlines())
                if len(f) == 3 and f[2] == "bench_mark")
    counts = targets.m0_trace_counts(trace, mark & ~1)
    n, names = guest.N_TIMING, targets.TIMED
    if len(counts) != n * len(names):
        raise targets.ToolError("%d marked calls in the trace, not %d"
                                % (len(counts), n * len(names)))
    return {name: sum(counts[i * n:(i + 1) * n]) for i, name in enumerate(names)}
