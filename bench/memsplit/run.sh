#!/bin/bash
# The live heap of Home and of the plain yardstick page at one moment, split by part.
# Usage (inside the benchmark's session wrapper, as for bench_home):
#   bench/memsplit/run.sh <build dir> <out folder> [home|settled]
# Needs heaptrack. bench_home then stops after the first measured launch (on purpose).
set -u
build=$(cd "$1" && pwd); out=$2; stage=${3:-settled}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"; out=$(cd "$out" && pwd)
MEMSPLIT_STAGE=$stage MEMSPLIT_OUT=$out BRINVALE_BENCH_DUMP=$out BRINVALE_BENCH_WRAP=$here/wrap.sh \
  BRINVALE_BENCH_SHORT=1 "$build/bench/bench_home" > "$out/bench.txt" 2> "$out/bench.err"
cd "$out" || exit 1
for f in *.raw; do
  # The yardstick's command line (every picture's path) is too long for the interpreter's line.
  awk 'NR==3 { print substr($0, 1, 200); next } { print }' "$f" \
    | /usr/lib/heaptrack/libexec/heaptrack_interpret | gzip > "${f%.raw}.gz" && rm -f "$f"
done
for f in *.gz; do
  heaptrack_print -f "$f" --flamegraph-cost-type leaked -F "${f%.gz}.folded" > /dev/null 2>&1
done
home=$(ls bench_home.*.folded | head -1); plain=$(ls bench_homeplain_bare.*.folded | head -1)
hp=$(echo "$home" | cut -d. -f2); pp=$(echo "$plain" | cut -d. -f2)
python3 "$here/split.py" "$home" "$hp-$stage.smaps" "$plain" "$pp-plain.smaps" | tee split.txt
