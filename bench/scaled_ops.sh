#!/usr/bin/env bash
# The operation counts of the scaled products of doc/scaled-products.md:
#   bash bench/scaled_ops.sh SHIFTDIV
set -euo pipefail
B=$1
echo "| constant | B | rounding | unsigned ops (type) | signed ops (type) | max_error (unsigned) |"
echo "|---|---:|---|---:|---:|---|"
for m in 3300/4096 9/5 2.54 0.70710678; do for b in 16 32; do
  u=$($B -m $m -b $b -f json); s=$($B -m $m -b $b -s -f json)
  python3 - "$m" "$b" "$u" "$s" <<'PY'
import json, sys
m, b, u, s = sys.argv[1], sys.argv[2], json.loads(sys.argv[3]), json.loads(sys.argv[4])
print("| %s | %s | %s | %d (%s) | %d (%s) | %s |" % (m, b, u["round"], u["ops"], u["type"], s["ops"], s["type"], u["max_error"]))
PY
done; done
