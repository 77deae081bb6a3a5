#!/usr/bin/env bash
# Checks shiftdiv --exact -f c -b 32 on every one of the 2^32 inputs against
# the compiler's / and %, spread over all processors: unsigned, or with -s
# the signed functions on every int32_t; with -t TARGET the code made for
# that chip (--target).
# Usage: bench/exact_check_32.sh [-s] [-t TARGET] [build/shiftdiv] [DIVISOR...]
# (default divisors 3 5 7 10 100 1000). Exit status 1 on any wrong result.
set -euo pipefail
signed=0
target=generic
if [ "${1:-}" = -s ]; then
  signed=1
  shift
fi
if [ "${1:-}" = -t ]; then
  target=$2
  shift 2
fi
exe=${1:-build/shiftdiv}
shift || true
divisors=("$@")
[ ${#divisors[@]} -gt 0 ] || divisors=(3 5 7 10 100 1000)
cc=${CC:-gcc}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ $signed = 1 ]; then
  "$exe" --exact --signed --target "$target" -f c -b 32 "${divisors[@]}" >"$work/exact.c"
else
  "$exe" --exact --target "$target" -f c -b 32 "${divisors[@]}" >"$work/exact.c"
fi
{
  printf '#include "exact.c"\n#include <pthread.h>\n#include <stdio.h>\n#include <stdlib.h>\n\n'
  printf 'struct part { uint64_t first, end, wrong, first_wrong; };\n\n'
  for d in "${divisors[@]}"; do
    # d is a constant in each checker, so / and % cost a multiply each.
    cat <<C
static void *check_$d(void *arg)
{
    struct part *p = arg;
    uint64_t x;
    for (x = p->first; x < p->end; ++x) {
C
    if [ $signed = 1 ]; then
      cat <<C
        /* Every int32_t, from the most negative up. */
        int32_t v = (int32_t)((int64_t)x - ((int64_t)1 << 31));
        if (shiftdiv_sdiv_${d}_32(v) != v / ${d} || shiftdiv_smod_${d}_32(v) != v % ${d}) {
C
    else
      cat <<C
        uint32_t v = (uint32_t)x;
        if (shiftdiv_div_${d}_32(v) != v / ${d}u || shiftdiv_mod_${d}_32(v) != v % ${d}u) {
C
    fi
    cat <<C
            if (p->wrong++ == 0) p->first_wrong = x;
        }
    }
    return NULL;
}
C
  done
  printf '\nstatic int run(unsigned d, void *(*check)(void *), int threads)\n{\n'
  cat <<'C'
    pthread_t t[256];
    struct part parts[256];
    uint64_t step = ((uint64_t)1 << 32) / (uint64_t)threads, wrong = 0, first = 0;
    int i;
    for (i = 0; i < threads; ++i) {
        parts[i].first = step * (uint64_t)i;
        parts[i].end = i == threads - 1 ? (uint64_t)1 << 32 : step * (uint64_t)(i + 1);
        parts[i].wrong = 0;
        pthread_create(&t[i], NULL, check, &parts[i]);
    }
    for (i = 0; i < threads; ++i) {
        pthread_join(t[i], NULL);
        if (parts[i].wrong != 0 && wrong == 0) first = parts[i].first_wrong;
        wrong += parts[i].wrong;
    }
    if (wrong != 0) {
        printf("d = %u: %llu wrong, first at x = %llu\n", d, (unsigned long long)wrong,
               (unsigned long long)first);
        return 1;
    }
    printf("d = %u: all 2^32 x right\n", d);
    return 0;
}

int main(int argc, char **argv)
{
    int threads = argc > 1 ? atoi(argv[1]) : 4, failed = 0;
    if (threads < 1) threads = 4;
    if (threads > 256) threads = 256;
C
  for d in "${divisors[@]}"; do
    printf '    failed |= run(%s, check_%s, threads);\n' "$d" "$d"
  done
  printf '    return failed;\n}\n'
} >"$work/check.c"
"$cc" -std=c99 -O2 -Wall -Wextra -pedantic -Werror -pthread -o "$work/check" "$work/check.c"
"$work/check" "$(nproc)"
