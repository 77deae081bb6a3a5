#!/usr/bin/env bash
# Runs the built program on every NAME.in in a folder and checks that standard
# output is NAME.out byte for byte, the exit status is NAME.status and nothing
# at all reaches standard error.
set -u
exe=$1
dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for input in "$dir"/*.in; do
  name=$(basename "$input" .in)
  ok=1
  "$exe" <"$input" >"$work/out" 2>"$work/err"
  status=$?
  if ! cmp -s "$work/out" "$dir/$name.out"; then
    echo "FAIL $name: transcript differs"
    diff "$dir/$name.out" "$work/out" | head -20
    ok=0
  fi
  if [ "$status" != "$(cat "$dir/$name.status")" ]; then
    echo "FAIL $name: exit status $status, expected $(cat "$dir/$name.status")"
    ok=0
  fi
  if [ -s "$work/err" ]; then
    echo "FAIL $name: wrote to standard error"
    ok=0
  fi
  if [ "$ok" = 1 ]; then echo "ok $name"; else failed=1; fi
done
exit "$failed"
