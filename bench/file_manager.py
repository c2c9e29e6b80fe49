"""From the click on "Kaltro..." in a real file manager to Kaltro's window:
Caja under Xvfb, with python3-caja and Kaltro's Python extension, N files
selected with Ctrl+A (the menu-entries test's script in its bench mode).
Each size runs alone, within a time budget: a file manager that never
hands the selection on, or never shows the menu, ends the run for that
size, which prints as over its budget.

    file_manager.py BUILD [COUNT...]      (standalone)

bench.py imports run() and rows() from here.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "tests", "menu-entries", "caja-extension.sh")
SIZES = [1000, 20_000, 100_000]
NEEDED = ("caja", "dbus-run-session", "xdotool", "wmctrl", "xwininfo", "Xvfb", "openbox")
RESULT = re.compile(r"^Caja, (\d+) files: (\d+) ms from choosing Kaltro\.\.\. to its window$", re.M)


def budget(count):
    """Seconds for one size: making the files, Caja listing them, the
    selection reaching the stand-in image, then the real window."""
    return 90 + count / 500


def _stop(process):
    # The script's own clean-up ends Caja and the X server.
    for sig, wait in ((signal.SIGTERM, 20), (signal.SIGKILL, 5)):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            return
        try:
            process.wait(wait)
            return
        except subprocess.TimeoutExpired:
            pass


def run_one(build, count):
    """{'ms': ...} or {'failed': why}."""
    missing = [name for name in NEEDED if not shutil.which(name)]
    if missing:
        return {"failed": "not measured: " + ", ".join(missing) + " missing (scripts/install-deps)"}
    images = [os.path.join(build, "tests", "host", "KaltroTestImage"), os.path.join(build, "lib", "kaltro", "Kaltro")]
    paths = [os.path.join(build, "bin", "kaltro")] + images
    if not all(os.path.isfile(path) for path in paths):
        return {"failed": "not measured: kaltro, its image or the test image is not built"}
    argv = ["sh", SCRIPT, "bench", os.path.join(build, "bin"), os.path.join(build, "lib", "kaltro")] + images + [
        str(count)]
    limit = budget(count)
    started = time.monotonic()
    process = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               start_new_session=True)
    try:
        out, err = process.communicate(timeout=limit)
    except subprocess.TimeoutExpired:
        _stop(process)
        return {"failed": f"over its budget of {limit:.0f} s"}
    found = RESULT.search(out)
    if process.returncode != 0 or not found:
        why = (err.strip().splitlines() or [f"status {process.returncode}"])[-1]
        return {"failed": f"failed after {time.monotonic() - started:.0f} s: {why}"}
    return {"ms": int(found.group(2)), "seconds": time.monotonic() - started}


def run(build, sizes=SIZES):
    results = {}
    for count in sizes:
        print(f"  Caja, {count} files...", file=sys.stderr)
        results[count] = run_one(build, count)
    return results


def rows(results):
    for count, result in results.items():
        if "ms" in result:
            yield f"   {count:>9} files  {result['ms']:>7} ms   (the whole run {result['seconds']:.0f} s)"
        else:
            yield f"   {count:>9} files  {result['failed']}"


if __name__ == "__main__":
    sizes = [int(arg) for arg in sys.argv[2:]] or SIZES
    for line in rows(run(os.path.abspath(sys.argv[1]), sizes)):
        print(line)
