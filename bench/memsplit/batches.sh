#!/bin/bash
# How Qt's renderer batches Home (and the plain yardstick page) at one moment: the opaque and alpha batches and nodes of the
# last frame drawn, and from the last full rebuild, per material type and per batch root, how
# many batches hold a single node.
# Usage (inside the benchmark's session wrapper, as for bench_home):
#   bench/memsplit/batches.sh <build dir> <out folder> [home|settled]
# bench_home then stops after the first measured launch (on purpose).
set -u
build=$(cd "$1" && pwd); out=$2; stage=${3:-settled}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"; out=$(cd "$out" && pwd)
MEMSPLIT_STAGE=$stage MEMSPLIT_OUT=$out BRINVALE_BENCH_DUMP=$out BRINVALE_BENCH_WRAP=$here/wrap.sh \
  MEMSPLIT_BATCHES=1 BRINVALE_BENCH_SHORT=1 "$build/bench/bench_home" > "$out/bench.txt" 2> "$out/bench.err"
for f in "$out"/bench_home.*.render "$out"/bench_homeplain_bare.*.render; do
  echo "== ${f##*/}"; python3 "$here/batches.py" "$f"
done | tee "$out/batches.txt"
