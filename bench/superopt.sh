#!/bin/sh
# The enumeration of the shortest 8-bit division programs (superopt.cpp),
# unsigned and signed, and the tool's table made from its output:
#   bench/superopt.sh [MOST_UNSIGNED [MOST_SIGNED]]
# writes src/core/exact/fewest_table.cpp and prints each run's lengths and
# times. Threads: SUPEROPT_THREADS (6). Every program of up to 5 operations
# is tried; longer ones are found, for signed x only in the usual form of a
# signed quotient (a product and a bias for each sign, superopt.cpp's
# --patterns).
set -e
cd "$(dirname "$0")/.."
most_unsigned=${1:-6}
most_signed=${2:-9}
# Programs of up to this many operations are tried with comparisons
# anywhere; longer ones with comparisons in their last two only.
compare=4
threads=${SUPEROPT_THREADS:-6}
[ -x build-bench/bench/shiftdiv_superopt ] || {
  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DSHIFTDIV_TESTS=OFF \
    -DSHIFTDIV_BENCH=ON >/dev/null
  cmake --build build-bench -j4 --target shiftdiv_superopt >/dev/null
}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "unsigned:"
/usr/bin/time -f "  %e s, %M KB" build-bench/bench/shiftdiv_superopt \
  --most "$most_unsigned" --compare $compare --exhaust 5 --threads "$threads" >"$out/unsigned.csv"
echo "signed:"
/usr/bin/time -f "  %e s, %M KB" build-bench/bench/shiftdiv_superopt --signed \
  --most "$most_signed" --compare $compare --exhaust 5 --patterns 6 --threads "$threads" >"$out/signed.csv"
python3 bench/fewest_table.py $compare "$out/unsigned.csv" "$out/signed.csv" \
  >src/core/exact/fewest_table.cpp
for f in "$out/unsigned.csv" "$out/signed.csv"; do
  awk -F, '{n++; l += $4; if ($5 > 0) {f++; t += $5}; if ($5 == $4) m++}
    END {printf "  %d divisors: %d with a program (%d operations in all), %d of them of the least; the least in all %d\n", n, f, t, m, l}' "$f"
done
