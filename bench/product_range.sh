#!/usr/bin/env bash
# Ranges on 1, 2 and 4 cores (taskset) and on every hardware thread: the
# whole 16-bit product table by operations and by adders
# (`shiftdiv -m 1-65535 -b 16 [--adders] -f json`) and the 16-bit exact
# table (`shiftdiv -e -b 16 -f json 2-1024`). Wall time, user time and peak
# memory of each, and whether every core count wrote the same bytes.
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
cmake --build "$build" -j"$(nproc)" --target shiftdiv >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
threads=$(nproc)
# bench NAME ARGS...: the run on each core count, then the comparison.
bench() {
  local name=$1
  shift
  echo "shiftdiv $* ($threads hardware threads)"
  local cores
  for cores in 1 2 4 all; do
    local pin=()
    if [[ $cores != all ]]; then
      ((cores <= threads)) || continue
      pin=(taskset -c "0-$((cores - 1))")
    fi
    /usr/bin/time -f "  $cores: %e s wall, %U s user, %M KiB peak" -o "$scratch/time" \
      "${pin[@]}" "$build/shiftdiv" "$@" >"$scratch/$name.$cores"
    cat "$scratch/time"
    if ! cmp -s "$scratch/$name.1" "$scratch/$name.$cores"; then
      echo "outputs differ on $cores cores" >&2
      exit 1
    fi
  done
  echo "  same output: $(wc -l <"$scratch/$name.1") lines, $(wc -c <"$scratch/$name.1") bytes"
}
bench operations -m "$range" -b 16 -f json
bench adders -m "$range" -b 16 --adders -f json
bench exact -e -b 16 -f json 2-1024
