#!/usr/bin/env bash
# What a user sees at start: the client against a bare Qt Widgets window of
# the same size (one 1280 x 720 label), timed on the monotonic clock from
# exec to
#   first screen   the first frame on screen that shows the splash (or the
#                  login when no splash is needed),
#   sign-in ready  the login on screen and taking input,
#   sign-in drawn  the first frame that draws the login (its fade or slide
#                  in shows it one animation step after it takes input),
# each against the bare window's first frame: interleaved runs, medians,
# peak memory at the sign-in screen and resident memory after idling there.
# Offscreen, and under an X server (Xvfb) when one can be started. Every
# platform gets its own home, warmed by one start that is not counted.
#   scripts/startup-bench.sh <bin-dir> [runs] [idle-seconds]
set -euo pipefail
bin="$(cd "${1:?bin dir}" && pwd)"
runs="${2:-9}"
idle="${3:-5}"

# A desktop session has a bus and an unlocked keyring, which the client
# reads at start; give the runs a private one of each.
if [ -z "${VELQUIN_BENCH_SESSION:-}" ] && command -v dbus-run-session >/dev/null &&
    command -v gnome-keyring-daemon >/dev/null; then
  export VELQUIN_BENCH_SESSION=1
  exec dbus-run-session -- sh -c \
    'eval "$(printf %s bench | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null; exec "$0" "$@"' \
    "$0" "$@"
fi

exec python3 - "$bin" "$runs" "$idle" <<'PY'
import os, shutil, signal, statistics, subprocess, sys, tempfile, time

bin_dir, runs, idle = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
client = os.path.join(bin_dir, "Velquin")
bare = os.path.join(bin_dir, "velquin-bare-label")
TIMEOUT = 60.0

def home_env(home, platform, display):
    env = dict(os.environ)
    for key in ("VELQUIN_QUIT_AT_ROUTE",):
        env.pop(key, None)
    run = os.path.join(home, "run")
    os.makedirs(run, mode=0o700, exist_ok=True)
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
               XDG_RUNTIME_DIR=run, QT_QPA_PLATFORM=platform, VELQUIN_STARTUP_MILESTONES="1")
    if display:
        env["DISPLAY"] = display
    return env

SIGN_IN = ("sign-in-ready", "sign-in-painted")

def start(program, env, quit_at):
    """Runs program until the milestones quit_at (or, with quit_at None, returns it running)."""
    if quit_at:
        env = dict(env, VELQUIN_QUIT_AT_MILESTONE=",".join(quit_at))
    else:
        env = {k: v for k, v in env.items() if k != "VELQUIN_QUIT_AT_MILESTONE"}
    t0 = time.monotonic_ns()
    p = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE)
    return t0, p

def read_milestones(p, t0, until):
    seen = {}
    deadline = time.monotonic() + TIMEOUT
    for raw in p.stderr:
        parts = raw.decode(errors="replace").split()
        if len(parts) == 3 and parts[0] == "velquin-milestone":
            seen[parts[1]] = (int(parts[2]) - t0) / 1e6
            if all(m in seen for m in until):
                break
        if time.monotonic() > deadline:
            break
    return seen

def timed(program, env, until):
    t0, p = start(program, env, until)
    seen = read_milestones(p, t0, until)
    p.stderr.read()
    try:
        _, status, usage = os.wait4(p.pid, 0)
    except ChildProcessError:
        status, usage = 1, None
    p.returncode = status
    if not all(m in seen for m in until):
        sys.exit(f"{os.path.basename(program)} never reached {until} (status {status})")
    return seen, usage.ru_maxrss / 1024.0

def idle_resident(env):
    t0, p = start(client, env, None)
    seen = read_milestones(p, t0, ("sign-in-ready",))
    if "sign-in-ready" not in seen:
        p.kill()
        p.wait()
        sys.exit("Velquin never reached sign-in-ready")
    time.sleep(idle)
    with open(f"/proc/{p.pid}/status") as f:
        rss = next(int(l.split()[1]) for l in f if l.startswith("VmRSS:")) / 1024.0
    p.send_signal(signal.SIGTERM)
    try:
        p.wait(10)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
    return rss

def bench(platform, display=None):
    home = tempfile.mkdtemp(prefix="velquin-bench-")
    try:
        env = home_env(home, platform, display)
        timed(client, env, SIGN_IN)  # the first start of a new home
        bare_ms, bare_mb, first_ms, ready_ms, drawn_ms, ready_mb = [], [], [], [], [], []
        for i in range(runs):
            order = ["client", "bare"] if i % 2 == 0 else ["bare", "client"]
            for which in order:
                if which == "bare":
                    seen, mb = timed(bare, env, ("first-frame",))
                    bare_ms.append(seen["first-frame"])
                    bare_mb.append(mb)
                else:
                    seen, mb = timed(client, env, SIGN_IN)
                    first_ms.append(seen["first-screen"])
                    ready_ms.append(seen["sign-in-ready"])
                    drawn_ms.append(seen["sign-in-painted"])
                    ready_mb.append(mb)
        idle_mb = statistics.median(idle_resident(env) for _ in range(3))
    finally:
        shutil.rmtree(home, ignore_errors=True)
    b, f, r = statistics.median(bare_ms), statistics.median(first_ms), statistics.median(ready_ms)
    d = statistics.median(drawn_ms)
    print(f"start-up, {platform} (median of {runs} interleaved pairs)")
    print(f"  bare window, first frame    {b:7.1f} ms   {statistics.median(bare_mb):6.1f} MB peak")
    print(f"  Velquin, first screen       {f:7.1f} ms   {f / b:5.2f}x  (goal <= 2x)")
    print(f"  Velquin, sign-in ready      {r:7.1f} ms   {r / b:5.2f}x  (goal <= 2.5x)"
          f"   {statistics.median(ready_mb):6.1f} MB peak (goal <= 60 MB)")
    print(f"  Velquin, sign-in drawn      {d:7.1f} ms   {d / b:5.2f}x")
    print(f"  Velquin, idle at sign-in    {idle:7.1f} s    {idle_mb:6.1f} MB resident (goal <= 80 MB)")
    print(f"  runs (ms): bare {[round(x, 1) for x in bare_ms]}")
    print(f"             first screen {[round(x, 1) for x in first_ms]}")
    print(f"             sign-in ready {[round(x, 1) for x in ready_ms]}")
    print(f"             sign-in drawn {[round(x, 1) for x in drawn_ms]}")
    sys.stdout.flush()

bench("offscreen")
xvfb = shutil.which("Xvfb")
if os.environ.get("DISPLAY"):
    bench("xcb", os.environ["DISPLAY"])
elif xvfb:
    display = next(f":{n}" for n in range(90, 190) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
    server = subprocess.Popen([xvfb, display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{display[1:]}"):
                break
            time.sleep(0.05)
        bench("xcb", display)
    finally:
        server.terminate()
        server.wait()
else:
    print("no X server: the xcb round is left out")
PY
