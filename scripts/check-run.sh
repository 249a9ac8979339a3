#!/usr/bin/env bash
# Proves that scripts/run.sh refuses to open the window when the stand-in's port is taken:
# it must fail within seconds, name the port, and leave no process of its own behind.
# run.sh runs in a session of its own, so what it started is told apart from every other
# program on the machine (an application a developer runs meanwhile, a second clone's).
set -euo pipefail
cd "$(dirname "$0")/.."
port=$(grep -E '^BRINVALE_STANDIN_PORT:' build/CMakeCache.txt | cut -d= -f2)
python3 -c 'import socket,sys,time
s=socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(); time.sleep(120)' "$port" &
holder=$!
work=$(mktemp -d)
sid=""
# Processes whose session is run.sh's, by PID.
session_members() {
  local stat line rest
  [ -n "$sid" ] || return 0
  for stat in /proc/[0-9]*/stat; do
    { read -r line <"$stat"; } 2>/dev/null || continue
    rest=${line##*) }  # the fields after the command name, which may hold spaces
    read -r state _ _ session _ <<<"$rest"
    # An ended process waiting for its parent to collect it is no longer running.
    [ "$state" != Z ] && [ "$session" = "$sid" ] && echo "${stat//[!0-9]/}"
  done
  return 0
}
cleanup() {
  local pid
  for pid in $(session_members); do kill "$pid" 2>/dev/null || true; done
  kill "$holder" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done

start=$SECONDS
# The shell that setsid starts leads the new session: its PID is the session's id.
setsid -w bash -c 'echo $$ >"$0/sid"; exec timeout 60 ./scripts/run.sh' "$work" >"$work/out" 2>&1 &
runner=$!
status=0
wait "$runner" || status=$?
sid=$(cat "$work/sid" 2>/dev/null || true)
[ -n "$sid" ] || { echo "could not start run.sh in a session of its own"; exit 1; }
out=$(cat "$work/out")
if [ "$status" -eq 0 ]; then
  echo "run.sh started although port $port was taken"; exit 1
fi
echo "$out" | tail -n 3
echo "$out" | grep -q "port $port is already in use" || { echo "run.sh did not name the port"; exit 1; }
[ $((SECONDS - start)) -le 30 ] || { echo "run.sh took $((SECONDS - start)) s to give up"; exit 1; }
left=$(session_members)
if [ -n "$left" ]; then
  echo "run.sh left processes behind:"
  for pid in $left; do echo "  $pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"; done
  exit 1
fi
echo "run.sh refuses a taken port: ok"
