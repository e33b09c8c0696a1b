#!/usr/bin/python3
"""Launch benchmark: the app (build/bin/tarnvel, a fresh home each run)
against IDLE (python3 -m idlelib), taking turns under one private Xvfb.

Each run starts the program and watches the X server until a top-level
window of that process is viewable and painted (its pixels are no longer
one colour); that moment is the launch time. The program then rests for
--rest seconds and its memory is read from /proc/PID/smaps_rollup (RSS and
PSS of the program and of every child it started, e.g. IDLE's execution
server). The processor time (user + system) the processes used until the
window is printed too: on a loaded machine it leaves out the waiting for a
core that the wall time holds. Median and worst of N runs (default 7),
with the load average.

usage: bench/launch_bench.py [--build build] [--before OTHER_BUILD] [--runs 7] [--rest 3] [--device pad|phone]
                            [--out FILE]
"""
import argparse
import os
import platform
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwindow import descendants, start_xvfb  # noqa: E402

GOAL_SECONDS = 0.25
GOAL_RATIO = 0.6
GOAL_RSS_MB = 80


def memory_kb(pid):
    """Rss and Pss (kB) of a process and its children."""
    rss = pss = 0
    for p in descendants(pid):
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                for line in f:
                    if line.startswith("Rss:"):
                        rss += int(line.split()[1])
                    elif line.startswith("Pss:"):
                        pss += int(line.split()[1])
        except OSError:
            pass
    return rss, pss


def cpu_seconds(pids):
    """User and system time the processes have used so far (clock ticks of
    /proc/PID/stat): on a loaded machine the waiting for a core is left out."""
    ticks = 0
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            ticks += int(fields[11]) + int(fields[12])  # utime, stime
        except (OSError, IndexError, ValueError):
            pass
    return ticks / os.sysconf("SC_CLK_TCK")


def launch(x, argv, env, rest, timeout=30.0):
    before = set(x.children(x.root))
    t0 = time.perf_counter()
    proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    seconds = None
    try:
        while time.perf_counter() - t0 < timeout:
            if proc.poll() is not None:
                raise RuntimeError("%s ended with %s before its window" % (argv[0], proc.returncode))
            pids = set(descendants(proc.pid))
            if x.painted_window_of(pids, before):
                seconds = time.perf_counter() - t0
                cpu = cpu_seconds(pids)
                break
            time.sleep(0.002)
        if seconds is None:
            raise RuntimeError("%s showed no painted window within %.0f s" % (argv[0], timeout))
        time.sleep(rest)
        rss, pss = memory_kb(proc.pid)
    finally:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
        except ProcessLookupError:
            pass
    return seconds, rss / 1024.0, pss / 1024.0, cpu


def row(name, values, unit_fmt):
    return "| %s | %s | %s | %s |" % (name, unit_fmt % statistics.median(values), unit_fmt % max(values),
                                     " ".join(unit_fmt % v for v in values))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--rest", type=float, default=3.0)
    ap.add_argument("--device", default="pad")
    ap.add_argument("--before", help="another build folder, measured in the same turns (before and after a change)")
    ap.add_argument("--out")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    app = os.path.join(build, "bin", "tarnvel")
    load_at_start = os.getloadavg()
    xvfb, display, x = start_xvfb()
    results = {"app": [], "idle": [], "before": []}
    try:
        base_env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", LANGUAGE="en_US", LANG="C.UTF-8")
        base_env.pop("WAYLAND_DISPLAY", None)
        with tempfile.TemporaryDirectory() as work:
            for i in range(args.runs):
                home = os.path.join(work, "home%d" % i)
                os.makedirs(home)
                env = dict(base_env, TARNVEL_HOME=home)
                results["app"].append(launch(x, [app, "--device", args.device], env, args.rest))
                if args.before:
                    home = os.path.join(work, "before%d" % i)
                    os.makedirs(home)
                    before = os.path.join(os.path.abspath(args.before), "bin", "tarnvel")
                    results["before"].append(launch(x, [before, "--device", args.device], dict(env, TARNVEL_HOME=home),
                                                    args.rest))
                idle_home = os.path.join(work, "idle%d" % i)
                os.makedirs(idle_home)
                results["idle"].append(launch(x, ["/usr/bin/python3", "-m", "idlelib"], dict(base_env, HOME=idle_home),
                                              args.rest))
    finally:
        xvfb.terminate()
        xvfb.wait()
    app_t = [r[0] for r in results["app"]]
    idle_t = [r[0] for r in results["idle"]]
    ratios = [a / b for a, b in zip(app_t, idle_t)]
    app_rss = [r[1] for r in results["app"]]
    idle_rss = [r[1] for r in results["idle"]]
    app_pss = [r[2] for r in results["app"]]
    idle_pss = [r[2] for r in results["idle"]]
    app_cpu = [r[3] for r in results["app"]]
    idle_cpu = [r[3] for r in results["idle"]]
    cpu_ratios = [a / b for a, b in zip(app_cpu, idle_cpu)]
    extra_t, extra_m, extra_c = [], [], []
    if results["before"]:
        before_t = [r[0] for r in results["before"]]
        before_cpu = [r[3] for r in results["before"]]
        extra_t = [row("tarnvel before (%s)" % args.before, before_t, "%.3f"),
                   row("before / IDLE, run by run", [a / b for a, b in zip(before_t, idle_t)], "%.2f")]
        extra_c = [row("tarnvel before", before_cpu, "%.2f"),
                   row("before / IDLE, run by run", [a / b for a, b in zip(before_cpu, idle_cpu)], "%.2f")]
        extra_m = [row("before RSS", [r[1] for r in results["before"]], "%.0f"),
                   row("before PSS", [r[2] for r in results["before"]], "%.0f")]
    lines = [
        "# Launch benchmark",
        "",
        "Run: %s, %s, %d cores, load %s at the start. Xvfb 1280x900, %s device, a fresh home each run; the app and"
        " IDLE (python3 -m idlelib) take turns, %d runs each, median and worst. Launch: from the start of the"
        " process until a top-level window of it is viewable and painted (more than one colour), seen from the X"
        " server. Memory: %.0f s later, from /proc/PID/smaps_rollup, the process and its children."
        % (time.strftime("%Y-%m-%d %H:%M"), platform.platform(), os.cpu_count(),
           " ".join("%.1f" % v for v in load_at_start), args.device, args.runs, args.rest),
        "",
        "| launch to first painted window (s) | median | worst | all runs |",
        "|---|---|---|---|",
        row("tarnvel", app_t, "%.3f"),
        row("IDLE", idle_t, "%.3f"),
        row("tarnvel / IDLE, run by run", ratios, "%.2f"),
        *extra_t,
        "",
        "| processor time to first painted window (s, user + system) | median | worst | all runs |",
        "|---|---|---|---|",
        row("tarnvel", app_cpu, "%.2f"),
        row("IDLE", idle_cpu, "%.2f"),
        row("tarnvel / IDLE, run by run", cpu_ratios, "%.2f"),
        *extra_c,
        "",
        "| memory at rest (MB) | median | worst | all runs |",
        "|---|---|---|---|",
        row("tarnvel RSS", app_rss, "%.0f"),
        row("IDLE RSS", idle_rss, "%.0f"),
        row("tarnvel PSS", app_pss, "%.0f"),
        row("IDLE PSS", idle_pss, "%.0f"),
        *extra_m,
        "",
        "- launch: median %.3f s, worst %.3f s (goal: <= %.2f s); tarnvel / IDLE median %.2fx, worst %.2fx (goal: <= %.1fx)"
        % (statistics.median(app_t), max(app_t), GOAL_SECONDS, statistics.median(ratios), max(ratios), GOAL_RATIO),
        "- processor time to the window: tarnvel / IDLE median %.2fx, worst %.2fx (same goal)"
        % (statistics.median(cpu_ratios), max(cpu_ratios)),
        "- memory at rest: RSS median %.0f MB, worst %.0f MB (goal: <= %d MB); IDLE %.0f MB"
        % (statistics.median(app_rss), max(app_rss), GOAL_RSS_MB, statistics.median(idle_rss)),
        "- machine load (1, 5, 15 min) at the end: %s" % " ".join("%.1f" % v for v in os.getloadavg()),
    ]
    text = "\n".join(lines) + "\n"
    print(text)
    if args.out:
        with open(args.out, "w") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
