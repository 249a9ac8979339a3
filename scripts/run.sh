#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the client and the stand-in service, starts the
# stand-in on loopback and opens the application against it. Usage: scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
# Configure once; later builds re-run CMake by themselves when a CMake file changes.
[ -f build/CMakeCache.txt ] || cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target brinvale brinvale-standin
port=$(grep -E '^BRINVALE_STANDIN_PORT:' build/CMakeCache.txt | cut -d= -f2)
./build/standin/brinvale-standin --port "$port" --cert build/standin-cert/cert.pem \
  --key build/standin-cert/key.pem --data standin/data &
standin=$!
trap 'kill $standin 2>/dev/null || true' EXIT
# Wait until the stand-in accepts connections.
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
# The web engine refuses to run as root with its sandbox on.
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
./build/src/brinvale
