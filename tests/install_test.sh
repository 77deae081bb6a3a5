#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that the program and
# its manual page land where they belong, that the program runs from there
# and that the page renders without a single warning.
set -u
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install"
program=$prefix/bin/shiftdiv
page=$prefix/share/man/man1/shiftdiv.1
[ -x "$program" ] || fail "no executable $program"
[ -f "$page" ] || fail "no manual page $page"

out=$(printf '2 1 4 10 N\n' | "$program") || fail "installed program failed"
grep -qx 'x / 10 =  x>>3 - x>>5 + x>>7 - x>>9' <<<"$out" ||
  fail "installed program did not convert"

command -v groff >/dev/null || fail "groff is needed to check the manual page"
warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed: $warnings"
[ -z "$warnings" ] || fail "groff warns: $warnings"
echo "ok: installed bin/shiftdiv and share/man/man1/shiftdiv.1"
