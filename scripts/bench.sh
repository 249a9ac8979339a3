#!/usr/bin/env bash
# Builds the benchmarks in the plain build and runs them all, each printing its figures next to
# their targets. Nothing is asserted: a benchmark fails only when it cannot run.
# Usage: scripts/bench.sh [--short]    (--short: fewer rounds, only to prove they still run)
set -euo pipefail
cd "$(dirname "$0")/.."
short=""
[ "${1:-}" = "--short" ] && short=1
./scripts/setup-deps.sh
# Configure (or refresh) the plain build with the benchmarks on.
./scripts/configure.sh build -DBRINVALE_BENCH=ON
cmake --build build -j"$(nproc)" --target benchmarks brinvale brinvale-standin

# Private folders and session bus, as for the tests; a display for the ones that draw.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run"
export BRINVALE_STANDIN="$PWD/build/standin/brinvale-standin" \
  BRINVALE_STANDIN_CERT_DIR="$PWD/build/standin-cert" BRINVALE_STANDIN_DATA="$PWD/standin/data"
[ -n "$short" ] && export BRINVALE_BENCH_SHORT=1
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

failed=0
for bench in build/bench/bench_*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  name=$(basename "$bench")
  # Helper programs that a benchmark launches, not benchmarks of their own.
  case "$name" in *_bare) continue ;; esac
  echo "== $name"
  start=$SECONDS
  # An unlocked keyring of its own: a locked one would ask for a password nobody can see.
  if ! timeout 900 dbus-run-session -- sh -c '
      echo -n brinvale | gnome-keyring-daemon --unlock --components=secrets >/dev/null
      exec xvfb-run -a -s "-screen 0 1400x900x24" "$0"' "$bench"; then
    echo "$name did not run to its end" >&2
    failed=1
  fi
  echo "   ($((SECONDS - start)) s)"
done
exit $failed
