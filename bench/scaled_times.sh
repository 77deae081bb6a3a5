#!/usr/bin/env bash
# Wall and CPU seconds of a few scaled products for two builds, the median
# of three runs each, on the cores taskset gives (two, say):
#   taskset -c 4-5 bash bench/scaled_times.sh BASE_SHIFTDIV NEW_SHIFTDIV
set -euo pipefail
base=$1
new=$2
# The median of three runs' "wall user" seconds.
measure() {
  local bin=$1
  shift
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %U" "$bin" "$@" 2>&1 >/dev/null | tail -1
  done | sort -n | sed -n 2p
}
echo "| request | before: wall s (CPU s) | after: wall s (CPU s) |"
echo "|---|---:|---:|"
while read -r request; do
  # shellcheck disable=SC2086
  read -r bw bu < <(measure "$base" $request)
  # shellcheck disable=SC2086
  read -r nw nu < <(measure "$new" $request)
  echo "| \`$request\` | $bw ($bu) | $nw ($nu) |"
done <<'LIST'
-m 9/5 -b 12 --round ceil
-m 2.54 -b 12 --round zero -s
-m 29/100 -b 12 --round nearest -s
-m 7/10 -b 12 --round ceil --target avr
-m 9/10 -b 4 --round nearest -s
-m 29/100 -b 32 --round nearest -s
-m 9/10 -b 16 --round zero -s --target avr
LIST
