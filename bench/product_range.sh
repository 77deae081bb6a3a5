#!/usr/bin/env bash
# The whole 16-bit product table, `shiftdiv -m 1-65535 -b 16 -f json`, on
# one core (taskset -c 0) and on every hardware thread: wall time, user
# time and peak memory of each, and whether both wrote the same bytes.
#
#   bash bench/product_range.sh [RANGE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
range=${1:-1-65535}
for tool in taskset /usr/bin/time cmp; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSHIFTDIV_TESTS=OFF \
      -DSHIFTDIV_BENCH=ON >/dev/null
cmake --build "$build" -j --target shiftdiv >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
run() {
  local name=$1
  shift
  /usr/bin/time -f "$name: %e s wall, %U s user, %M KiB peak" -o "$scratch/$name.time" \
    "$@" "$build/shiftdiv" -m "$range" -b 16 -f json >"$scratch/$name.json"
  cat "$scratch/$name.time"
}
echo "shiftdiv -m $range -b 16 -f json ($(nproc) hardware threads)"
run one-core taskset -c 0
run all-threads
if cmp -s "$scratch/one-core.json" "$scratch/all-threads.json"; then
  echo "same output: $(wc -l <"$scratch/one-core.json") products, $(wc -c <"$scratch/one-core.json") bytes"
else
  echo "outputs differ" >&2
  exit 1
fi
