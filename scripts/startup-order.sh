#!/usr/bin/env bash
# Lists the app library's functions that run from exec to the sign-in screen
# (offscreen, and under Xvfb when there is one) into cmake/startup_functions.txt,
# which the release link places together. Run it on a release build after a
# change to what the start does:
#   scripts/startup-order.sh [bin-dir]      (default build/release/bin)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$(cd "${1:-$root/build/release/bin}" && pwd)"
command -v valgrind >/dev/null || { echo "startup-order: valgrind is needed" >&2; exit 1; }
# callgrind names only the functions that lie in .text, so the profile needs a
# build without the placement: configure it with -DVELQUIN_STARTUP_ORDER=OFF.
if readelf -SW "$bin/libapp.so" | grep -q '\.text\.startup_path'; then
  echo "startup-order: $bin/libapp.so is already ordered; build it with -DVELQUIN_STARTUP_ORDER=OFF" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A bus and an unlocked keyring of their own, as a desktop session has; the
# keyring keeps its files in the scratch folder.
run_in_session() {
  mkdir -p "$work/keyring"
  HOME="$work/keyring" XDG_DATA_HOME="$work/keyring" dbus-run-session -- sh -c \
    'eval "$(printf %s order | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null; exec "$0" "$@"' \
    "$@"
}

# One start of a new home, then the counted one under callgrind.
profile() {
  local platform="$1" home="$work/home-$1"
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  run_in_session env HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" QT_QPA_PLATFORM="$platform" VELQUIN_STARTUP_MILESTONES=1 \
    VELQUIN_QUIT_AT_MILESTONE=sign-in-ready \
    sh -c '"$0" >/dev/null 2>&1; exec valgrind -q --tool=callgrind --demangle=no --callgrind-out-file="$1" "$0" \
      >/dev/null 2>&1' "$bin/Velquin" "$work/$platform.out"
}

profile offscreen
if command -v Xvfb >/dev/null && [ -z "${DISPLAY:-}" ]; then
  display=""
  for n in $(seq 90 189); do
    [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }
  done
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
  DISPLAY="$display" profile xcb
  kill "$xvfb"
  wait "$xvfb" || true
fi

# The functions ("fn=") of the library's object ("ob="), with callgrind's
# name compression and recursion marks undone.
python3 - "$root/cmake/startup_functions.txt" "$work"/*.out <<'PY'
import re, sys

def section_names(fn):
    """The names whose .text.<name> section holds fn: a complete constructor or
    destructor shares the section of the base one, a thunk that of its target."""
    thunk = re.match(r"_ZT(?:hn?\d+_|vn?\d+_n?\d+_)(.+)", fn)
    if thunk:
        fn = "_Z" + thunk.group(1)
    yield fn
    if "C1E" in fn or "D1E" in fn:
        yield fn.replace("C1E", "C2E").replace("D1E", "D2E")

names = set()
for path in sys.argv[2:]:
    objects, functions, current = {}, {}, None
    for line in open(path, errors="replace"):
        m = re.match(r"(c?ob|c?fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
        if not m:
            continue
        kind, key, name = m.groups()
        table = objects if kind.endswith("ob") else functions
        if name:
            table[key] = name
        if kind == "ob":
            current = objects.get(key, "")
        elif kind == "fn" and current.endswith("/libapp.so"):
            fn = re.sub(r"'\d+$", "", functions[key])
            if not fn.startswith("0x"):
                names.update(section_names(fn))
if not names:
    sys.exit("startup-order: no function of libapp.so was seen")
with open(sys.argv[1], "w") as out:
    out.write("".join(n + "\n" for n in sorted(names)))
print(f"startup-order: {len(names)} functions")
PY
