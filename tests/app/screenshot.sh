#!/bin/sh
# Starts the stand-in and the real application under Xvfb and saves a picture of the screen
# to the build directory, so anyone can look at it. Fails when the application does not come
# up, dies, reports a QML error, or draws nothing.
# Usage: screenshot.sh <brinvale> <standin> <cert dir> <data dir> <port> <out.png>
set -eu
app=$1 standin=$2 certs=$3 data=$4 port=$5 out=$6
home=$(mktemp -d)
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
export QTWEBENGINE_DISABLE_SANDBOX=1
unset QT_QPA_PLATFORM
rm -f "$out"
"$standin" --port "$port" --cert "$certs/cert.pem" --key "$certs/key.pem" --data "$data" >"$home/standin.log" 2>&1 &
standin_pid=$!
trap 'kill $standin_pid 2>/dev/null || true; rm -rf "$home"' EXIT
xvfb-run -a -s "-screen 0 1360x900x24" sh -c '
  "$1" >"$3/app.log" 2>&1 & app=$!
  sleep 8
  kill -0 $app || { echo "the application exited early"; cat "$3/app.log"; exit 1; }
  xwd -root -silent | convert xwd:- "$2"
  kill $app' sh "$app" "$out" "$home"
if grep -E '^(qrc|file):' "$home/app.log"; then
  echo "the application reported QML errors"
  exit 1
fi
colours=$(convert "$out" -format %k info:)
echo "saved $out ($colours colours)"
[ "$colours" -gt 16 ]
