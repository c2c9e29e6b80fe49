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

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(sys.argv[1])
QUICK = "--quick" in sys.argv[2:]
TOOLS = os.path.join(BUILD, "bench")

SIZES = [1000, 5000] if QUICK else [10_000, 100_000, 1_000_000]
RUNS = {size: (3 if QUICK else (3 if size >= 1_000_000 else 5)) for size in SIZES}
PARALLEL_RUNS = 3
PARALLEL_MAX = SIZES[0]          # GNU parallel takes milliseconds per entry
STARTUP_RUNS = 5 if QUICK else 20
STARTUP_WARMUP = 2
STARTUP_SETTLE = 0.2            # seconds between two starts
MEMORY_SLACK_MB = 4.0            # "within a few MB"

ENV = dict(os.environ, LC_ALL="C.UTF-8")
# sed scripts, kept in files so that no shell quoting gets in between.
ESCAPE_SED = "s/[][ \t|&;<>()$`\\\\\"'*?#~=%{}]/\\\\&/g\n"
NUMBER_SED = "N\ns|^\\([0-9]*\\)\\n\\(.*\\)$|cp \\2 /backup/\\1.bak|\n"

notes = []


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
    peers.append(("C loop (realpath)", "inner",
                  [tool("bench_write_cloop"), folder, listing, out + ".cloop"], None))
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
            for key in ("selection_kb", "writer_kb"):
                if key in records[0]:
                    summary[key] = statistics.median(r[key] for r in records)
            results[(size, name)] = summary
        check_outputs(size, out)
        shutil.rmtree(base)
    return results


def check_outputs(size, out):
    """The writer and the C loop must give the same bytes; the peers that
    resolve links must give as many lines."""
    kaltro = out + ".kaltro"
    if os.path.exists(kaltro):
        same = subprocess.run(["cmp", "-s", kaltro, out + ".cloop"]).returncode == 0
        if not same:
            notes.append(f"{size} entries: WriteScript's script differs from the C loop's "
                         f"(diff the two under a --quick run to see where)")
        else:
            notes.append(f"{size} entries: WriteScript's script is byte for byte the C loop's")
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


# ------------------------------------------------------------------ table

def mb(kb):
    return kb / 1024.0


def print_table(writing, expansion, startup, elapsed):
    width = 100
    print("=" * width)
    print(f"Kaltro benchmarks on {os.uname().nodename}, {os.cpu_count()} CPUs, "
          f"{time.strftime('%Y-%m-%d %H:%M')}{'  (QUICK)' if QUICK else ''}")
    print("=" * width)

    print("\n1. Writing the script for 'cp %F /backup/%N.bak' (tmpfs, ~1% links, run flag off)")
    print("   time: median of the runs; kaltro and the C loop from opening the script to closing it,")
    print("   the others the whole command; ratio = kaltro time / peer time (<= 1.0: kaltro no slower)")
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
        print("\n   Kaltro's memory (MB): the selection message alone, the writer's own peak on top of it")
        print(f"   {'entries':>9}{'selection':>12}{'writer':>10}{'process peak':>14}{'peak - selection':>18}")
        for size in SIZES:
            r = writing[(size, "kaltro WriteScript")]
            print(f"   {size:>9}{mb(r['selection_kb']):>12.1f}{mb(r['writer_kb']):>10.2f}"
                  f"{mb(r['rss_kb']):>14.1f}{mb(r['rss_kb'] - r['selection_kb']):>18.1f}")
        first = writing[(SIZES[0], "kaltro WriteScript")]
        last = writing[(SIZES[-1], "kaltro WriteScript")]
        growth = mb(last["rss_kb"] - last["selection_kb"]) - mb(first["rss_kb"] - first["selection_kb"])
        print(f"   peak - selection grows by {growth:.1f} MB from {SIZES[0]} to {SIZES[-1]} entries "
              f"(target <= {MEMORY_SLACK_MB:.0f} MB): {'MET' if growth <= MEMORY_SLACK_MB else 'MISSED'}")
        for size in SIZES[1:]:
            if (size, "C loop (realpath)") in writing:
                ratio = writing[(size, "kaltro WriteScript")]["time"] / writing[(size, "C loop (realpath)")]["time"]
                print(f"   kaltro / C loop at {size} entries: {ratio:.2f} (target <= 1.00): "
                      f"{'MET' if ratio <= 1.0 else 'MISSED'}")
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
        for family, cases in families.items():
            small = min(cases, key=lambda b: b["out_bytes"])
            large = max(cases, key=lambda b: b["out_bytes"])
            slope = (large["allocs"] - small["allocs"]) / max(large["out_bytes"] - small["out_bytes"], 1)
            met = met and slope < 0.01
            print(f"   {family}: {small['allocs']:.0f} allocations for {small['out_bytes']:.0f} bytes, "
                  f"{large['allocs']:.0f} for {large['out_bytes']:.0f}: {slope:.5f} per extra byte")
        print(f"   no allocation per byte (under 0.01 allocations per extra byte): {'MET' if met else 'MISSED'}")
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
        ratio = r["drawn"] / bare["drawn"]
        print(f"   kaltro within 1.2x of the bare window: {'MET' if ratio <= 1.2 else 'MISSED'} ({ratio:.2f}); "
              f"peak RSS under 40 MB: {'MET' if mb(r['hwm_kb']) < 40 else 'MISSED'} ({mb(r['hwm_kb']):.1f})")

    if notes:
        print("\nNotes:")
        for note in notes:
            print(f"   - {note}")
    print(f"\nWhole run: {elapsed / 60:.1f} minutes")


def main():
    started = time.monotonic()
    root = tempfile.mkdtemp(prefix="kaltro-bench.", dir="/dev/shm")
    try:
        print("writing benchmark...", file=sys.stderr)
        writing = bench_writing(root)
        print("expansion benchmark...", file=sys.stderr)
        expansion = bench_expansion()
        print("start-up benchmark...", file=sys.stderr)
        startup = bench_startup(root)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print_table(writing, expansion, startup, time.monotonic() - started)


main()
