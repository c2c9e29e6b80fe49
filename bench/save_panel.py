"""The save panel in big folders, driven under Xvfb as a user would: the
kaltro window opens on a few files of a folder of N entries, Save is
pressed, the user looks at the panel for HOLD seconds, then types a name
and confirms it. The time is from the press of Save to the script being on
disk, less HOLD: what the user waits for the panel. The same again with
the name typed as soon as the panel is up, while a big folder is still
being read. The memory is the
process's peak over what the open window used before Save. Then the
window's close box must end the process.

    save_panel.py BUILD [ENTRIES...]      (standalone)

bench.py imports run() and goal rows from here.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ENV = dict(os.environ, LC_ALL="C.UTF-8")
# entries: (seconds, MB over the window's own use)
GOALS = {100_000: (0.5, 100), 1_000_000: (1.0, 250), 3_000_000: (3.0, 600)}
SELECTED = 10          # files of the folder the window is opened on
TIMEOUT = 30.0         # seconds a frozen panel is given before the run counts as missed
HOLD = 2.0             # seconds a user looks at the panel before typing; not counted
CLOSE_LIMIT = 5.0      # seconds the process may take to end after its close box


def make_folder(root, entries):
    """entries names: every 100th a folder, the rest empty files."""
    folder = os.path.join(root, "big")
    os.mkdir(folder)
    fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    try:
        for i in range(entries):
            name = f"entry-{i:07d}" + ("" if i % 100 == 0 else ".dat")
            if i % 100 == 0:
                os.mkdir(name, dir_fd=fd)
            else:
                os.close(os.open(name, os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd))
    finally:
        os.close(fd)
    return folder


def scratch_for(entries):
    for candidate in ("/dev/shm", tempfile.gettempdir()):
        if os.path.isdir(candidate) and os.access(candidate, os.W_OK):
            stat = os.statvfs(candidate)
            if stat.f_favail >= entries + 1000 and stat.f_bavail * stat.f_frsize >= entries * 100:
                return candidate
    return None


def xdotool(*args, env, check=True):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True, check=check).stdout


def wait_for_window(name, env, limit):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        found = xdotool("search", "--onlyvisible", "--name", name, env=env, check=False).split()
        if found:
            return found[0]
        time.sleep(0.01)
    return None


def status_kb(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


class Session:
    """Xvfb with a window manager, so the window has a close box."""

    def __enter__(self):
        self.runtime = tempfile.mkdtemp(prefix="kaltro-bench-xdg.")
        self.displayfile = os.path.join(self.runtime, "display")
        reader, writer = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(writer), "-screen", "0", "1280x1024x24",
                                        "-nolisten", "tcp"], pass_fds=[writer], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        os.close(writer)
        with os.fdopen(reader) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.env = dict(ENV, DISPLAY=f":{number}", XDG_RUNTIME_DIR=self.runtime, NO_AT_BRIDGE="1",
                        XDG_STATE_HOME=os.path.join(self.runtime, "state"))
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while subprocess.run(["wmctrl", "-m"], env=self.env, capture_output=True).returncode != 0:
            if time.monotonic() > deadline:
                raise RuntimeError("the window manager did not start")
            time.sleep(0.05)
        return self

    def __exit__(self, *_):
        for process in (self.wm, self.server):
            process.send_signal(signal.SIGTERM)
            process.wait(10)
        shutil.rmtree(self.runtime, ignore_errors=True)


def stacks(pid, what):
    """Says on standard error where each thread of a process that went
    wrong is, when gdb is there to ask."""
    if shutil.which("gdb") is None:
        print(f"  save panel: kaltro {what}", file=sys.stderr)
        return
    dump = subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "thread apply all bt"],
                          capture_output=True, text=True).stdout
    print(f"  save panel: kaltro {what}; its threads:\n{dump}", file=sys.stderr)


def one_run(kaltro, folder, session, hold=HOLD):
    env = session.env
    names = sorted(n for n in os.listdir(folder)[:SELECTED * 3] if n.endswith(".dat"))[:SELECTED]
    name = f"saved-{os.getpid()}-{time.monotonic_ns()}.sh"
    target = os.path.join(folder, name)
    process = subprocess.Popen([kaltro] + [os.path.join(folder, n) for n in names], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    result = {"seconds": None, "over_mb": None, "closed": False}
    try:
        window = wait_for_window("^Kaltro$", env, 30)
        if window is None:
            raise RuntimeError("no Kaltro window")
        time.sleep(0.3)
        xdotool("mousemove", "--window", window, "150", "19", "click", "1", env=env)
        xdotool("type", "--delay", "5", "cat %F", env=env)
        xdotool("key", "Return", env=env)
        time.sleep(0.3)
        before = status_kb(process.pid, "VmRSS")
        with open(f"/proc/{process.pid}/clear_refs", "w") as f:
            f.write("5")    # the peak starts again from here
        started = time.monotonic()
        xdotool("mousemove", "--window", window, "237", "123", "click", "1", env=env)
        panel = wait_for_window("^Save", env, TIMEOUT)
        if panel is None:
            stacks(process.pid, "showed no save panel")
        if panel is not None:
            time.sleep(hold)
            xdotool("type", "--delay", "5", name, env=env)
            xdotool("key", "Return", env=env)
            deadline = started + TIMEOUT
            while not os.path.exists(target) and time.monotonic() < deadline:
                time.sleep(0.002)
            if os.path.exists(target):
                result["seconds"] = time.monotonic() - started - hold
        result["over_mb"] = (status_kb(process.pid, "VmHWM") - before) / 1024.0
        subprocess.run(["wmctrl", "-c", "Kaltro"], env=env, capture_output=True)
        try:
            process.wait(CLOSE_LIMIT)
            result["closed"] = True
        except subprocess.TimeoutExpired:
            stacks(process.pid, "did not end after its close box")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        if os.path.exists(target):
            os.unlink(target)
    return result


def run(kaltro, sizes, log=sys.stderr):
    """Gives {entries: result} for each size there is room for."""
    results = {}
    for entries in sizes:
        scratch = scratch_for(entries)
        if scratch is None:
            print(f"  save panel, {entries} entries: no folder has room for them", file=log)
            continue
        root = tempfile.mkdtemp(prefix="kaltro-bench-panel.", dir=scratch)
        try:
            print(f"  save panel: making {entries} entries in {scratch}...", file=log)
            folder = make_folder(root, entries)
            with Session() as session:
                # The first run warms the caches of the folder and of Qt.
                count = 3 if entries < 3_000_000 else 2
                runs = [one_run(kaltro, folder, session) for _ in range(count + 1)][1:]
                at_once = [one_run(kaltro, folder, session, 0.0) for _ in range(count)]
            every = runs + at_once

            def slowest(chosen):
                return max(r["seconds"] if r["seconds"] is not None else float("inf") for r in chosen)
            results[entries] = {"seconds": slowest(runs), "at_once": slowest(at_once),
                                "over_mb": max(r["over_mb"] for r in every),
                                "closed": all(r["closed"] for r in every), "runs": count,
                                "scratch": scratch}
        finally:
            shutil.rmtree(root, ignore_errors=True)
    return results


def rows(results, goal):
    """The table's lines, each goal through bench.py's goal()."""
    lines = []
    for entries, r in sorted(results.items()):
        seconds, megabytes = GOALS.get(entries, (None, None))
        def shown_time(value):
            return f"{value:.2f} s" if value != float("inf") else f"> {TIMEOUT:.0f} s"
        shown = shown_time(r["seconds"])
        lines.append(f"   save panel in a folder of {entries} entries (in {r['scratch']}, slowest of "
                     f"{r['runs']} runs after a warm-up, each way; memory: the largest of all runs)")
        if seconds is None:
            lines.append(f"   {entries} entries: Save pressed to script saved, less the user's look: {shown}; "
                         f"peak memory over the open window's: {r['over_mb']:.0f} MB (no goal at this size)")
        else:
            lines.append(goal(f"{entries} entries: Save pressed to script saved, less the user's look", shown,
                              f"<= {seconds} s", r["seconds"] <= seconds))
            lines.append(goal(f"{entries} entries: Save pressed to script saved, name typed at once",
                              shown_time(r["at_once"]), f"<= {seconds} s", r["at_once"] <= seconds))
            lines.append(goal(f"{entries} entries: peak memory over the open window's", f"{r['over_mb']:.0f} MB",
                              f"<= {megabytes} MB", r["over_mb"] <= megabytes))
        lines.append(goal(f"{entries} entries: the close box ends the process", "yes" if r["closed"] else "no",
                          f"within {CLOSE_LIMIT:.0f} s", r["closed"]))
    return lines


if __name__ == "__main__":
    build = os.path.abspath(sys.argv[1])
    sizes = [int(s) for s in sys.argv[2:]] or sorted(GOALS)
    kaltro = os.path.join(build, "bin", "kaltro")

    def goal(what, measured, target, met):
        return f"   {what}: {measured} (goal {target}): {'MET' if met else 'MISSED'}"

    for line in rows(run(kaltro, sizes), goal):
        print(line)
