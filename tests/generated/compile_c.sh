#!/usr/bin/env bash
# compile_c.sh LANGUAGE COMPILER FILE...: builds each C file that shiftdiv
# wrote with COMPILER, warnings as errors, as C99 (LANGUAGE c) or as C++17
# (LANGUAGE c++), together with a main that calls every function it defines
# at the ends of its input range, around zero and around every power of two,
# then runs the result. LANGUAGE c16 only compiles, as C99 for a target whose
# int has 16 bits (MSP430, which clang always has), where a uint16_t is
# promoted to a 16-bit type and a shift by 16 or more is undefined.
# LANGUAGE ubsan builds C99 under clang's undefined-behaviour and integer
# sanitizers, aborting at the first report (unsigned wrap-around, which C
# defines and the code uses on purpose, excepted).
# LANGUAGE strict compiles each file alone, as C99, under the warnings that
# firmware builds turn on (gcc's -Wconversion family, or clang's
# -Weverything less the rules about layout and unused functions), all as
# errors.
# Exits 77 (skipped) when COMPILER is absent.
set -u
language=$1
compiler=$2
shift 2

if ! command -v "$compiler" >/dev/null 2>&1; then
  echo "SKIPPED: $compiler is not installed"
  exit 77
fi
case $language in
  c) flags=(-std=c99 -Wall -Wextra -pedantic -Werror -O2) ;;
  c++) flags=(-x c++ -std=c++17 -Wall -Wextra -pedantic -Werror -O2) ;;
  c16) flags=(--target=msp430 -ffreestanding -fsyntax-only -std=c99 -Wall
              -Wextra -pedantic -Werror) ;;
  ubsan) flags=(-std=c99 -Wall -Wextra -pedantic -Werror -O1
                -fsanitize=undefined,integer
                -fno-sanitize=unsigned-integer-overflow,unsigned-shift-base
                -fno-sanitize-recover=all) ;;
  strict)
    case $compiler in
      clang*) flags=(-std=c99 -Weverything -Wno-padded
                     -Wno-declaration-after-statement -Wno-unused-function
                     -Wno-unused-macros -Werror -c) ;;
      *) flags=(-std=c99 -Wall -Wextra -Wconversion -Wsign-conversion
                -Wtype-limits -Wshadow -pedantic -Werror -c) ;;
    esac ;;
  *) echo "unknown language $language"; exit 2 ;;
esac
if [ $# = 0 ]; then
  echo "no files"
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
n=0
if [ "$language" = strict ]; then
  for file in "$@"; do
    if ! "$compiler" "${flags[@]}" -o "$work/unit.o" "$file" 2>"$work/err"; then
      echo "FAIL $compiler strict: $(basename "$file")"
      head -20 "$work/err"
      failed=1
    fi
  done
  echo "$compiler strict: $# files"
  exit $failed
fi
for file in "$@"; do
  n=$((n + 1))
  run=$(basename "$file")
  file=$(realpath "$file")
  names=$(sed -n 's/^static inline [a-z0-9_]* \(shiftdiv_[a-z]*_[0-9]*_[0-9]*\)(.*/\1/p' "$file")
  # name, argument type and input bits of each function, for its wrapper.
  signatures=$(sed -n 's/^static inline [a-z0-9_]* \(shiftdiv_[a-z]*_[0-9]*_\([0-9]*\)\)(\([a-z0-9_]*\) .*/\1 \3 \2/p' "$file")
  count=$(printf '%s\n' "$names" | grep -c .)
  if [ "$count" = 0 ]; then
    echo "FAIL $run: no function in the output"
    failed=1
    continue
  fi
  # Each function behind a wrapper of its own, called through a table: the
  # optimiser sees every function once and no single huge body.
  # The inputs are B-bit patterns, sign-extended for signed arguments, and
  # each wrapper converts its pattern by an explicit cast.
  {
    printf '#include "%s"\n#include <stddef.h>\n\n' "$file"
    printf '%s\n' "$signatures" | while read -r name type bits; do
      case $type in
        int*) printf 'static uint64_t call_%s(uint64_t x) { return (uint64_t)%s((%s)(int64_t)x); }\n' "$name" "$name" "$type" ;;
        *) printf 'static uint64_t call_%s(uint64_t x) { return (uint64_t)%s((%s)x); }\n' "$name" "$name" "$type" ;;
      esac
    done
    printf '\nstatic const struct { uint64_t (*call)(uint64_t); int bits; int is_signed; } calls[] = {\n'
    printf '%s\n' "$signatures" | while read -r name type bits; do
      case $type in int*) s=1 ;; *) s=0 ;; esac
      printf '    {call_%s, %s, %s},\n' "$name" "$bits" "$s"
    done
    cat <<'MAIN'
};

/* The pattern of v in the function's input range, or 0 outside it. */
static int inside(uint64_t v, int bits, int is_signed, uint64_t *x)
{
    uint64_t mask = bits >= 64 ? ~(uint64_t)0 : ((uint64_t)1 << bits) - 1;
    if (!is_signed) {
        *x = v;
        return (v & ~mask) == 0;
    } else {
        uint64_t half = (uint64_t)1 << (bits - 1);
        /* v is in range when v + half, modulo 2^64, is below 2^bits. */
        *x = v;
        return ((v + half) & ~mask) == 0;
    }
}

int main(void)
{
    uint64_t sink = 0;
    size_t i;
    int k, p;
    for (i = 0; i < sizeof calls / sizeof calls[0]; ++i) {
        int bits = calls[i].bits, s = calls[i].is_signed;
        uint64_t top = bits >= 64 ? ~(uint64_t)0 : ((uint64_t)1 << bits) - 1;
        uint64_t least = s ? ~(top >> 1) : 0, most = s ? top >> 1 : top;
        for (k = 0; k < 64; ++k) {
            uint64_t x, around[5];
            around[0] = least + (uint64_t)k;
            around[1] = most - (uint64_t)k;
            around[2] = (uint64_t)k;
            around[3] = (uint64_t)0 - (uint64_t)k;
            around[4] = (uint64_t)0x9e3779b97f4a7c15ull * (uint64_t)k;
            for (p = 0; p < 5; ++p) {
                if (inside(around[p], bits, s, &x)) sink += calls[i].call(x);
            }
        }
        for (p = 1; p < 64; ++p) {
            uint64_t power = (uint64_t)1 << p, x;
            for (k = -1; k <= 1; ++k) {
                if (inside(power + (uint64_t)(int64_t)k, bits, s, &x))
                    sink += calls[i].call(x);
                if (inside((uint64_t)0 - power + (uint64_t)(int64_t)k, bits, s, &x))
                    sink += calls[i].call(x);
            }
        }
    }
    return sink == 0x5eedull;
}
MAIN
  } >"$work/main$n.c"
  if ! "$compiler" "${flags[@]}" -o "$work/main$n" "$work/main$n.c" 2>"$work/err"; then
    echo "FAIL $compiler: $run"
    head -20 "$work/err"
    failed=1
  elif [ "$language" != c16 ] && ! "$work/main$n"; then
    echo "FAIL running the build of $run"
    failed=1
  else
    echo "ok $compiler $language: $run ($count functions)"
  fi
done
exit $failed
