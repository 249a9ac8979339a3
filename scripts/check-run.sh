#!/usr/bin/env bash
# Proves that scripts/run.sh refuses to open the window when the stand-in's port is taken:
# it must fail within seconds, name the port, and leave no application behind.
set -euo pipefail
cd "$(dirname "$0")/.."
port=$(grep -E '^BRINVALE_STANDIN_PORT:' build/CMakeCache.txt | cut -d= -f2)
python3 -c 'import socket,sys,time
s=socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(); time.sleep(120)' "$port" &
holder=$!
trap 'kill $holder 2>/dev/null || true' EXIT
for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
start=$SECONDS
if out=$(timeout 60 ./scripts/run.sh 2>&1); then
  echo "run.sh started although port $port was taken"; exit 1
fi
echo "$out" | tail -n 3
echo "$out" | grep -q "port $port is already in use" || { echo "run.sh did not name the port"; exit 1; }
[ $((SECONDS - start)) -le 30 ] || { echo "run.sh took $((SECONDS - start)) s to give up"; exit 1; }
if pgrep -f "build/src/brinvale$" >/dev/null; then echo "an application process was left"; exit 1; fi
echo "run.sh refuses a taken port: ok"
