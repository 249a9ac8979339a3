#!/usr/bin/env bash
# Configures a build folder: the first time with Ninja (whose builds skip unchanged generated
# QML code, where Makefiles regenerate all of it each time), later only when settings are given.
# Usage: scripts/configure.sh <build dir> [cmake -D settings...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -G Ninja -S . -B "$dir" "${launcher[@]}" "$@" >/dev/null
elif [ $# -gt 0 ]; then
  cmake -S . -B "$dir" "$@" >/dev/null
fi
