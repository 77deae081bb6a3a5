#!/usr/bin/env bash
# compile_c.sh LANGUAGE COMPILER FILE...: builds each C file that shiftdiv
# wrote with COMPILER, warnings as errors, as C99 (LANGUAGE c) or as C++17
# (LANGUAGE c++), together with a main that calls every function it defines,
# then runs the result. LANGUAGE c16 only compiles, as C99 for a target whose
# int has 16 bits (MSP430, which clang always has), where a uint16_t is
# promoted to a 16-bit type and a shift by 16 or more is undefined.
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
for file in "$@"; do
  n=$((n + 1))
  run=$(basename "$file")
  file=$(realpath "$file")
  names=$(sed -n 's/^static inline [a-z0-9_]* \(shiftdiv_[a-z]*_[0-9]*_[0-9]*\)(.*/\1/p' "$file")
  count=$(printf '%s\n' "$names" | grep -c .)
  if [ "$count" = 0 ]; then
    echo "FAIL $run: no function in the output"
    failed=1
    continue
  fi
  # Each function behind a wrapper of its own, called through a table: the
  # optimiser sees every function once and no single huge body.
  {
    printf '#include "%s"\n#include <stddef.h>\n\n' "$file"
    printf '%s\n' "$names" |
      sed 's/.*/static uint64_t call_&(uint64_t x) { return (uint64_t)&(x); }/'
    printf '\nstatic uint64_t (*const calls[])(uint64_t) = {\n'
    printf '%s\n' "$names" | sed 's/.*/    call_&,/'
    printf '};\n\nint main(void)\n{\n'
    printf '    volatile uint64_t x = 0x123456789abcdefull;\n    uint64_t sink = 0;\n'
    printf "    size_t i;\n"
    printf '    for (i = 0; i < sizeof calls / sizeof calls[0]; ++i) sink += calls[i](x);\n'
    printf '    return sink == 0x5eedull;\n}\n'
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
