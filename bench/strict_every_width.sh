#!/usr/bin/env bash
# The exact division's C at every width from 25 to 64 bits, on every target,
# unsigned and signed, each file compiled alone under the strict warnings of
# tests/generated/compile_c.sh (gcc's -Wconversion family and clang's
# -Weverything, as errors). The tests take a sample of these widths.
# Usage: bench/strict_every_width.sh [build/shiftdiv]
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${1:-build/shiftdiv}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for b in $(seq 25 64); do
  divisors=(3 7 10 641 4294967295)
  [ "$b" -lt 32 ] && divisors+=($(((1 << (b - 1)) + 1)))
  for target in generic avr cortex-m0 rv32; do
    "$exe" -f c --exact --target "$target" -b "$b" "${divisors[@]}" \
      >"$work/${target}_unsigned_b$b.c"
    "$exe" -f c --exact --signed --target "$target" -b "$b" "${divisors[@]}" \
      >"$work/${target}_signed_b$b.c"
  done
done
status=0
for compiler in gcc clang; do
  bash tests/generated/compile_c.sh strict "$compiler" "$work"/*.c || status=1
done
echo "$(ls "$work"/*.c | wc -l) files, every width from 25 to 64 bits"
exit $status
