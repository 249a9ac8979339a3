#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/fuzz_*.cpp; clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each for the given number of seconds,
# at most two at a time, from seeds written by the stand-in service. Prints each target's
# executions; fails when any target finds a crash, a hang or a broken property.
# Usage: scripts/fuzz.sh [seconds-per-target]   (default 300)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-300}
dir="$root/build-fuzz"
parallel=2

./scripts/setup-deps.sh
if [ ! -f "$dir/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$dir" -DBRINVALE_FUZZ=ON -DBRINVALE_TESTS=OFF \
    -DBRINVALE_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$dir" -j"${JOBS:-$(nproc)}"

# Seeds: the stand-in's answers, every object inside them, the release notes; plus the
# small hand-made seeds of a target in fuzz/seeds/<target>/ when it has some.
rm -rf "$dir/seeds"
"$dir/standin/brinvale-standin" --dump-seeds "$dir/seeds" --data "$root/standin/data" >/dev/null

mkdir -p "$dir/corpus" "$dir/crashes" "$dir/logs"
targets=()
for f in "$root"/fuzz/fuzz_*.cpp; do
  targets+=("$(basename "$f" .cpp)")
done

# Which generated seeds each target starts from (whole answers are large: only where the
# target reads whole answers).
seed_kinds() {  # <target>
  case $1 in
    fuzz_releasenotes) echo notes ;;
    fuzz_updateoffer) echo objects ;;
    *) echo answers objects ;;
  esac
}

run_one() {  # <target>
  local name=$1 seeds=() kind
  for kind in $(seed_kinds "$name"); do seeds+=("$dir/seeds/$kind"); done
  [ -d "$root/fuzz/seeds/$name" ] && seeds+=("$root/fuzz/seeds/$name")
  # A dictionary of its own (fuzz/<target>.dict), else the JSON one.
  local dict="$root/fuzz/$name.dict"
  [ -f "$dict" ] || dict="$root/fuzz/common.dict"
  mkdir -p "$dir/corpus/$name"
  local rc=0
  ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$dir/fuzz/$name" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 -max_len=8192 -dict="$dict" \
      -print_final_stats=1 -artifact_prefix="$dir/crashes/$name-" \
      "$dir/corpus/$name" "${seeds[@]}" >"$dir/logs/$name.log" 2>&1 || rc=$?
  echo "$rc" >"$dir/logs/$name.rc"
}

echo "== fuzzing ${#targets[@]} targets for ${seconds} s each"
running=0
for name in "${targets[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

failed=0
for name in "${targets[@]}"; do
  log="$dir/logs/$name.log"
  rc=$(cat "$dir/logs/$name.rc" 2>/dev/null || echo 1)
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo "?")
  corpus=$(find "$dir/corpus/$name" -type f | wc -l)
  if [ "$rc" = 0 ]; then
    printf '%-24s %12s executions  corpus %6s  no crash\n' "$name" "$execs" "$corpus"
  else
    failed=1
    printf '%-24s %12s executions  corpus %6s  FAILED (exit %s), log: %s\n' "$name" "$execs" "$corpus" "$rc" "$log"
    grep -E 'ERROR: |runtime error|property failed|Qt message during fuzzing|Test unit written to' "$log" | head -8 | sed 's/^/    /' || true
  fi
done
exit "$failed"
