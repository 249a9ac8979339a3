#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the client plainly and with sanitizers,
# and runs every test against the stand-in service. Usage: scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
./scripts/setup-deps.sh
jobs=$(nproc)

build_and_test() {  # <build dir> <cmake args...>
  local dir=$1; shift
  # Configure once; later builds re-run CMake by themselves when a CMake file changes.
  [ -f "$dir/CMakeCache.txt" ] || ./scripts/configure.sh "$dir" "$@"
  cmake --build "$dir" -j"$jobs"
  # A private HOME, session bus and unlocked keyring per run: settings, caches and the
  # secret store never touch the user's own.
  local home
  home=$(mktemp -d)
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" \
    timeout 2400 dbus-run-session -- sh -c '
      mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
      echo -n brinvale | gnome-keyring-daemon --unlock --components=secrets >/dev/null
      ctest --test-dir "$0" --output-on-failure -j2 --timeout 300' "$dir"
  rm -rf "$home"
}

echo "== plain build"
build_and_test "$root/build"
echo "== sanitizer build (address, undefined)"
build_and_test "$root/build-asan" -DBRINVALE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
# What the README promises beyond the tests: the benchmarks run (briefly) and the stand-in's
# smoke check passes.
echo "== benchmarks (short run)"
./scripts/bench.sh --short
echo "== stand-in smoke check"
./standin/smoke.sh >/dev/null
echo "== run.sh refuses a taken port"
./scripts/check-run.sh
echo "== fuzz targets (20 s each)"
./scripts/fuzz.sh 20
echo "All tests passed."
