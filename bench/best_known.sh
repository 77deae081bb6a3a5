#!/bin/sh
# Every row of the best-known exact division costs against the build in
# build-bench (made if missing): the 24- and 32-bit tables in full, which
# the tests only sample. Lowers the table with --update.
set -e
cd "$(dirname "$0")/.."
[ -x build-bench/shiftdiv ] || {
  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DSHIFTDIV_TESTS=OFF >/dev/null
  cmake --build build-bench -j"$(nproc)" --target shiftdiv >/dev/null
}
exec python3 tests/generated/best_known_check.py build-bench/shiftdiv \
  tests/best_known_exact_ops.csv --all "$@"
