#!/usr/bin/env bash
# What a user sees at start: the client against a bare Qt Widgets window of
# the same size (one 1280 x 720 label), timed on the monotonic clock from
# exec to
#   first screen   the first frame on screen that shows the splash (or the
#                  login when no splash is needed),
#   sign-in ready  the login on screen and taking input,
#   sign-in visible  the first frame that draws the login, the first one in
#                  which the user can see it (it may take input a frame
#                  earlier),
# each against the bare window's first frame: interleaved runs, medians,
# peak memory at the sign-in screen and resident memory after idling there,
# and after idling signed in: a session stored in the keychain (secret-tool)
# and the stand-in service (velquin-fake-service) where the build finds the
# service; then after visiting every destination (links handed to the running
# client), with the shipped route files and signed in to the account that
# scripts/run.sh serves, and after a user's clicks on every entry of the rail
# and its sub-entries in that account (pressed through the test automation
# plug-in, which a release build makes with its target velquin_automation).
# Offscreen, and under an X server (Xvfb) when one can be started. Every
# platform gets its own home, warmed by one start that is not counted.
#   scripts/startup-bench.sh <bin-dir> [runs] [idle-seconds]
set -euo pipefail
bin="$(cd "${1:?bin dir}" && pwd)"
runs="${2:-9}"
idle="${3:-5}"

# A desktop session has a bus and an unlocked keyring, which the client
# reads at start; give the runs a private one of each, the keyring's files in
# a folder of their own, never the user's.
if [ -z "${VELQUIN_BENCH_SESSION:-}" ] && command -v dbus-run-session >/dev/null &&
    command -v gnome-keyring-daemon >/dev/null; then
  keyring="$(mktemp -d)"
  trap 'rm -rf "$keyring"' EXIT
  status=0
  VELQUIN_BENCH_SESSION=1 HOME="$keyring" XDG_DATA_HOME="$keyring/data" dbus-run-session -- sh -c \
    'eval "$(printf %s bench | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null; exec "$0" "$@"' \
    "$0" "$@" || status=$?
  exit "$status"
fi

exec python3 - "$bin" "$runs" "$idle" <<'PY'
import json, os, shutil, signal, socket, statistics, subprocess, sys, tempfile, time
import urllib.parse, urllib.request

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

def resident(p):
    with open(f"/proc/{p.pid}/status") as f:
        return next(int(l.split()[1]) for l in f if l.startswith("VmRSS:")) / 1024.0

def stop(p):
    p.send_signal(signal.SIGTERM)
    try:
        p.wait(10)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()

def idle_resident(env):
    t0, p = start(client, env, None)
    seen = read_milestones(p, t0, ("sign-in-ready",))
    if "sign-in-ready" not in seen:
        p.kill()
        p.wait()
        sys.exit("Velquin never reached sign-in-ready")
    time.sleep(idle)
    try:
        return resident(p)
    finally:
        stop(p)

# The sign-in the stand-in account prints (tools/fake_service/stand_in_account.h).
ACCOUNT_EMAIL, ACCOUNT_PASSWORD = "ada@example.com", "Velquin-sample-1"
SESSION = {"auth_token": "bench-access", "auth_refresh_token": "bench-refresh", "auth_user_id": "u1"}
CONSENTS = dict({k: {"version": "2026-05-16"} for k in ("terms_of_service", "privacy_policy", "eula", "ai_processing")},
                age_18_plus={"version": "18"})
PROFILE = {"id": "u1", "name": "Ada Lovelace", "email": "ada@example.com", "timezone": "UTC",
           "consents": CONSENTS, "first_run_outcomes_version": 1}

def service_port():
    """The stand-in's port: the build's service address, when that is this machine."""
    url = "http://127.0.0.1:8787/api/v1"
    cache = os.path.join(os.path.dirname(bin_dir), "CMakeCache.txt")
    if os.path.exists(cache):
        with open(cache) as f:
            url = next((l.split("=", 1)[1].strip() for l in f if l.startswith("VELQUIN_API_URL:")), url)
    parsed = urllib.parse.urlparse(url)
    return parsed.port if parsed.hostname == "127.0.0.1" else None

def keychain(action, key, value=None):
    args = ["secret-tool", action] + (["--label=Velquin"] if action == "store" else [])
    subprocess.run(args + ["user", key, "server", "Velquin", "type", "plaintext"], check=True,
                   input=(value or "").encode(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

def sample_account_session(port):
    """The session of the stand-in account's printed sign-in, as the sign-in screen gets it."""
    request = urllib.request.Request(f"http://127.0.0.1:{port}/api/v1/auth/signin",
                                     data=json.dumps({"email": ACCOUNT_EMAIL,
                                                      "password": ACCOUNT_PASSWORD}).encode(),
                                     headers={"Content-Type": "application/json"}, method="POST")
    with urllib.request.urlopen(request, timeout=10) as answer:
        tokens = json.load(answer)
    return {"auth_token": tokens["access_token"], "auth_refresh_token": tokens["refresh_token"],
            "auth_user_id": tokens["user_id"]}

# The test plug-in that presses the client's controls; the client loads it only when told to.
AUTOMATION = os.path.join(os.path.dirname(bin_dir), "test-plugins", "generic", "libvelquin_automation.so")

def with_signed_in_client(env, write_routes, measure, automation=False):
    """measure(client process) once the client, with a stored session, shows
    the signed-in frame against the stand-in serving the routes that
    write_routes(path) writes (with write_routes None: the account that
    scripts/run.sh serves, signed in with its printed sign-in); or why it
    could not run. With automation the client loads the test plug-in, whose
    socket measure finds in the environment it gets."""
    port = service_port()
    stand_in = os.path.join(bin_dir, "velquin-fake-service")
    if not os.environ.get("VELQUIN_BENCH_SESSION"):
        return "needs the private keyring (dbus-run-session and gnome-keyring-daemon)"
    if port is None:
        return "the build's service is not on this machine"
    if not os.path.exists(stand_in) or not shutil.which("secret-tool"):
        return "needs velquin-fake-service and secret-tool"
    if automation and not os.path.exists(AUTOMATION):
        return f"needs the automation plug-in (cmake --build {os.path.dirname(bin_dir)} --target velquin_automation)"
    if write_routes:
        routes = os.path.join(env["HOME"], "routes.json")
        write_routes(routes)
        args = ["--routes", routes]
    else:
        args = ["--control-port", "0"]
    service = subprocess.Popen([stand_in, "--port", str(port)] + args,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    log_path = os.path.join(env["HOME"], "signed-in.log")
    session = SESSION
    try:
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", port), 0.1).close()
                break
            except OSError:
                time.sleep(0.05)
        if not write_routes:
            session = sample_account_session(port)
        for key, value in session.items():
            keychain("store", key, value)
        run_env = {k: v for k, v in env.items() if k != "VELQUIN_QUIT_AT_MILESTONE"}
        run_env["VELQUIN_TRACE_ROUTES"] = "1"
        if automation:
            run_env.update(QT_PLUGIN_PATH=os.path.dirname(os.path.dirname(AUTOMATION)),
                           QT_QPA_GENERIC_PLUGINS="velquinautomation",
                           VELQUIN_AUTOMATION_SOCKET=os.path.join(env["XDG_RUNTIME_DIR"], "automation"))
        with open(log_path, "wb") as log:
            p = subprocess.Popen([client], env=run_env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=log)
        try:
            deadline = time.monotonic() + TIMEOUT
            while time.monotonic() < deadline and p.poll() is None:
                with open(log_path, "rb") as log:
                    if b"Velquin route: /build" in log.read():
                        break
                time.sleep(0.1)
            else:
                return "the signed-in frame never showed"
            return measure(p, run_env)
        finally:
            stop(p)
    finally:
        for key in session:
            keychain("clear", key)
        service.terminate()
        service.wait()

def profile_routes(path):
    with open(path, "w") as f:
        json.dump([{"method": "GET", "path": "/api/v1/me/profile", "status": 200, "body": PROFILE}], f)

def idle_then_resident(p, run_env):
    time.sleep(idle)
    return resident(p)

def signed_in_resident(env):
    """Resident memory after idling in the signed-in frame, or why it was not measured."""
    return with_signed_in_client(env, profile_routes, idle_then_resident)

# The account of the walk: the shipped route files (a later file's route
# wins), the profile, and a contact book of some thousands.
WALK_CONTACTS = 3000
WALK_LINKS = ["velquin://app/dashboard", "velquin://app/conversation/conv-t1", "velquin://app/actions",
              "velquin://app/phone", "velquin://app/profile?tab=0", "velquin://app/profile?tab=1",
              "velquin://app/profile?tab=2", "velquin://app/profile?tab=3", "velquin://app/job/job-multi",
              "velquin://app/settings/integrations", "velquin://app/settings/security", "velquin://app/build"]

def walk_routes(path):
    source = os.environ.get("VELQUIN_SOURCE_DIR") or os.path.join(os.path.dirname(bin_dir), "..", "..")
    routes = {}
    for name in ("actions", "contacts", "jobs", "plans", "receptionist", "tool_server"):
        with open(os.path.join(source, "tools", "fake_service", f"{name}_routes.json")) as f:
            for r in json.load(f):
                routes[(r["method"], r["path"])] = r
    contacts = [{"contact_id": f"c{i}", "display_name": f"Person{i} Family{i % 97}",
                 "phone_numbers": [{"number": f"+1212555{i:04d}", "label": "mobile"}],
                 "emails": [{"address": f"person{i}@example.org", "label": "work"}], "source": "manual"}
                for i in range(WALK_CONTACTS)]
    routes[("GET", "/api/v1/me/contacts")] = {"method": "GET", "path": "/api/v1/me/contacts", "status": 200,
                                              "body": {"contacts": contacts, "version": 1}}
    routes[("GET", "/api/v1/me/profile")] = {"method": "GET", "path": "/api/v1/me/profile", "status": 200,
                                             "body": PROFILE}
    with open(path, "w") as f:
        json.dump(list(routes.values()), f)

def walk(p, run_env):
    peak = 0.0
    for link in WALK_LINKS:
        # A later start hands its link to the running client and ends.
        subprocess.run([client, link], env=run_env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=TIMEOUT)
        time.sleep(2)
        peak = max(peak, resident(p))
    time.sleep(idle)
    return resident(p), peak

def walked_resident(env):
    """Resident memory after visiting every destination and a first detail
    (links handed to the running client), and the most on the way; or why
    it was not measured."""
    return with_signed_in_client(env, walk_routes, walk)

def account_walked_resident(env):
    """The same walk signed in to the account that scripts/run.sh serves
    (its 2,500 contacts and its own items, calls and jobs)."""
    return with_signed_in_client(env, None, walk)

class Automation:
    """The plug-in's socket: one JSON request a line, one answer a line."""
    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        deadline = time.monotonic() + TIMEOUT
        while True:
            try:
                self.sock.connect(path)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)
        self.sock.settimeout(TIMEOUT)
        self.pending = b""

    def ask(self, **request):
        self.sock.sendall(json.dumps(request).encode() + b"\n")
        while b"\n" not in self.pending:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise OSError("the client closed the automation socket")
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return json.loads(line)

    def close(self):
        self.sock.close()

# The rail's entries a user visits: the destinations, their sub-entries and
# the settings (not the sign-out or the profile editor).
def rail_entry(name):
    return name.startswith("nav.") and name not in ("nav.rail", "nav.compactBar") or name == "rail.settings"

def click_walk(p, run_env):
    """Clicks every rail entry and sub-entry in the order the rail shows
    them, as a user does (a sub-entry shows once its destination is chosen;
    the settings, last, cover the rail); resident memory after idling on the
    last and the most on the way."""
    driver = Automation(run_env["VELQUIN_AUTOMATION_SOCKET"])
    try:
        peak, clicked = 0.0, []
        while True:
            shown = [c["object"] for c in driver.ask(cmd="controls")["controls"]
                     if rail_entry(c["object"]) and not c.get("underModal")]
            todo = [name for name in shown if name not in clicked]
            if not todo:
                break
            clicked.append(todo[0])
            driver.ask(cmd="click", name=todo[0])
            time.sleep(2)
            peak = max(peak, resident(p))
    finally:
        driver.close()
    if len(clicked) < 5:
        return f"the rail showed only {clicked}"
    time.sleep(idle)
    return resident(p), peak, len(clicked)

def clicked_resident(env):
    """Resident memory after a user's clicks on every rail entry, signed in
    to the account that scripts/run.sh serves."""
    return with_signed_in_client(env, None, click_walk, automation=True)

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
        signed_in = [signed_in_resident(env) for _ in range(3)]
        walked = [walked_resident(env) for _ in range(3)]
        account = [account_walked_resident(env) for _ in range(3)]
        clicks = [clicked_resident(env) for _ in range(3)]
    finally:
        shutil.rmtree(home, ignore_errors=True)
    b, f, r = statistics.median(bare_ms), statistics.median(first_ms), statistics.median(ready_ms)
    d = statistics.median(drawn_ms)
    print(f"start-up, {platform} (median of {runs} interleaved pairs)")
    print(f"  bare window, first frame    {b:7.1f} ms   {statistics.median(bare_mb):6.1f} MB peak")
    print(f"  Velquin, first screen       {f:7.1f} ms   {f / b:5.2f}x  (goal <= 2x)")
    print(f"  Velquin, sign-in ready      {r:7.1f} ms   {r / b:5.2f}x"
          f"   {statistics.median(ready_mb):6.1f} MB peak (goal <= 55 MB)")
    print(f"  Velquin, sign-in visible    {d:7.1f} ms   {d / b:5.2f}x  (goal <= 2.5x)")
    print(f"  Velquin, idle at sign-in    {idle:7.1f} s    {idle_mb:6.1f} MB resident (goal <= 80 MB)")
    if all(isinstance(x, float) for x in signed_in):
        print(f"  Velquin, idle signed in     {idle:7.1f} s    {statistics.median(signed_in):6.1f} MB resident"
              f" (goal <= 80 MB)")
    else:
        print(f"  Velquin, idle signed in     left out: {next(x for x in signed_in if isinstance(x, str))}")
    if all(isinstance(x, tuple) for x in walked):
        print(f"  Velquin, every destination  {idle:7.1f} s    {statistics.median(x[0] for x in walked):6.1f} MB resident"
              f" (goal <= 80 MB), {statistics.median(x[1] for x in walked):6.1f} MB the most on the way"
              f" ({WALK_CONTACTS} contacts, the shipped route files)")
    else:
        print(f"  Velquin, every destination  left out: {next(x for x in walked if isinstance(x, str))}")
    if all(isinstance(x, tuple) for x in account):
        print(f"  Velquin, every destination  {idle:7.1f} s    {statistics.median(x[0] for x in account):6.1f} MB resident"
              f" (goal <= 80 MB), {statistics.median(x[1] for x in account):6.1f} MB the most on the way"
              f" (the account scripts/run.sh serves)")
    else:
        print(f"  Velquin, every destination  left out: {next(x for x in account if isinstance(x, str))}")
    if all(isinstance(x, tuple) for x in clicks):
        print(f"  Velquin, every rail entry   {idle:7.1f} s    {statistics.median(x[0] for x in clicks):6.1f} MB resident"
              f" (goal <= 80 MB), {statistics.median(x[1] for x in clicks):6.1f} MB the most on the way"
              f" ({clicks[0][2]} entries clicked, the account scripts/run.sh serves)")
        print(f"             runs (MB): {[round(x[0], 1) for x in clicks]}")
    else:
        print(f"  Velquin, every rail entry   left out: {next(x for x in clicks if isinstance(x, str))}")
    print(f"  runs (ms): bare {[round(x, 1) for x in bare_ms]}")
    print(f"             first screen {[round(x, 1) for x in first_ms]}")
    print(f"             sign-in ready {[round(x, 1) for x in ready_ms]}")
    print(f"             sign-in visible {[round(x, 1) for x in drawn_ms]}")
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
