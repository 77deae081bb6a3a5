#!/usr/bin/env python3
"""Every `$ build/shiftdiv ...` example of the given Markdown files, run
with the built program: the lines shown must be what it prints, standard
output and error together, where a line "..." stands for any lines (the
example shows only part).

Usage: doc_examples_test.py SHIFTDIV FILE.md..."""
import shlex
import subprocess
import sys


def examples(path):
    """(line number, arguments, expected lines) of each example."""
    lines = open(path, encoding="utf-8").read().split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("    $ build/shiftdiv"):
            start, args = i + 1, shlex.split(line[len("    $ build/shiftdiv"):])
            i += 1
            block = []
            # The block runs on while lines are indented or blank.
            while i < len(lines) and (lines[i].startswith("    ") or lines[i] == ""):
                if lines[i].startswith("    $ "):
                    break
                block.append(lines[i][4:])
                i += 1
            while block and block[-1] == "":
                block.pop()
            yield start, args, block
        else:
            i += 1


def matches(expected, actual):
    """expected, with "..." for any run of lines, against actual."""
    parts, part = [], []
    for line in expected:
        if line == "...":
            parts.append(part)
            part = []
        else:
            part.append(line)
    parts.append(part)
    pos = 0
    for n, part in enumerate(parts):
        first, last = n == 0, n == len(parts) - 1
        if first:
            if actual[:len(part)] != part:
                return False
            pos = len(part)
            if last:
                return pos == len(actual)
            continue
        if last:
            return len(actual) - len(part) >= pos and actual[len(actual) - len(part):] == part
        for j in range(pos, len(actual) - len(part) + 1):
            if actual[j:j + len(part)] == part:
                pos = j + len(part)
                break
        else:
            return False
    return True


def main():
    shiftdiv, files = sys.argv[1], sys.argv[2:]
    failures = checked = 0
    for path in files:
        for line, args, expected in examples(path):
            r = subprocess.run([shiftdiv] + args, capture_output=True, text=True)
            actual = (r.stdout + r.stderr).rstrip("\n").split("\n")
            checked += 1
            if not matches(expected, actual):
                failures += 1
                print("%s:%d: shiftdiv %s prints\n%s\nnot\n%s\n"
                      % (path, line, " ".join(args), "\n".join(actual), "\n".join(expected)))
    print("%d passed, %d failed" % (checked - failures, failures))
    sys.exit(1 if failures else 0)


main()
