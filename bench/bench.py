"""Runs every benchmark once, side by side with what users would use instead,
and prints one table. Called by bench/run after it has built BUILD.

    bench.py BUILD [--quick]

--quick: small selections and few runs, to try the harness itself.
"""
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import file_manager  # noqa: E402
import save_panel  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(sys.argv[1])
QUICK = "--quick" in sys.argv[2:]
TOOLS = os.path.join(BUILD, "bench")

SIZES = [1000, 5000] if QUICK else [10_000, 100_000, 1_000_000]
RUNS = {size: (3 if QUICK else (3 if size >= 1_000_000 else 5)) for size in SIZES}
PARALLEL_RUNS = 1 if QUICK else 3   # seconds a run even at the smallest size
PARALLEL_MAX = SIZES[0]          # GNU parallel takes milliseconds per entry
STARTUP_RUNS = 5 if QUICK else 20
STARTUP_WARMUP = 2
STARTUP_SETTLE = 0.2            # seconds between two starts
MEMORY_SLACK_MB = 4.0            # "within a few MB"
SMALL_SELECTION = 10             # entries picked from the largest folder, and alone in a folder
SMALL_CALLS = 50 if QUICK else 200
SMALL_ROUNDS = 3 if QUICK else 5
WINDOW_RUNS = 3                  # kaltro --from-file on the largest selection, to its window
VERSION_RUNS = 30 if QUICK else 300   # kaltro --version and /bin/true, each
HUGE = 15_000 if QUICK else 3_000_000   # entries for the memory of the window on a huge selection
PANEL_SIZES = [5_000] if QUICK else sorted(save_panel.GOALS)   # folders the save panel opens in

ENV = dict(os.environ, LC_ALL="C.UTF-8")
# sed scripts, kept in files so that no shell quoting gets in between.
ESCAPE_SED = "s/[][ \t|&;<>()$`\\\\\"'*?#~=%{}]/\\\\&/g\n"
NUMBER_SED = "N\ns|^\\([0-9]*\\)\\n\\(.*\\)$|cp \\2 /backup/\\1.bak|\n"

notes = []
goals = []   # (what, measured, goal, met), in the order the table shows them


def goal(what, measured, target, met):
    """Records a goal for the summary and gives its line for the section."""
    goals.append((what, measured, target, met))
    return f"   {what}: {measured} (goal {target}): {'MET' if met else 'MISSED'}"


def tool(name):
    return os.path.join(TOOLS, name)


def have(name):
    return os.access(tool(name), os.X_OK)


def run_measured(argv, stdout=subprocess.DEVNULL, cwd=None, env=ENV):
    """Runs argv to its end through the measure tool; gives (wall seconds,
    max RSS in kB of it and its descendants, its standard output if asked)."""
    with tempfile.NamedTemporaryFile("r", prefix="kaltro-measure.", dir="/dev/shm") as result:
        child = subprocess.run([tool("bench_measure"), result.name] + argv, stdout=stdout, cwd=cwd, env=env)
        if child.returncode != 0:
            raise RuntimeError(f"{' '.join(argv)[:200]} ended with {child.returncode}")
        measured = json.load(result)
    return measured["wall"], measured["maxrss_kb"], child.stdout


def json_line(text):
    return json.loads(text.decode().strip().splitlines()[-1])


# ---------------------------------------------------------------- writing

def sh(script):
    return ["/bin/sh", "-c", script]


def peers_for(size, folder, listing, out, seds):
    """(name, how its time is taken, argv, cwd) for each peer at this size."""
    escape, number = seds
    header = "printf '#!/bin/sh\\n\\n'"
    numbered = f"sed = | sed -f '{number}'"
    peers = []
    if have("bench_write_kaltro"):
        peers.append(("kaltro WriteScript", "inner",
                      [tool("bench_write_kaltro"), folder, listing, os.path.dirname(out),
                       os.path.basename(out) + ".kaltro"], None))
        # The same, on the selection the kaltro command makes, which brings
        # the types its listing of the folder learned.
        peers.append(("kaltro, command's refs", "inner",
                      [tool("bench_write_kaltro"), folder, listing, os.path.dirname(out),
                       os.path.basename(out) + ".command", "1", "command"], None))
    peers.append(("C loop (realpath)", "inner",
                  [tool("bench_write_cloop"), folder, listing, out + ".cloop"], None))
    peers.append(("C floor A (fstatat)", "inner",
                  [tool("bench_floor_a"), folder, listing, out + ".floora"], None))
    peers.append(("C floor B (readdir)", "inner",
                  [tool("bench_floor_b"), folder, listing, out + ".floorb"], None))
    peers.append(("find | sed", "wall",
                  sh(f"{{ {header}; find . -mindepth 1 -maxdepth 1 -printf '%f\\n'"
                     f" | sed -f '{escape}' | {numbered}; }} > '{out}.find'"), folder))
    peers.append(("xargs realpath printf", "wall",
                  sh(f"{{ {header}; xargs -0 realpath -z -- < '{listing}' | sed -z 's|.*/||'"
                     f" | xargs -0 printf '%q\\n' | {numbered}; }} > '{out}.xargs'"), folder))
    peers.append(("python realpath shlex", "wall",
                  [sys.executable, os.path.join(HERE, "peer_python.py"), folder, listing, out + ".python"],
                  None))
    if size <= PARALLEL_MAX:
        peers.append(("parallel --dry-run", "wall",
                      sh(f"{{ {header}; parallel --will-cite --dry-run -0 -a '{listing}'"
                         f" 'cp {{}} /backup/{{#}}.bak'; }} > '{out}.parallel'"), folder))
    return peers


def write_seds(root):
    paths = []
    for name, text in (("escape.sed", ESCAPE_SED), ("number.sed", NUMBER_SED)):
        path = os.path.join(root, name)
        with open(path, "w") as f:
            f.write(text)
        paths.append(path)
    return paths


def bench_writing(root):
    """Times every peer at every size; gives the results and the largest
    selection (base folder, files, list), left in place for what follows."""
    results = {}   # (size, peer) -> dict
    seds = write_seds(root)
    for size in SIZES:
        base = os.path.join(root, f"sel-{size}")
        made = subprocess.run([tool("bench_make_selection"), base, str(size)], check=True,
                              capture_output=True, text=True).stdout.strip()
        print(f"  selection {size}: {made}", file=sys.stderr)
        folder, listing = os.path.join(base, "files"), os.path.join(base, "list")
        outdir = os.path.join(base, "out")
        os.mkdir(outdir)
        out = os.path.join(outdir, "script")
        peers = peers_for(size, folder, listing, out, seds)
        samples = {name: [] for name, *_ in peers}
        for run in range(RUNS[size]):
            # Interleaved, so that a slow moment of the machine hits every peer.
            for name, timing, argv, cwd in peers:
                if name.startswith("parallel") and run >= PARALLEL_RUNS:
                    continue
                wall, rss, stdout = run_measured(argv, stdout=subprocess.PIPE, cwd=cwd)
                record = {"wall": wall, "rss_kb": rss}
                if timing == "inner":
                    record.update(json_line(stdout))
                    record["time"] = record["seconds"]
                else:
                    record["time"] = wall
                samples[name].append(record)
        for name, records in samples.items():
            times = [r["time"] for r in records]
            summary = {"time": statistics.median(times), "runs": len(times),
                       "rss_kb": max(r["rss_kb"] for r in records)}
            for key in ("selection_kb", "selection_bytes", "writer_kb"):
                if key in records[0]:
                    summary[key] = statistics.median(r[key] for r in records)
            results[(size, name)] = summary
        check_outputs(size, out)
        if size != SIZES[-1]:
            shutil.rmtree(base)
    return results, (base, folder, listing)


def check_outputs(size, out):
    """The writer, the C loop and the floors must give the same bytes; the
    peers that resolve links must give as many lines."""
    same, differ = [], []
    for suffix, name in (("kaltro", "WriteScript"), ("command", "WriteScript on the command's selection"), ("floora", "floor A"), ("floorb", "floor B")):
        if os.path.exists(f"{out}.{suffix}"):
            equal = subprocess.run(["cmp", "-s", f"{out}.{suffix}", out + ".cloop"]).returncode == 0
            (same if equal else differ).append(name)
    if same:
        notes.append(f"{size} entries: the scripts of {', '.join(same)} are byte for byte the C loop's")
    if differ:
        notes.append(f"{size} entries: the scripts of {', '.join(differ)} differ from the C loop's "
                     f"(diff them under a --quick run to see where)")
    lines = {}
    for suffix in ("cloop", "xargs", "python", "find", "parallel"):
        if os.path.exists(f"{out}.{suffix}"):
            with open(f"{out}.{suffix}", "rb") as f:
                lines[suffix] = f.read().count(b"\n")
    if len(set(lines.values())) > 1:
        notes.append(f"{size} entries: line counts differ: {lines}")


# -------------------------------------------------------------- expansion

def bench_expansion():
    if not have("bench_expand"):
        return None
    _, _, out = run_measured([tool("bench_expand"), "--benchmark_format=json",
                              f"--benchmark_min_time={0.05 if QUICK else 0.5}"],
                             stdout=subprocess.PIPE)
    return json.loads(out)["benchmarks"]


# --------------------------------------------------------------- start-up

def find_kaltro():
    for candidate in ("bin/kaltro", "host/kaltro"):
        path = os.path.join(BUILD, candidate)
        if os.access(path, os.X_OK) and os.path.isfile(path):
            return path
    return None


class Xvfb:
    def __enter__(self):
        self.runtime = tempfile.mkdtemp(prefix="kaltro-bench-xdg.")
        for number in range(70, 100):
            if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
                break
        self.display = f":{number}"
        self.server = subprocess.Popen(["Xvfb", self.display, "-br", "-screen", "0", "1280x1024x24",
                                        "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        socket = f"/tmp/.X11-unix/X{number}"
        deadline = time.monotonic() + 10
        while not os.path.exists(socket):
            if time.monotonic() > deadline or self.server.poll() is not None:
                raise RuntimeError("Xvfb did not start")
            time.sleep(0.02)
        time.sleep(0.2)
        self.env = dict(ENV, DISPLAY=self.display, XDG_RUNTIME_DIR=self.runtime, NO_AT_BRIDGE="1")
        self.env.pop("WAYLAND_DISPLAY", None)
        return self

    def __exit__(self, *_):
        self.server.send_signal(signal.SIGTERM)
        self.server.wait(10)
        shutil.rmtree(self.runtime, ignore_errors=True)


def bench_startup(root):
    files = []
    folder = os.path.join(root, "startup")
    os.mkdir(folder)
    for name in ("one.jpg", "two words.txt", "three $x.c"):
        open(os.path.join(folder, name), "w").close()
        files.append(os.path.join(folder, name))
    candidates = []
    kaltro = find_kaltro()
    if kaltro:
        candidates.append(("kaltro FILE...", [kaltro] + files))
    else:
        notes.append("start-up: no kaltro command in the build yet; only the yardsticks ran")
    candidates.append(("bare Qt 6 window", [tool("bench_bare_window")]))
    # Not targets, but they tell Kaltro's own cost from that of its controls.
    candidates.append(("Qt, Kaltro's controls", [tool("bench_bare_window"), "--controls"]))
    candidates.append(("Qt, controls, thread", [tool("bench_bare_window"), "--controls", "--thread"]))
    if shutil.which("zenity"):
        candidates.append(("zenity --entry", ["zenity", "--entry", "--title=Kaltro", "--text=Output"]))
    samples = {name: [] for name, _ in candidates}
    with Xvfb() as x:
        for run in range(STARTUP_WARMUP + STARTUP_RUNS):
            # The order turns each round, so that no program always follows
            # the same one (zenity's exit takes the X server and the kernel
            # a while), and each start waits for the last one's to settle.
            shift = run % len(candidates)
            for name, argv in candidates[shift:] + candidates[:shift]:
                time.sleep(STARTUP_SETTLE)
                _, _, out = run_measured([tool("bench_startup_probe"), "Kaltro"] + argv,
                                         stdout=subprocess.PIPE, cwd=folder, env=x.env)
                if run >= STARTUP_WARMUP:
                    samples[name].append(json_line(out))
    results = {}
    for name, records in samples.items():
        results[name] = {"mapped": statistics.median(r["mapped_ms"] for r in records),
                         "drawn": statistics.median(r["drawn_ms"] for r in records),
                         "hwm_kb": max(r["hwm_kb"] for r in records), "runs": len(records)}
    return results


# ------------------------------------------------ at the limit of the machine

def bench_version():
    """Median wall times of `kaltro --version` and of /bin/true, started in
    turn, and the libraries the command loads."""
    kaltro = find_kaltro()
    if kaltro is None:
        return None
    times = {"kaltro": [], "true": []}
    for _ in range(VERSION_RUNS):
        for name, argv in (("kaltro", [kaltro, "--version"]), ("true", ["/bin/true"])):
            wall, _, _ = run_measured(argv)
            times[name].append(wall)
    loaded = subprocess.run([kaltro, "--version"], env=dict(ENV, LD_DEBUG="libs"),
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE).stderr.decode()
    libraries = sorted({line.split("calling init: ")[1].strip() for line in loaded.splitlines()
                        if "calling init: " in line})
    return {"kaltro": statistics.median(times["kaltro"]), "true": statistics.median(times["true"]),
            "libraries": libraries}


def print_version(version):
    if version is None:
        return
    print(f"\n5. A command that opens no window: kaltro --version against /bin/true "
          f"(median of {VERSION_RUNS} runs each, in turn)")
    print(f"   kaltro --version  {version['kaltro'] * 1000:7.2f} ms, "
          f"{len(version['libraries'])} libraries: {' '.join(os.path.basename(l) for l in version['libraries'])}")
    print(f"   /bin/true         {version['true'] * 1000:7.2f} ms")
    ratio = version["kaltro"] / version["true"]
    print(goal("kaltro --version / /bin/true", f"{ratio:.2f}", "<= 1.50", ratio <= 1.5))


def read_names(listing):
    with open(listing, "rb") as f:
        return f.read().split(b"\0")[:-1]


def bench_small_selection(base, folder, listing):
    """WriteScript on the first few entries of the largest folder, and on
    the same names alone in a folder of their own, interleaved; each time
    the median of many calls."""
    if not have("bench_write_kaltro"):
        return None
    names = read_names(listing)[:SMALL_SELECTION]
    alone = os.path.join(base, "alone")
    os.mkdir(alone)
    for name in names:
        open(os.path.join(alone.encode(), name), "wb").close()
    small_list = os.path.join(base, "small-list")
    with open(small_list, "wb") as f:
        f.write(b"".join(name + b"\0" for name in names))
    outdir = os.path.join(base, "out-small")
    os.mkdir(outdir)
    samples = {"huge": [], "alone": []}
    for _ in range(SMALL_ROUNDS):
        for which, where in (("huge", folder), ("alone", alone)):
            _, _, out = run_measured([tool("bench_write_kaltro"), where, small_list, outdir, which,
                                      str(SMALL_CALLS)], stdout=subprocess.PIPE)
            samples[which].append(json_line(out)["seconds"])
    return {"entries": len(names), "folder": len(read_names(listing)),
            "huge": statistics.median(samples["huge"]), "alone": statistics.median(samples["alone"])}


def write_path_list(folder, listing, path):
    """The selection as kaltro --from-file reads it: absolute paths, each
    ended by a NUL byte."""
    prefix = folder.encode() + b"/"
    with open(path, "wb") as f:
        for name in read_names(listing):
            f.write(prefix + name + b"\0")


def probe_window(kaltro, path_list, runs, env):
    """kaltro --from-file, from the command to its window drawn; gives the
    median seconds and the largest peak memory with the window open."""
    records = []
    for _ in range(runs):
        time.sleep(STARTUP_SETTLE)
        _, _, out = run_measured([tool("bench_startup_probe"), "Kaltro", kaltro, "--from-file", path_list],
                                 stdout=subprocess.PIPE, env=env)
        records.append(json_line(out))
    return {"seconds": statistics.median(r["drawn_ms"] for r in records) / 1e3,
            "hwm_kb": max(r["hwm_kb"] for r in records), "runs": runs}


def bench_large_window(base, folder, listing):
    kaltro = find_kaltro()
    if not kaltro:
        return None
    paths = os.path.join(base, "paths")
    write_path_list(folder, listing, paths)
    with Xvfb() as x:
        result = probe_window(kaltro, paths, WINDOW_RUNS, x.env)
    result["entries"] = SIZES[-1]
    return result


def scratch_for(entries):
    """A folder with room for a selection of this many entries: tmpfs when
    it has inodes enough, else the temporary folder."""
    # Every 100th entry is a link; a fifth of those add a target, a fifth
    # a target and two middle links.
    need = entries * 1.008 + 1_000
    for candidate in ("/dev/shm", tempfile.gettempdir()):
        if os.path.isdir(candidate) and os.access(candidate, os.W_OK):
            stat = os.statvfs(candidate)
            if stat.f_favail >= need and stat.f_bavail * stat.f_frsize >= entries * 200:
                return candidate
    return None


def bench_huge_memory():
    """Peak memory of kaltro with its window open on HUGE entries: one run,
    on a selection made for it and removed after."""
    kaltro = find_kaltro()
    if not kaltro:
        return None
    scratch = scratch_for(HUGE)
    if scratch is None:
        notes.append(f"{HUGE} entries: no folder here has room for them; not measured")
        return None
    root = tempfile.mkdtemp(prefix="kaltro-bench-huge.", dir=scratch)
    try:
        base = os.path.join(root, "sel")
        made = subprocess.run([tool("bench_make_selection"), base, str(HUGE)],
                              capture_output=True, text=True)
        if made.returncode != 0:
            notes.append(f"{HUGE} entries: could not make the selection in {scratch}: {made.stderr.strip()}")
            return None
        made = made.stdout.strip()
        print(f"  selection {HUGE}: {made} in {scratch}", file=sys.stderr)
        paths = os.path.join(root, "paths")
        write_path_list(os.path.join(base, "files"), os.path.join(base, "list"), paths)
        os.unlink(os.path.join(base, "list"))
        with Xvfb() as x:
            result = probe_window(kaltro, paths, 1, x.env)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    result["entries"] = HUGE
    result["scratch"] = scratch
    return result


# ------------------------------------------------------------------ table

def mb(kb):
    return kb / 1024.0


def print_table(writing, expansion, startup, limits, elapsed):
    width = 100
    print("=" * width)
    print(f"Kaltro benchmarks on {os.uname().nodename}, {os.cpu_count()} CPUs, "
          f"{time.strftime('%Y-%m-%d %H:%M')}{'  (QUICK)' if QUICK else ''}")
    print("=" * width)

    print("\n1. Writing the script for 'cp %F /backup/%N.bak' (tmpfs, ~1% links, run flag off)")
    print("   time: median of the runs; kaltro, the C loop and the floors from opening the script to closing")
    print("   it, the others the whole command; ratio = kaltro time / peer time (<= 1.0: kaltro no slower)")
    header = f"   {'entries':>9}  {'peer':<24}{'runs':>5}{'median s':>11}{'us/entry':>10}" \
             f"{'ratio':>8}{'max RSS MB':>12}"
    print(header)
    print("   " + "-" * (len(header) - 3))
    for size in SIZES:
        kaltro = writing.get((size, "kaltro WriteScript"))
        for (s, name), r in writing.items():
            if s != size:
                continue
            ratio = f"{kaltro['time'] / r['time']:.2f}" if kaltro else "n/a"
            print(f"   {size:>9}  {name:<24}{r['runs']:>5}{r['time']:>11.4f}"
                  f"{r['time'] / size * 1e6:>10.2f}{ratio:>8}{mb(r['rss_kb']):>12.1f}")
        print()

    names = []
    for (_, name) in writing:
        if name not in names:
            names.append(name)
    print("   Growth: cost per entry (us) by selection size")
    print(f"   {'peer':<24}" + "".join(f"{s:>10}" for s in SIZES) + f"{'last/first':>12}")
    for name in names:
        costs = [writing[(s, name)]["time"] / s * 1e6 if (s, name) in writing else None for s in SIZES]
        known = [c for c in costs if c is not None]
        growth = f"{known[-1] / known[0]:.2f}" if len(known) > 1 else "-"
        print(f"   {name:<24}" + "".join(f"{c:>10.2f}" if c is not None else f"{'-':>10}" for c in costs)
              + f"{growth:>12}")

    if (SIZES[0], "kaltro WriteScript") in writing:
        print("\n   Kaltro's memory (MB): the selection message alone (resident, and heap bytes per entry),")
        print("   the writer's own peak on top of it")
        print(f"   {'entries':>9}{'selection':>12}{'bytes/entry':>13}{'writer':>10}{'process peak':>14}"
              f"{'peak - selection':>18}")
        for size in SIZES:
            r = writing[(size, "kaltro WriteScript")]
            print(f"   {size:>9}{mb(r['selection_kb']):>12.1f}{r['selection_bytes'] / size:>13.1f}"
                  f"{mb(r['writer_kb']):>10.2f}{mb(r['rss_kb']):>14.1f}{mb(r['rss_kb'] - r['selection_kb']):>18.1f}")
        first = writing[(SIZES[0], "kaltro WriteScript")]
        last = writing[(SIZES[-1], "kaltro WriteScript")]
        growth = mb(last["rss_kb"] - last["selection_kb"]) - mb(first["rss_kb"] - first["selection_kb"])
        print(goal(f"writer's peak - selection, growth from {SIZES[0]} to {SIZES[-1]} entries",
                   f"{growth:.1f} MB", f"<= {MEMORY_SLACK_MB:.0f} MB", growth <= MEMORY_SLACK_MB))
        for size in SIZES[1:]:
            if (size, "C loop (realpath)") in writing:
                ratio = writing[(size, "kaltro WriteScript")]["time"] / writing[(size, "C loop (realpath)")]["time"]
                print(goal(f"writer / C loop (realpath) at {size} entries", f"{ratio:.2f}", "<= 1.00",
                           ratio <= 1.0))
    else:
        print("\n   (kaltro's writer is not built yet: only the peers ran)")

    print("\n2. ExpandTemplate alone (Google Benchmark; allocations counted by a replaced operator new)")
    if expansion:
        print(f"   {'case':<44}{'ns/call':>10}{'MB/s out':>11}{'out bytes':>11}{'allocs/call':>13}"
              f"{'allocs/out byte':>17}")
        for b in expansion:
            if b.get("run_type") == "aggregate":
                continue
            per_byte = b["allocs"] / b["out_bytes"] if b["out_bytes"] else 0
            case = f"{b['name']} {b.get('label', '')}"
            print(f"   {case:<44}{b['real_time']:>10.1f}{b['bytes_per_second'] / 1e6:>11.1f}"
                  f"{b['out_bytes']:>11.0f}{b['allocs']:>13.2f}{per_byte:>17.4f}")
        # Allocations may grow with the size of the line only a little (a
        # string that doubles), never with each byte.
        families = {}
        for b in expansion:
            families.setdefault(b["name"].split("/")[0], []).append(b)
        met = True
        max_slope = 0.0
        for family, cases in families.items():
            small = min(cases, key=lambda b: b["out_bytes"])
            large = max(cases, key=lambda b: b["out_bytes"])
            slope = (large["allocs"] - small["allocs"]) / max(large["out_bytes"] - small["out_bytes"], 1)
            met = met and slope < 0.01
            max_slope = max(max_slope, slope)
            print(f"   {family}: {small['allocs']:.0f} allocations for {small['out_bytes']:.0f} bytes, "
                  f"{large['allocs']:.0f} for {large['out_bytes']:.0f}: {slope:.5f} per extra byte")
        print(goal("expansion: allocations per extra byte of output, largest slope", f"{max_slope:.5f}",
                   "< 0.01", met))
    else:
        print("   (not built yet: needs the script library)")

    print(f"\n3. Start-up under Xvfb: from the command to its window mapped and drawn "
          f"(median of {STARTUP_RUNS} warm runs, order turned each round, {STARTUP_SETTLE:g} s apart)")
    print(f"   {'program':<24}{'mapped ms':>11}{'drawn ms':>10}{'ratio':>8}{'VmHWM MB':>10}")
    bare = startup.get("bare Qt 6 window")
    for name, r in startup.items():
        ratio = r["drawn"] / bare["drawn"] if bare else 0
        print(f"   {name:<24}{r['mapped']:>11.1f}{r['drawn']:>10.1f}{ratio:>8.2f}{mb(r['hwm_kb']):>10.1f}")
    print("   ratio = drawn time / the bare Qt window's; the two 'Qt, ...' rows are plain Qt programs")
    print("   showing the same controls as Kaltro (on the main thread, or on a thread of their own as")
    print("   Kaltro's display does): what remains above them is Kaltro's own start-up cost")
    if "kaltro FILE..." in startup:
        r = startup["kaltro FILE..."]
        plain = min(startup[name]["drawn"] for name in ("Qt, Kaltro's controls", "Qt, controls, thread"))
        ratio = r["drawn"] / plain
        print(goal("start-up: kaltro / plain Qt with the same controls (the faster of the two)",
                   f"{ratio:.2f}", "<= 1.00", ratio <= 1.0))
        ratio = r["drawn"] / bare["drawn"]
        print(goal("start-up: kaltro / the bare Qt window", f"{ratio:.2f}", "<= 1.30", ratio <= 1.3))
        print(goal("start-up: kaltro's peak RSS with the window open", f"{mb(r['hwm_kb']):.1f} MB", "< 40 MB",
                   mb(r["hwm_kb"]) < 40))

    print_limits(writing, limits)
    print_version(limits.get("version"))

    panel = limits.get("panel")
    print(f"\n5. The save panel in big folders, under Xvfb with a window manager: the window on "
          f"{save_panel.SELECTED} files of the folder,")
    print(f"   Save pressed, {save_panel.HOLD:g} s looking at the panel (not counted), a name typed and "
          f"confirmed, until the script is on disk;")
    print("   memory: the process's peak from the press of Save on, less what the open window used before")
    if panel:
        for line in save_panel.rows(panel, goal):
            print(line)
    else:
        print("   (the kaltro command is not built yet)")

    print("\n6. From the click on \"Kaltro...\" in Caja (under Xvfb, Python extension, files selected with Ctrl+A)")
    print("   to Kaltro's window; each size within its budget")
    for line in file_manager.rows(limits.get("file_manager", {})):
        print(line)

    print("\nGoals")
    for what, measured, target, met in goals:
        print(f"   {what:<78}{measured:>10}  {target:<10}{'MET' if met else 'MISSED'}")

    if notes:
        print("\nNotes:")
        for note in notes:
            print(f"   - {note}")
    print(f"\nWhole run: {elapsed / 60:.1f} minutes")


def print_limits(writing, limits):
    size = SIZES[-1]
    print(f"\n4. At the limit of the machine: {size} entries, measured in this same run")
    kaltro = writing.get((size, "kaltro WriteScript"))
    floor_a = writing.get((size, "C floor A (fstatat)"))
    floor_b = writing.get((size, "C floor B (readdir)"))
    print("   floor A: fstatat of each entry (no follow), realpath only for links, one write per line")
    print("   floor B: one readdir pass gives each entry's type, realpath only for links, 1 MiB blocks")
    for name, r in (("writer (WriteScript alone)", kaltro), ("C floor A", floor_a), ("C floor B", floor_b)):
        if r:
            print(f"   {name:<40}{r['time']:>10.3f} s")
    if kaltro and floor_a:
        print(f"   writer / floor A: {kaltro['time'] / floor_a['time']:.2f}")
    if kaltro and floor_b:
        ratio = kaltro["time"] / floor_b["time"]
        print(goal(f"writer / floor B at {size} entries", f"{ratio:.2f}", "<= 1.20", ratio <= 1.2))

    small = limits.get("small")
    if small:
        ratio = small["huge"] / small["alone"]
        print(f"   writer on {small['entries']} entries of a {small['folder']}-entry folder: "
              f"{small['huge'] * 1e6:.0f} us; the same names alone in a folder: {small['alone'] * 1e6:.0f} us "
              f"(median of {SMALL_CALLS} calls, {SMALL_ROUNDS} rounds)")
        print(goal(f"writer on {small['entries']} entries of a {small['folder']}-entry folder / of a "
                   f"{small['entries']}-entry folder", f"{ratio:.2f}", "<= 3", ratio <= 3))

    if kaltro:
        per_entry = kaltro["selection_bytes"] / size
        print(goal(f"selection message, heap bytes per entry at {size} entries", f"{per_entry:.1f}", "<= 80",
                   per_entry <= 80))

    window = limits.get("window")
    if window:
        print(f"   kaltro --from-file, {window['entries']} paths, to its window drawn under Xvfb: "
              f"{window['seconds']:.3f} s (median of {window['runs']}), peak {mb(window['hwm_kb']):.0f} MB")
        if floor_b:
            ratio = window["seconds"] / floor_b["time"]
            print(goal(f"kaltro --from-file {window['entries']} paths to its window / floor B",
                       f"{ratio:.2f}", "<= 1.50", ratio <= 1.5))
    huge = limits.get("huge")
    if huge:
        print(f"   kaltro --from-file, {huge['entries']} paths (in {huge['scratch']}): window drawn after "
              f"{huge['seconds']:.2f} s, peak {mb(huge['hwm_kb']):.0f} MB with the window open")
        print(goal(f"{huge['entries']} entries: kaltro's peak memory with the window open",
                   f"{mb(huge['hwm_kb']):.0f} MB", "< 400 MB", mb(huge["hwm_kb"]) < 400))
    if not window and not huge:
        print("   (the kaltro command is not built yet)")


def main():
    started = time.monotonic()
    root = tempfile.mkdtemp(prefix="kaltro-bench.", dir="/dev/shm")
    try:
        print("writing benchmark...", file=sys.stderr)
        writing, largest = bench_writing(root)
        print("small selection in the largest folder...", file=sys.stderr)
        limits = {"small": bench_small_selection(*largest)}
        print("kaltro --from-file on the largest selection...", file=sys.stderr)
        limits["window"] = bench_large_window(*largest)
        shutil.rmtree(largest[0])
        print("expansion benchmark...", file=sys.stderr)
        expansion = bench_expansion()
        print("start-up benchmark...", file=sys.stderr)
        startup = bench_startup(root)
        print("kaltro --version...", file=sys.stderr)
        limits["version"] = bench_version()
        print(f"kaltro --from-file on {HUGE} entries...", file=sys.stderr)
        limits["huge"] = bench_huge_memory()
        print("save panel in big folders...", file=sys.stderr)
        kaltro = find_kaltro()
        limits["panel"] = save_panel.run(kaltro, PANEL_SIZES) if kaltro else None
        print("file manager to the window...", file=sys.stderr)
        limits["file_manager"] = file_manager.run(BUILD, [1000] if QUICK else file_manager.SIZES)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print_table(writing, expansion, startup, limits, time.monotonic() - started)


main()
