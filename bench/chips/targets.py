"""The chips of bench/chips.py: for each, the tools it needs, how the guest is
compiled and linked, and how it is run and its instructions or cycles read.

- avr328, avr162: avr-gcc with avr-libc's start-up, simavr; CPU cycles from
  Timer1 (avr.h).
- rv32i, rv32e: riscv64-unknown-elf-gcc, no libc, qemu-system-riscv32 on the
  virt board with a CPU without M; retired instructions from minstret under
  -icount shift=0 (rv32.h).
- m0: arm-none-eabi-gcc, no libc, qemu-system-arm on the microbit; retired
  instructions counted in qemu's exec trace with one instruction per
  translation block (m0.h, m0_trace_counts below).
"""
import os
import re
import shutil
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
# Order in which the harness times its five functions.
TIMED = ["identity", "ccdiv", "sddiv", "ccmod", "sdmod"]


class Chip:
    name = ""
    prefix = ""          # binutils prefix: avr-, arm-none-eabi-, ...
    arch = []            # compiler flags that pick the CPU and ABI
    target = ""          # shiftdiv --target NAME for this chip
    bits = (8, 16, 32, 64)
    simulator = ""
    harness_flags = []   # extra flags for the harness and start-up only
    timing_apart = False  # the timing run needs its own image and run
    samples = 1000000    # pseudo-random x checked above 16 bits

    def cc(self):
        return self.prefix + "gcc"

    def tool(self, name):
        return self.prefix + name

    def missing(self, table):
        """What this chip lacks here, or None."""
        needed = [self.cc(), self.simulator]
        if table:
            needed += [self.tool("objdump"), self.tool("nm"), self.tool("size")]
        absent = [t for t in needed if shutil.which(t) is None]
        if absent:
            return "not installed: " + ", ".join(absent)
        libgcc = self.libgcc()
        if not os.path.isfile(libgcc):
            return "no libgcc for %s (%s)" % (" ".join(self.arch), libgcc)
        return None

    def libgcc(self):
        return subprocess.run([self.cc()] + self.arch + ["-print-libgcc-file-name"],
                              capture_output=True, text=True).stdout.strip()

    def compile(self, source, obj, flags):
        run([self.cc()] + self.arch + flags + ["-c", source, "-o", obj])

    def harness(self, job, obj, opt, defines):
        self.compile(os.path.join(HERE, "harness.c"), obj,
                     self.harness_flags + [opt, "-std=gnu99", "-Wall", "-Wextra",
                                           '-DCHIP_H="%s"' % self.header,
                                           "-I", job, "-I", HERE] +
                     ["-D" + d for d in defines])


class Avr(Chip):
    prefix = "avr-"
    target = "avr"
    bits = (8, 16, 32)
    simulator = "simavr"
    header = "avr.h"
    samples = 100000     # simavr takes about 6 s for these at 32 bits

    def __init__(self, name, mcu):
        self.name, self.mcu = name, mcu
        self.arch = ["-mmcu=" + mcu]

    def link(self, job, objs, elf):
        run([self.cc()] + self.arch + objs + ["-o", elf])

    def run(self, elf, timeout, trace=None):
        # simavr prints each line the USART sends on stderr, in colour, with
        # control characters (the newline too) shown as '.'.
        out, err = simulate(["simavr", "-m", self.mcu, elf], timeout)
        lines = []
        for line in err.splitlines():
            line = strip_escapes(line).strip()
            if line.endswith("."):
                lines.append(line[:-1])
        return lines, out + err


class Rv32(Chip):
    prefix = "riscv64-unknown-elf-"
    target = "rv32"
    simulator = "qemu-system-riscv32"
    header = "rv32.h"

    # Registers an RV32E program must not use. qemu 7.2's E CPU does not trap
    # on them, so the linked image is scanned instead; objdump shows an
    # instruction that names one in an RV32E file as .word.
    UPPER = re.compile(r"\b(a[67]|s[2-9]|s1[01]|t[3-6]|x1[6-9]|x2[0-9]|x3[01])\b")

    def __init__(self, name, march, mabi, cpu):
        self.name, self.cpu, self.rve = name, cpu, march.startswith("rv32e")
        self.arch = ["-march=" + march, "-mabi=" + mabi]
        # Only the guest's own code reads CSRs; the measured code and libgcc
        # are built for the plain ISA.
        self.harness_flags = ["-march=%s_zicsr" % march]

    def missing(self, table):
        why = super().missing(table)
        if why is None:
            multi = subprocess.run([self.cc()] + self.arch + ["-print-multi-directory"],
                                   capture_output=True, text=True).stdout.strip()
            if multi in ("", "."):
                why = "no libgcc multilib for " + " ".join(self.arch)
        return why

    def compile(self, source, obj, flags):
        super().compile(source, obj, ["-ffreestanding"] + flags)

    def link(self, job, objs, elf):
        start = os.path.join(job, "start.o")
        self.compile(os.path.join(HERE, "rv32_start.S"), start, self.harness_flags)
        run([self.cc()] + self.arch + ["-nostdlib", "-T", os.path.join(HERE, "rv32.ld"),
                                       start] + objs + ["-lgcc", "-o", elf])
        if self.rve:
            for line in run([self.tool("objdump"), "-d", elf]).splitlines():
                f = line.split("\t")
                if len(f) >= 3 and (f[2].startswith(".") or
                                    len(f) >= 4 and self.UPPER.search(f[3])):
                    raise ToolError("%s has code RV32E lacks: %s" % (elf, line.strip()))

    def run(self, elf, timeout, trace=None):
        out, err = simulate(["qemu-system-riscv32", "-M", "virt", "-bios", "none",
                             "-cpu", self.cpu, "-icount", "shift=0", "-display", "none",
                             "-monitor", "none", "-serial", "stdio", "-kernel", elf],
                            timeout)
        return out.splitlines(), out + err


class CortexM0(Chip):
    name = "m0"
    prefix = "arm-none-eabi-"
    arch = ["-mcpu=cortex-m0", "-mthumb"]
    target = "cortex-m0"
    simulator = "qemu-system-arm"
    header = "m0.h"
    timing_apart = True

    def compile(self, source, obj, flags):
        super().compile(source, obj, ["-ffreestanding"] + flags)

    def link(self, job, objs, elf):
        start = os.path.join(job, "start.o")
        self.compile(os.path.join(HERE, "m0_start.c"), start, ["-O2"])
        run([self.cc()] + self.arch + ["-nostdlib", "-T", os.path.join(HERE, "m0.ld"),
                                       start] + objs + ["-lgcc", "-o", elf])

    def run(self, elf, timeout, trace=None):
        """With trace (a log path), qemu runs one instruction per translation
        block, without chaining blocks, and logs each block it executes: one
        line per executed instruction. -icount with SysTick cannot count
        exactly here: the microbit clocks SysTick at 16 MHz, and one
        instruction is 2^N ns of virtual time, never a whole number of
        ticks."""
        cmd = ["qemu-system-arm", "-M", "microbit", "-display", "none",
               "-monitor", "none", "-serial", "null",
               "-semihosting-config", "enable=on,target=native", "-kernel", elf]
        if trace:
            cmd += [self.one_insn_per_tb(), "-d", "exec,nochain", "-D", trace]
        out, err = simulate(cmd, timeout)
        # qemu writes semihosting text to stderr.
        return err.splitlines(), out + err


    def one_insn_per_tb(self):
        """-singlestep here (qemu 7.2); its successor where qemu has that."""
        if not hasattr(self, "_one_insn"):
            usage = run([self.simulator, "--help"])
            self._one_insn = "-one-insn-per-tb" if "-one-insn-per-tb" in usage \
                else "-singlestep"
        return self._one_insn


def m0_trace_counts(trace, mark):
    """Instructions strictly between the 2k-th and (2k+1)-th execution of the
    marker at address mark, for every k, from a one-instruction-per-block
    exec trace ("Trace 0: HOST [CS_BASE/PC/FLAGS/CFLAGS] SYMBOL")."""
    counts, inside, n = [], False, 0
    with open(trace) as log:
        for line in log:
            if not line.startswith("Trace "):
                continue
            pc = int(line.split("[", 1)[1].split("/", 2)[1], 16)
            if pc == mark:
                if inside:
                    counts.append(n)
                inside, n = not inside, 0
            elif inside:
                n += 1
    return counts


CHIPS = [
    Avr("avr328", "atmega328p"),
    Avr("avr162", "at90usb162"),
    Rv32("rv32i", "rv32i", "ilp32", "rv32,m=false"),
    Rv32("rv32e", "rv32e", "ilp32e", "rv32,m=false,i=false,e=true,h=false"),
    CortexM0(),
]
BY_NAME = {c.name: c for c in CHIPS}


class ToolError(Exception):
    pass


def run(cmd):
    r = subprocess.run(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        raise ToolError("%s failed (%d):\n%s%s" % (" ".join(cmd), r.returncode,
                                                   r.stdout, r.stderr))
    return r.stdout


def simulate(cmd, timeout):
    """The simulator's (stdout, stderr), under a wall-clock limit."""
    try:
        r = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout,
                           stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        raise ToolError("%s: no end after %d s" % (" ".join(cmd), timeout))
    return r.stdout, r.stderr


def strip_escapes(line):
    return re.sub(r"\x1b\[[0-9;]*[A-Za-z]", "", line)
