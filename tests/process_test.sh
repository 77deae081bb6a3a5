#!/usr/bin/env bash
# Runs the built program on every NAME.in in a folder and checks that standard
# output is NAME.out byte for byte, the exit status is NAME.status and nothing
# at all reaches standard error. Then checks that output which cannot be
# written (a full device) ends the program with status 1, silently.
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

if [ -w /dev/full ]; then
  "$exe" <"$dir/divide_10_by_count.in" >/dev/full 2>"$work/err"
  status=$?
  if [ "$status" != 1 ] || [ -s "$work/err" ]; then
    echo "FAIL full output: exit status $status, expected 1 and no error text"
    failed=1
  else
    echo "ok full output"
  fi
fi
exit "$failed"
