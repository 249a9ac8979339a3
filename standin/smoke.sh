#!/usr/bin/env bash
# Quick hand check of the stand-in over real TLS with curl: starts it with the test control,
# runs a sign-in round trip and a few reads, writes and scripts, prints the answers, stops it.
# Exits non-zero when an answer is not the expected one, so a broken stand-in shows.
# Usage: standin/smoke.sh [build dir]   (default: build)
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
C=$build/standin-cert
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$build/standin/brinvale-standin" --port 0 --cert "$C/cert.pem" --key "$C/key.pem" --test-control >"$tmp/out" &
pid=$!
for _ in $(seq 100); do grep -q listening "$tmp/out" && break; sleep 0.1; done
grep -q listening "$tmp/out" || { echo "the stand-in did not start"; exit 1; }
B=https://localhost:$(sed -n 's/listening on //p' "$tmp/out")
cu() { curl -s --cacert "$C/cert.pem" -b "$tmp/jar" -c "$tmp/jar" "$@"; echo; }
failed=0
api() { echo "--- $1"; cu -w ' [%{http_code}]' "${@:2}" "$B/api/mobile.php?action=$1"; }
# expect <HTTP status> <action> [curl args...]: one call whose status must match.
expect() {
  local out; out=$(api "${@:2}"); echo "$out"
  case "$out" in *" [$1]") ;; *) echo "!!! expected HTTP $1"; failed=1 ;; esac
}
csrf() { cu "$B/api/mobile.php?action=bootstrap" | python3 -c 'import json,sys;print(json.load(sys.stdin)["data"]["csrf"])'; }

expect 200 bootstrap
T=$(csrf)
api home | head -c 300; echo
api 'title&id=85' | head -c 300; echo
expect 403 watchlist -d "action=watchlist&csrf=wrong&id=3&saved=1"
expect 401 watchlist -d "action=watchlist&csrf=$T&id=3&saved=1"
expect 200 login -d "action=login&csrf=$T&email=demo%40brinvale.test&password=brinvale-demo"
T=$(csrf)
expect 200 watchlist -d "action=watchlist&csrf=$T&id=3&saved=1"
expect 200 progress -d "action=progress&csrf=$T&id=5&episode=0&position=600&duration=6000"
api library | head -c 300; echo
api 'sources&id=85&episode=0'
api 'catalog&page=2&q=&type=movie&genre=&year=&sort=az' | head -c 200; echo
expect 200 'app_release&platform=mac&installed=300'
expect 200 logout -d "action=logout&csrf=$T"
for p in poster/3 backdrop/3 person/4 noise/1 broken/1 poster/9999; do
  curl -s --cacert "$C/cert.pem" -o /dev/null -w "/img/$p.png %{http_code} %{size_download} bytes\n" "$B/img/$p.png"
done
cu -d '{"action":"home","status":500,"body":"<html>down</html>"}' "$B/__control/script"
expect 500 home
cu -d '{"action":"/img/poster/3.png","drop":true}' "$B/__control/script"
curl -s --cacert "$C/cert.pem" -o /dev/null -w "dropped: %{errormsg}\n" "$B/img/poster/3.png"
cu "$B/__control/log" | python3 -c 'import json,sys;l=json.load(sys.stdin);print(len(l),"requests logged; last:",l[-1]["path"])'
kill -TERM "$pid"; wait "$pid"; status=$?
echo "stand-in exit status $status"
[ "$status" -eq 0 ] && [ "$failed" -eq 0 ]
