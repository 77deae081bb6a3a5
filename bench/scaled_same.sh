#!/usr/bin/env bash
# Whether two builds print the same scaled products, byte for byte (output,
# messages and exit status), over a spread of constants, widths, roundings,
# signs, targets and formats:
#   taskset -c 4-14 bash bench/scaled_same.sh BASE_SHIFTDIV NEW_SHIFTDIV [JOBS]
# Prints each request that differs and the count; exits 1 when any does.
# Prints the wall seconds of all requests by each build; each request's two
# times (base, new) go to the file SCALED_SAME_TIMES names (optional).
set -euo pipefail
base=$1
new=$2
jobs=${3:-4}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

{
  # Every rounding, unsigned and signed, generic in JSON, at every width.
  for c in 29/100 9/5 7/10 1/7 3300/4096 2.54 "0.70710678 --frac 8" \
           10.36475273 200/90 9/10; do
    for b in 4 8 12 16 24 32; do
      for r in floor ceil zero nearest faithful; do
        for s in "" "-s"; do
          echo "-m $c -b $b --round $r $s -f json"
        done
      done
    done
  done
  # The chips, in C, at fewer widths and roundings.
  for c in 29/100 9/5 7/10 1/7 2.54 "0.70710678 --frac 8" 200/90 9/10; do
    for t in avr cortex-m0 rv32; do
      for b in 8 16; do
        for r in nearest zero; do
          for s in "" "-s"; do
            echo "-m $c -b $b --round $r $s --target $t -f c"
          done
        done
      done
    done
  done
} > "$work/requests"

# One request: both binaries, their output, messages and status compared.
compare() {
  local args=$1 t0 t1 t2
  local out="$2/$(echo "$args" | md5sum | cut -c1-16)"
  t0=$(date +%s.%N)
  # shellcheck disable=SC2086
  { "$BASE" $args > "$out.base" 2>&1; echo "rc=$?" >> "$out.base"; } || true
  t1=$(date +%s.%N)
  # shellcheck disable=SC2086
  { "$NEW" $args > "$out.new" 2>&1; echo "rc=$?" >> "$out.new"; } || true
  t2=$(date +%s.%N)
  echo "$(echo "$t1 - $t0" | bc) $(echo "$t2 - $t1" | bc) $args" >> "$2/times"
  if ! cmp -s "$out.base" "$out.new"; then
    echo "DIFFERS: shiftdiv $args"
  fi
  rm -f "$out.base" "$out.new"
}
export -f compare
export BASE=$base NEW=$new

touch "$work/times"
xargs -d '\n' -P "$jobs" -I{} bash -c 'compare "$1" "$2"' _ {} "$work" \
  < "$work/requests" > "$work/differs"
cat "$work/differs"
total=$(wc -l < "$work/requests")
differ=$(grep -c DIFFERS "$work/differs" || true)
[ -n "${SCALED_SAME_TIMES:-}" ] && cp "$work/times" "$SCALED_SAME_TIMES"
awk '{ base += $1; new += $2 }
     END { printf "wall seconds, summed over requests: base %.1f, new %.1f\n", base, new }' \
  "$work/times"
echo "$differ of $total requests differ"
[ "$differ" -eq 0 ]
