#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the client and the stand-in service, starts the
# stand-in on loopback and opens the application against it. Usage: scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
./scripts/configure.sh build
cmake --build build -j"$(nproc)" --target brinvale brinvale-standin
port=$(grep -E '^BRINVALE_STANDIN_PORT:' build/CMakeCache.txt | cut -d= -f2)

# The application must talk to our stand-in and nothing else: refuse to start when the port
# is taken, and stop when the stand-in does not come up.
port_holder() {
  ss -H -ltnp "sport = :$port" 2>/dev/null | grep -o 'users:(([^)]*' | sed 's/users:((//' | head -n 1
}
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  holder=$(port_holder)
  echo "run.sh: port $port is already in use${holder:+ by $holder}." >&2
  echo "Stop that program (an earlier stand-in or application run?) and run scripts/run.sh again." >&2
  exit 1
fi
log=$(mktemp)
./build/standin/brinvale-standin --port "$port" --cert build/standin-cert/cert.pem \
  --key build/standin-cert/key.pem --data standin/data >"$log" 2>&1 &
standin=$!
trap 'kill $standin 2>/dev/null || true; rm -f "$log"' EXIT
# Wait until the stand-in accepts connections, as long as it runs.
up=""
for _ in $(seq 100); do
  kill -0 "$standin" 2>/dev/null || break
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then up=1; break; fi
  sleep 0.1
done
if [ -z "$up" ] || ! kill -0 "$standin" 2>/dev/null; then
  echo "run.sh: the stand-in service did not start on port $port:" >&2
  sed 's/^/  /' "$log" >&2
  echo "Check the message above (a port in use, a missing certificate under build/standin-cert," >&2
  echo "the data folder standin/data), mend it and run scripts/run.sh again." >&2
  exit 1
fi
# The web engine refuses to run as root with its sandbox on.
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
./build/src/brinvale
