#!/usr/bin/env bash
# Feeds the built program hostile inputs through a pipe (single lines of
# 10 MB and 100 MB, and runs of rejected answers) and prints, for each, its
# CPU time, its peak resident memory, its exit status and how many lines it
# wrote. Time should grow linearly with the size
# and memory not at all. Usage: bench/resource_bounds.sh [build/shiftdiv]
set -euo pipefail
exe=${1:-build/shiftdiv}
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time (package time)"; exit 1; }

run_of() {  # run_of BYTES CHAR: BYTES copies of CHAR, no line break
  head -c "$1" /dev/zero | tr '\0' "$2"
}

letters()   { run_of "$1" a; printf '\n2 1 4 10 N\n'; }
int_digits() { printf '2 1 '; run_of "$1" 7; printf '\n4 10 N\n'; }
float_digits() { printf '2 2 '; run_of "$1" 7; printf '\n0.001 10 N\n'; }
float_zeros() { printf '2 2 0.'; run_of "$1" 0; printf '1 10 N\n'; }
restart_word() { printf '2 1 4 10 '; run_of "$1" Y; printf '\n'; }
rejected() { yes 3 | head -n "$1"; printf '2 1 4 10 N\n'; }

measure() {  # measure KIND SIZE: one row of the table
  local stats lines user sys peak status
  stats=$(mktemp)
  lines=$("$1" "$2" | /usr/bin/time -o "$stats" -f '%U %S %M %x' "$exe" | wc -l) || true
  read -r user sys peak status <"$stats"
  rm -f "$stats"
  printf '%-14s %12d %8.2f %10d %6d %10d\n' "$1" "$2" \
    "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" "$peak" "$status" "$lines"
}

printf '%-14s %12s %8s %10s %6s %10s\n' input size cpu_s peak_KiB status lines
for size in 10000000 100000000; do
  for kind in letters int_digits float_digits float_zeros restart_word; do
    measure "$kind" "$size"
  done
done
# Here the size is the number of rejected answers, each one line.
for count in 100000 1000000; do
  measure rejected "$count"
done
