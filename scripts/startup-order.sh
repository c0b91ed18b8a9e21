#!/usr/bin/env bash
# Lists the app library's functions that run from exec to the sign-in screen
# (offscreen, and under X: the display given in DISPLAY, else an Xvfb of its
# own when there is one) into cmake/startup_functions.txt, and those that a
# signed-in session runs besides on its way through every destination (the
# account scripts/run.sh serves, each destination opened by a link handed to
# the running client, then every entry of the rail clicked through the test
# automation plug-in) into cmake/session_functions.txt; the release link
# places them together. Run it on a release build after a change to what the
# start or the destinations do, with the plug-in built
# (cmake --build <build> --target velquin_automation):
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
plugins="$(dirname "$bin")/test-plugins"
[ -f "$plugins/generic/libvelquin_automation.so" ] || {
  echo "startup-order: the rail is clicked through $plugins/generic/libvelquin_automation.so;" \
    "build it with: cmake --build $(dirname "$bin") --target velquin_automation" >&2
  exit 1
}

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

# The X display: the one given, else an Xvfb started for a profile and ended after it.
display="${DISPLAY:-}"
xvfb=""
if [ -z "$display" ] && command -v Xvfb >/dev/null; then
  for n in $(seq 90 189); do
    [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }
  done
  own_x=1
fi
start_x() {
  [ -n "${own_x:-}" ] || return 0
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
}
stop_x() {
  [ -n "$xvfb" ] || return 0
  kill "$xvfb"
  wait "$xvfb" || true
  xvfb=""
}

profile offscreen
if [ -n "$display" ]; then
  start_x
  DISPLAY="$display" profile xcb
  stop_x
fi

# A signed-in session under callgrind: the stand-in account on the API port
# the build was made with, its printed sign-in stored as the session, then
# every destination by links and every rail entry by clicks; the profile is
# dumped before the client is stopped.
profile_session() {
  local platform="$1" home="$work/session-$1"
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  run_in_session env HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/config" \
    XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" QT_QPA_PLATFORM="$platform" \
    VELQUIN_TRACE_ROUTES=1 python3 - "$bin" "$work/session/$platform.out" "$plugins" <<'WALK'
import json, os, re, signal, socket, subprocess, sys, time, urllib.request
bin_dir, out, plugins = sys.argv[1], sys.argv[2], sys.argv[3]
# Only the profiled client loads the plug-in: a later start that hands a link
# over would take its socket.
socket_path = os.path.join(os.environ["XDG_RUNTIME_DIR"], "automation")
driven = dict(os.environ, QT_PLUGIN_PATH=plugins, QT_QPA_GENERIC_PLUGINS="velquinautomation",
              VELQUIN_AUTOMATION_SOCKET=socket_path)
client = os.path.join(bin_dir, "Velquin")
with open(os.path.join(os.path.dirname(bin_dir), "CMakeCache.txt")) as f:
    api = next(l.split("=", 1)[1].strip() for l in f if l.startswith("VELQUIN_API_URL:"))
port = int(re.match(r"http://127\.0\.0\.1:(\d+)/", api).group(1))
service = subprocess.Popen([os.path.join(bin_dir, "velquin-fake-service"), "--port", str(port),
                            "--control-port", "0"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), 0.1).close()
            break
        except OSError:
            time.sleep(0.05)
    # The sign-in the stand-in account prints (tools/fake_service/stand_in_account.h).
    request = urllib.request.Request(f"{api}/auth/signin", method="POST",
                                     data=json.dumps({"email": "ada@example.com",
                                                      "password": "Velquin-sample-1"}).encode(),
                                     headers={"Content-Type": "application/json"})
    tokens = json.load(urllib.request.urlopen(request, timeout=10))
    for key, value in (("auth_token", tokens["access_token"]), ("auth_refresh_token", tokens["refresh_token"]),
                       ("auth_user_id", tokens["user_id"])):
        subprocess.run(["secret-tool", "store", "--label=Velquin", "user", key, "server", "Velquin", "type",
                        "plaintext"], input=value.encode(), check=True)
    log_path = os.path.join(os.environ["HOME"], "session.log")
    with open(log_path, "wb") as log:
        p = subprocess.Popen(["valgrind", "-q", "--tool=callgrind", "--demangle=no",
                              f"--callgrind-out-file={out}", client],
                             env=driven, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
    deadline = time.monotonic() + 600
    while b"Velquin route: /build" not in open(log_path, "rb").read():
        if time.monotonic() > deadline or p.poll() is not None:
            sys.exit("startup-order: the signed-in frame never showed")
        time.sleep(0.5)
    for link in ["dashboard", "conversation/conv-t1", "actions", "phone", "profile?tab=0", "profile?tab=1",
                 "profile?tab=2", "profile?tab=3", "job/job-multi", "settings/integrations",
                 "settings/security", "build"]:
        subprocess.run([client, "velquin://app/" + link], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120)
        time.sleep(12)
    # Then the rail as a user clicks it (its sub-entries show once their
    # destination is chosen), through the plug-in's socket.
    driver = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    driver.connect(socket_path)
    driver.settimeout(300)
    answers = driver.makefile("rb")
    def ask(**request):
        driver.sendall(json.dumps(request).encode() + b"\n")
        return json.loads(answers.readline())
    clicked = []
    while True:
        shown = [c["object"] for c in ask(cmd="controls")["controls"] if not c.get("underModal") and
                 (c["object"].startswith("nav.") and c["object"] not in ("nav.rail", "nav.compactBar") or
                  c["object"] == "rail.settings")]
        todo = [name for name in shown if name not in clicked]
        if not todo:
            break
        clicked.append(todo[0])
        ask(cmd="click", name=todo[0])
        time.sleep(12)
    driver.close()
    subprocess.run(["callgrind_control", "-d", str(p.pid)], stdout=subprocess.DEVNULL, check=True)
    time.sleep(5)
    p.send_signal(signal.SIGTERM)
    p.wait(120)
finally:
    service.terminate()
    service.wait()
WALK
}

mkdir -p "$work/session"
if [ -n "$display" ]; then
  start_x
  DISPLAY="$display" profile_session xcb
  stop_x
else
  profile_session offscreen
fi

# The functions ("fn=") of the library's object ("ob="), with callgrind's
# name compression and recursion marks undone: those of the start, then
# those the session runs besides.
list_functions() {
python3 - "$@" <<'PY'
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
}
list_functions "$root/cmake/startup_functions.txt" "$work"/*.out
list_functions "$work/session.txt" "$work"/session/*.out*
LC_ALL=C comm -23 "$work/session.txt" "$root/cmake/startup_functions.txt" >"$root/cmake/session_functions.txt"
echo "startup-order: $(wc -l <"$root/cmake/session_functions.txt") functions of the session besides"
