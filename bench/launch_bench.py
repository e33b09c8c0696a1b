#!/usr/bin/python3
"""Launch benchmark: the app (build/bin/tarnvel, a fresh home each run)
against IDLE (python3 -m idlelib), taking turns under one private Xvfb.

Each run starts the program and watches the X server until a top-level
window of that process is viewable and painted (its pixels are no longer
one colour): the first window. From then on it types "z" with xdotool
(again every --retype seconds while it is not shown) until the key is drawn
where the user types: for the app, in the Scratch tab's editor (the test
remote's `typed` query: the editor with the keys holds it and has painted
since, and while the start screen's opening transition runs, the frame on
screen holds the editor's picture taken after the key: the key shows in the
screen turning in); for IDLE, on the shell's input line
after the ">>>" prompt (asked over Tk's send, after its pending redraws).
That moment is the launch to a usable editor; for the app the end of the
opening transition is noted too (the editor at rest). The program then rests for
--rest seconds and its memory is read from /proc/PID/smaps_rollup (RSS and
PSS of the program and of every child it started, e.g. IDLE's execution
server). The processor time (user + system) the processes used until the
window is printed too: on a loaded machine it leaves out the waiting for a
core that the wall time holds. Median and worst of N runs (default 7),
with the load average. A clipboard probe runs from the first start to the
last: the app takes the clipboard once its window is there, so the run's
longest wait of its main thread is reported with its cause.

usage: bench/launch_bench.py [--build build] [--before OTHER_BUILD] [--runs 7] [--rest 3] [--device pad|phone]
                            [--retype 0.05] [--out FILE]
"""
import argparse
import os
import platform
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwindow import App, ClipboardProbe, descendants, report, set_phase, start_xvfb, stop_group, xdotool  # noqa: E402

GOAL_SECONDS = 0.25
GOAL_RATIO = 0.6
GOAL_USABLE_RATIO = 0.8
GOAL_RSS_MB = 80
KEY = "z"
IDLE_TEXT = ".!listedtoplevel.!frame.text"
IDLE_PROMPTS = ".!listedtoplevel.!frame.!canvas"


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


def type_until(display, shown, retype, timeout=30.0):
    """Types KEY until shown() says it is drawn; the time it was seen."""
    deadline = time.perf_counter() + timeout
    typed = None
    while time.perf_counter() < deadline:
        if typed is None or time.perf_counter() - typed >= retype:
            typed = time.perf_counter()
            xdotool(display, "type", KEY)
        if shown():
            return time.perf_counter()
        time.sleep(0.002)
    raise RuntimeError("the typed key was not shown within %.0f s" % timeout)


def launch_app(x, display, build, home, device, rest, retype):
    """(first window s, usable editor s, RSS MB, PSS MB, processor s to the window, to the usable editor,
    editor at rest s)."""
    # A first start: the home stays as a new user has it.
    app = App(build, display, x, home, device=device, language="en-GB", rating_answered=False)
    try:
        window = app.shown - app.started
        cpu = cpu_seconds(descendants(app.proc.pid))
        set_phase("the app's window there, a key typed until it is drawn")
        usable = type_until(display, lambda: app.ask("typed " + KEY) == "ok", retype) - app.started
        cpu_usable = cpu_seconds(descendants(app.proc.pid))
        while app.ask("moving") != "no":
            time.sleep(0.002)
        at_rest = time.perf_counter() - app.started
        set_phase("the app resting before its memory is read")
        time.sleep(rest)
        rss, pss = memory_kb(app.proc.pid)
    finally:
        app.close()
    return window, usable, rss / 1024.0, pss / 1024.0, cpu, cpu_usable, at_rest


class TkSend:
    """Asks a Tk program in the X server through Tk's send."""

    def __init__(self, display):
        os.environ["DISPLAY"] = display
        import tkinter
        self.tk = tkinter.Tk()
        self.tk.withdraw()
        self.tk.call("tk", "appname", "launch-bench")
        self.TclError = tkinter.TclError

    def ask(self, app, script):
        try:
            return self.tk.call("send", app, script)
        except self.TclError:
            return None


def idle_usable(sender):
    """IDLE's shell shows the ">>>" prompt and KEY on its input line, drawn."""
    script = ("update idletasks; set p {}; foreach i [%s find all] {if {[%s type $i] eq {text}} "
              "{lappend p [%s itemcget $i -text]}}; list $p [%s get {end-1c linestart} end-1c]"
              % (IDLE_PROMPTS, IDLE_PROMPTS, IDLE_PROMPTS, IDLE_TEXT))
    answer = sender.ask("idle", script)
    if answer is None:
        return False
    prompts, line = sender.tk.splitlist(answer)
    return ">>>" in sender.tk.splitlist(prompts) and KEY in line


def launch_idle(x, display, env, sender, rest, retype, timeout=30.0):
    before = set(x.children(x.root))
    set_phase("IDLE starting")
    t0 = time.perf_counter()
    proc = subprocess.Popen(["/usr/bin/python3", "-m", "idlelib"], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    window = None
    try:
        while time.perf_counter() - t0 < timeout:
            if proc.poll() is not None:
                raise RuntimeError("IDLE ended with %s before its window" % proc.returncode)
            pids = set(descendants(proc.pid))
            if x.painted_window_of(pids, before):
                window = time.perf_counter() - t0
                cpu = cpu_seconds(pids)
                break
            time.sleep(0.002)
        if window is None:
            raise RuntimeError("IDLE showed no painted window within %.0f s" % timeout)
        set_phase("IDLE's window there, a key typed until it is drawn")
        usable = type_until(display, lambda: idle_usable(sender), retype) - t0
        cpu_usable = cpu_seconds(descendants(proc.pid))
        set_phase("IDLE resting before its memory is read")
        time.sleep(rest)
        rss, pss = memory_kb(proc.pid)
    finally:
        stop_group(proc)
    return window, usable, rss / 1024.0, pss / 1024.0, cpu, cpu_usable


def row(name, values, unit_fmt):
    return "| %s | %s | %s | %s |" % (name, unit_fmt % statistics.median(values), unit_fmt % max(values),
                                     " ".join(unit_fmt % v for v in values))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--rest", type=float, default=3.0)
    ap.add_argument("--retype", type=float, default=0.05)
    ap.add_argument("--device", default="pad")
    ap.add_argument("--before", help="another build folder, measured in the same turns (before and after a change)")
    ap.add_argument("--out")
    args = ap.parse_args()
    load_at_start = os.getloadavg()
    xvfb, display, x = start_xvfb()
    results = {"app": [], "idle": [], "before": []}
    try:
        # Both windows lie under the pointer: without a window manager the
        # keys go to the window under it unless a program takes the focus.
        xdotool(display, "mousemove", "200", "200")
        sender = TkSend(display)
        # Timed from outside for the whole run; the server's end closes it.
        ClipboardProbe(display)
        base_env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", LANGUAGE="en_US", LANG="C.UTF-8")
        base_env.pop("WAYLAND_DISPLAY", None)
        with tempfile.TemporaryDirectory() as work:
            for i in range(args.runs):
                # With a build to compare, the two take turns at going first.
                builds = [("app", args.build)] + ([("before", args.before)] if args.before else [])
                for name, build in builds if i % 2 == 0 else builds[::-1]:
                    home = os.path.join(work, "%s%d" % (name, i))
                    os.makedirs(home)
                    results[name].append(launch_app(x, display, build, home, args.device, args.rest, args.retype))
                idle_home = os.path.join(work, "idle%d" % i)
                os.makedirs(idle_home)
                results["idle"].append(launch_idle(x, display, dict(base_env, HOME=idle_home), sender, args.rest,
                                                   args.retype))
    finally:
        xvfb.terminate()
        xvfb.wait()

    def col(name, k):
        return [r[k] for r in results[name]]

    def ratio(a, b):
        return [p / q for p, q in zip(a, b)]

    app_t, idle_t = col("app", 0), col("idle", 0)
    app_u, idle_u = col("app", 1), col("idle", 1)
    ratios, usable_ratios = ratio(app_t, idle_t), ratio(app_u, idle_u)
    app_cpu, idle_cpu = col("app", 4), col("idle", 4)
    cpu_ratios = ratio(app_cpu, idle_cpu)
    app_cpu_u, idle_cpu_u = col("app", 5), col("idle", 5)
    cpu_u_ratios = ratio(app_cpu_u, idle_cpu_u)
    extra_u, extra_t, extra_m, extra_c = [], [], [], []
    if results["before"]:
        before_t, before_u, before_cpu = col("before", 0), col("before", 1), col("before", 4)
        extra_u = [row("tarnvel before (%s)" % args.before, before_u, "%.3f"),
                   row("before / IDLE, run by run", ratio(before_u, idle_u), "%.2f")]
        extra_t = [row("tarnvel before (%s)" % args.before, before_t, "%.3f"),
                   row("before / IDLE, run by run", ratio(before_t, idle_t), "%.2f")]
        before_cpu_u = col("before", 5)
        extra_c = [row("tarnvel before", before_cpu, "%.2f"),
                   row("before / IDLE, run by run", ratio(before_cpu, idle_cpu), "%.2f"),
                   row("tarnvel before, to the usable editor", before_cpu_u, "%.2f"),
                   row("before / IDLE, to the usable editor", ratio(before_cpu_u, idle_cpu_u), "%.2f")]
        extra_m = [row("before RSS", col("before", 2), "%.0f"), row("before PSS", col("before", 3), "%.0f")]
    lines = [
        "# Launch benchmark",
        "",
        "Run: %s, %s, %d cores, load %s at the start. Xvfb 1280x900, %s device, a fresh home each run; the app and"
        " IDLE (python3 -m idlelib) take turns, %d runs each, median and worst. First window: from the start of the"
        " process until a top-level window of it is viewable and painted (more than one colour), seen from the X"
        " server. Usable editor: from the start of the process until a key typed with xdotool once the window is"
        " there (again every %.2f s until shown) is drawn in the Scratch tab's editor (in the start screen's opening"
        " transition, a frame showing the editor's picture taken after the key), or on IDLE's shell input line"
        " beside its >>> prompt; the app's editor at rest: the transition ended. Memory: %.0f s later, from /proc/PID/smaps_rollup,"
        " the process and its children."
        % (time.strftime("%Y-%m-%d %H:%M"), platform.platform(), os.cpu_count(),
           " ".join("%.1f" % v for v in load_at_start), args.device, args.runs, args.retype, args.rest),
        "",
        "| launch to a usable editor, a typed key drawn (s) | median | worst | all runs |",
        "|---|---|---|---|",
        row("tarnvel (Scratch tab)", app_u, "%.3f"),
        row("IDLE (>>> prompt)", idle_u, "%.3f"),
        row("tarnvel / IDLE, run by run", usable_ratios, "%.2f"),
        row("tarnvel, the opening transition ended (editor at rest)", col("app", 6), "%.3f"),
        row("at rest / IDLE's usable editor, run by run", ratio(col("app", 6), idle_u), "%.2f"),
        *extra_u,
        "",
        "| launch to first painted window (s) | median | worst | all runs |",
        "|---|---|---|---|",
        row("tarnvel", app_t, "%.3f"),
        row("IDLE", idle_t, "%.3f"),
        row("tarnvel / IDLE, run by run", ratios, "%.2f"),
        *extra_t,
        "",
        "| processor time (s, user + system, the process and its children) | median | worst | all runs |",
        "|---|---|---|---|",
        row("tarnvel, to the first window", app_cpu, "%.2f"),
        row("IDLE, to the first window", idle_cpu, "%.2f"),
        row("tarnvel / IDLE, run by run", cpu_ratios, "%.2f"),
        row("tarnvel, to the usable editor", app_cpu_u, "%.2f"),
        row("IDLE, to the usable editor", idle_cpu_u, "%.2f"),
        row("tarnvel / IDLE, run by run", cpu_u_ratios, "%.2f"),
        *extra_c,
        "",
        "| memory at rest (MB) | median | worst | all runs |",
        "|---|---|---|---|",
        row("tarnvel RSS", col("app", 2), "%.0f"),
        row("IDLE RSS", col("idle", 2), "%.0f"),
        row("tarnvel PSS", col("app", 3), "%.0f"),
        row("IDLE PSS", col("idle", 3), "%.0f"),
        *extra_m,
        "",
        "- usable editor: median %.3f s, worst %.3f s; tarnvel / IDLE median %.2fx, worst %.2fx (goal: <= %.1fx)"
        % (statistics.median(app_u), max(app_u), statistics.median(usable_ratios), max(usable_ratios),
           GOAL_USABLE_RATIO),
        "- the start screen's opening transition is kept; keys typed while it runs go to the editor and show in the"
        " screen turning in: to the typed key drawn the app takes %.2fx IDLE's wall time (median; worst %.2fx) for"
        " %.2fx its processor time (median; worst %.2fx)"
        % (statistics.median(usable_ratios), max(usable_ratios), statistics.median(cpu_u_ratios), max(cpu_u_ratios)),
        "- first window: median %.3f s, worst %.3f s (goal: <= %.2f s); tarnvel / IDLE median %.2fx, worst %.2fx"
        " (goal: <= %.1fx)"
        % (statistics.median(app_t), max(app_t), GOAL_SECONDS, statistics.median(ratios), max(ratios), GOAL_RATIO),
        "- processor time to the window: tarnvel / IDLE median %.2fx, worst %.2fx (same goal); to the usable"
        " editor: median %.2fx, worst %.2fx" % (statistics.median(cpu_ratios), max(cpu_ratios),
                                                statistics.median(cpu_u_ratios), max(cpu_u_ratios)),
        "- memory at rest: RSS median %.0f MB, worst %.0f MB (goal: <= %d MB); IDLE %.0f MB"
        % (statistics.median(col("app", 2)), max(col("app", 2)), GOAL_RSS_MB, statistics.median(col("idle", 2))),
    ]
    return report(lines, args.out)


if __name__ == "__main__":
    sys.exit(main())
