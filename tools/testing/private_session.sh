#!/bin/sh
# Runs one test process in a D-Bus session and keyring of its own, under a
# home of its own, so that ctest can run several side by side: each owns the
# notification server's well-known name and its secrets alone.
#   tools/testing/private_session.sh <program> [args...]
set -eu
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM
mkdir -p "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime"
export XDG_DATA_HOME="$scratch/home/.local/share" XDG_CONFIG_HOME="$scratch/home/.config"
export XDG_CACHE_HOME="$scratch/home/.cache"
dbus-run-session -- sh -c '
  eval "$(printf %s velquin-test-keyring | gnome-keyring-daemon --unlock --components=secrets)"
  export GNOME_KEYRING_CONTROL
  exec "$@"
' sh "$@"
