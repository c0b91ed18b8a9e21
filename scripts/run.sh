#!/usr/bin/env bash
# Installs what is missing, builds the client and starts it. When the build's
# API address is the local default and nothing answers there, the stand-in
# account serves it while the client runs, and its sample sign-in is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release
cmake --build --preset release

bin=build/release/bin
api=$(sed -n 's/^VELQUIN_API_URL:STRING=//p' build/release/CMakeCache.txt)
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

stand_in=
stop_stand_in() {
  if [ -n "$stand_in" ]; then
    kill "$stand_in" 2>/dev/null || true
    wait "$stand_in" 2>/dev/null || true
  fi
}
if [ "$api" = "http://127.0.0.1:8787/api/v1" ] && ! listening 8787; then
  log=build/release/stand-in.log
  "$bin/velquin-fake-service" --port 8787 --control-port 8788 >"$log" 2>&1 &
  stand_in=$!
  trap stop_stand_in EXIT
  # It prints its API base, the sign-in and its control once it serves.
  for _ in $(seq 100); do
    grep -q '^control:' "$log" && break
    sleep 0.1
  done
  if ! grep -q '^control:' "$log"; then
    echo "The stand-in account did not start (see $log)." >&2
    exit 1
  fi
  echo "Nothing answered at $api, so the stand-in account does until the client ends."
  # Its sign-in and control lines.
  sed -n '2,3p' "$log"
fi
"$bin/Velquin" "$@"
