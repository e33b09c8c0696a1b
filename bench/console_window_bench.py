#!/usr/bin/python3
"""Console output in the real window: the app (build/bin/tarnvel) under a
private Xvfb on a pad and on a phone, the Scratch tab, the Run button
clicked through the X server (XTest, as xdotool clicks), as a user runs a
program; each round first runs a
program that prints 150,000 lines and leaves them shown, then the measured
program:

  flood  for i in range(10**6): print("line", i)
         Run -> the last line drawn in the console, against
         /usr/bin/python3 running the same program into /dev/null;
  wide   100,000 lines of 1,000 characters, print(str(i).rjust(1000, '.')),
         against xterm in the same X server at the console's width in
         columns, running the same program.

The app and its peer take turns round by round, each timed step once the
app's processes are quiet (settle). Meanwhile the app's main
thread is timed from outside: it owns the clipboard, and a probe asks for its
TARGETS every 5 ms; the slowest answer within a run is its longest freeze.

The flood's work is the same Python loop in the app's interpreter as in the
peer, and this loop's processor time is not steady on every machine (on a
virtual one it has been seen to take 1.6x as long in some runs as in others
a second apart, python3 alone included). So each flood round also gives the
processor time of the app's interpreter for the run (from the click on, the
next run's interpreter left out) and of the peer, and runs the peer a second time: the ratio of its
two runs is what the machine alone makes of a ratio, beside the app's.

xterm: the program waits on a pipe before it prints (the clock starts when
the pipe opens, so xterm's start is not counted), and after its last line
asks the terminal where its cursor is and waits for the answer. xterm parses
its input in order, so the answer proves it has taken every line; it sends
its drawing to the X server before it waits for more input, and exits when
the program does. The clock stops when the xterm process has ended.

usage: bench/console_window_bench.py [--build build] [--rounds 7] [--devices pad,phone]
                                     [--cases flood,wide] [--timeout 300] [--out FILE]
"""
import argparse
import os
import re
import resource
import statistics
import subprocess
import sys
import tempfile
import time

# A user's python3 buffers its output into a file; so do the peers here.
os.environ.pop("PYTHONUNBUFFERED", None)
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwindow import app_in_window, descendants, report, resting_place, start_xvfb  # noqa: E402

PYTHON = "/usr/bin/python3"
HOLD_LINES = 150000
FLOOD_LINES = 10 ** 6
WIDE_LINES = 100000
GOAL_RATIO = {"flood": 1.3, "wide": 1.5}
GOAL_FREEZE_MS = 100.0

HOLD = "for i in range(%d):\n    print('held', i)\n" % HOLD_LINES
FLOOD = "for i in range(%d):\n    print(\"line\", i)\n" % FLOOD_LINES
WIDE = "for i in range(%d):\n    print(str(i).rjust(1000, '.'))\n" % WIDE_LINES
FLOOD_LAST = "line %d\n" % (FLOOD_LINES - 1)
WIDE_LAST = str(WIDE_LINES - 1).rjust(1000, ".") + "\n"

# The xterm peer: waits for the go, prints, then asks for the cursor position
# (the answer comes once xterm has parsed every byte before the question).
XTERM_PROGRAM = """import os, sys, termios, tty
open(sys.argv[1]).read()
%s
sys.stdout.flush()
fd = sys.stdin.fileno()
saved = termios.tcgetattr(fd)
tty.setraw(fd)
os.write(1, b"\\x1b[6n")
answer = b""
while not answer.endswith(b"R"):
    answer += os.read(fd, 1)
termios.tcsetattr(fd, termios.TCSANOW, saved)
with open(sys.argv[2], "wb") as f:
    f.write(answer)
""" % WIDE.rstrip("\n")


def run_in_app(app, pointer, code, last, timeout):
    """Sets the Scratch tab's text, clicks Run through the X server; the
    seconds from the click until the last line is drawn in the console, or
    None."""
    if app.ask("scratch " + code.replace("\n", "\\n")) != "ok":
        raise RuntimeError("no Scratch tab")
    want = "shown " + last.replace("\n", "\\n")
    # On a phone the console covers the editor: its back button leads there
    # (the first time with the help over it, which its switch turns off).
    where = None
    deadline = time.perf_counter() + 10
    while where is None and time.perf_counter() < deadline:
        where = resting_place(app, "Run")
        if where is None:
            for name in ("m_BackButton", "helpSwitch"):
                there = resting_place(app, name)
                if there is not None:
                    pointer.move(*there)
                    pointer.click()
                    break
            time.sleep(0.05)
    if where is None:
        raise RuntimeError("no Run button: " + app.ask("labels"))
    pointer.move(*where)
    began = time.perf_counter()
    pointer.click()
    # Only the measured run's line ends the wait: the screen may still show
    # an earlier run's end at first. "shown": the end is in view and drawn.
    deadline = began + timeout
    while time.perf_counter() < deadline:
        if app.ask("consoletail %d" % len(last)) == want:
            return time.perf_counter() - began
        time.sleep(0.005)
    return None


def lines_in_order(app, number_of, last):
    """Whether the console's last lines are whole lines of the run, numbered
    up to `last`, each one more than the one before."""
    tail = app.ask("consoletail 200000")
    rows = tail.split(" ", 1)[1].split("\\n")[1:-1]  # the first may be cut
    numbers = [number_of(r) for r in rows]
    return bool(numbers) and numbers[-1] == last and numbers == list(range(last - len(numbers) + 1, last + 1))


def flood_number(row):
    return int(row[5:]) if row.startswith("line ") and row[5:].isdigit() else None


def wide_number(row):
    digits = row.lstrip(".")
    return int(digits) if len(row) == 1000 and digits.isdigit() else None


def python_ms(code):
    """(ms from its start to its end, its processor ms) of python3 running code."""
    used = children_cpu_ms()
    began = time.perf_counter()
    subprocess.run([PYTHON, "-c", code], stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - began) * 1000, children_cpu_ms() - used


def children_cpu_ms():
    """Processor ms of this process's ended children."""
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (r.ru_utime + r.ru_stime) * 1000


def process_cpu_ms(pid):
    """(its own, its ended children's) processor ms of a process; None when gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        tick = 1000.0 / os.sysconf("SC_CLK_TCK")
        return (int(fields[11]) + int(fields[12])) * tick, (int(fields[13]) + int(fields[14])) * tick
    except (OSError, ValueError, IndexError):
        return None


def children_of_app_ms(pid, alive_too):
    """Processor ms of the app's child processes that have ended, and with
    alive_too of those alive (with all below them) as well; None when gone."""
    own = process_cpu_ms(pid)
    if own is None:
        return None
    total = own[1]
    if alive_too:
        for below in descendants(pid)[1:]:
            times = process_cpu_ms(below)
            total += sum(times) if times else 0
    return total


def tree_busy_ns(pid):
    """Processor ns of every thread of pid and of the processes below it so far."""
    total = 0
    for proc in descendants(pid):
        try:
            tasks = os.listdir("/proc/%d/task" % proc)
        except OSError:
            continue
        for task in tasks:
            try:
                with open("/proc/%d/task/%s/schedstat" % (proc, task)) as f:
                    total += int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                pass
    return total


def settle(pid, timeout=3.0):
    """Waits until the app and its processes use under a tenth of a processor
    over 100 ms (the work a run leaves behind, such as the next run's
    interpreter starting): each timed step, the app's or its peer's, starts
    on two cores the app leaves alone, as a user's next step would."""
    deadline = time.perf_counter() + timeout
    before = tree_busy_ns(pid)
    while time.perf_counter() < deadline:
        time.sleep(0.1)
        now = tree_busy_ns(pid)
        if now - before < 10 * 1000 * 1000:
            return
        before = now


def xterm_ms(display, columns, rows, folder):
    """xterm at columns x rows runs the wide program; ms from the go to its
    exit, or None when it did not answer."""
    script = os.path.join(folder, "wide.py")
    with open(script, "w") as f:
        f.write(XTERM_PROGRAM)
    go = os.path.join(folder, "go")
    answer = os.path.join(folder, "answer")
    if os.path.exists(go):
        os.remove(go)
    if os.path.exists(answer):
        os.remove(answer)
    os.mkfifo(go)
    env = dict(os.environ, DISPLAY=display)
    proc = subprocess.Popen(["xterm", "-geometry", "%dx%d+0+0" % (columns, rows), "-e", PYTHON, script, go, answer],
                            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        with open(go, "w") as f:  # opens once the program waits on it
            began = time.perf_counter()
        proc.wait(timeout=300)
        ended = time.perf_counter()
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    with open(answer, "rb") as f:
        ok = re.fullmatch(rb"\x1b\[\d+;\d+R", f.read()) is not None
    return (ended - began) * 1000 if ok else None


class Series:
    def __init__(self):
        self.app, self.peer, self.ratio, self.freeze, self.load = [], [], [], [], []
        # Flood only: processor ms of the app's interpreter and of the peer,
        # and the peer's first run over its second.
        self.app_cpu, self.peer_cpu, self.peer_self = [], [], []

    def add(self, app_ms, peer_ms, freeze_ms):
        self.app.append(app_ms)
        self.peer.append(peer_ms)
        self.ratio.append(app_ms / peer_ms if app_ms is not None and peer_ms else float("inf"))
        self.freeze.append(freeze_ms)
        self.load.append(os.getloadavg()[0])


def fmt(values, digits=0):
    got = [v for v in values if v is not None]
    if len(got) < len(values):
        return "failed in %d of %d" % (len(values) - len(got), len(values))
    return "%.*f (worst %.*f)" % (digits, statistics.median(got), digits, max(got))


def bench_device(args, device, cases, results, folder):
    xvfb, display, x = start_xvfb()
    try:
        with tempfile.TemporaryDirectory() as home:
            with app_in_window(args.build, display, x, home, device) as (app, probe, pointer):
                probe.start()
                # The screens settle (the start screen's transition).
                app.wait_for("shown Run", timeout=30)
                columns = rows = None
                for rnd in range(args.rounds):
                    for case in cases:
                        code, last, number_of, count = ((FLOOD, FLOOD_LAST, flood_number, FLOOD_LINES)
                                                        if case == "flood" else (WIDE, WIDE_LAST, wide_number, WIDE_LINES))
                        if run_in_app(app, pointer, HOLD, "held %d\n" % (HOLD_LINES - 1), args.timeout) is None:
                            raise RuntimeError("the %d lines to hold were not shown" % HOLD_LINES)
                        settle(app.proc.pid)
                        began = time.monotonic()
                        # The interpreter the run takes was started ahead, and
                        # the one before it may still be ending: what they used
                        # so far is not the run's.
                        reaped = children_of_app_ms(app.proc.pid, True)
                        secs = run_in_app(app, pointer, code, last, args.timeout)
                        freeze = probe.longest_ms(began, time.monotonic())
                        app_ms = secs * 1000 if secs is not None else None
                        # A run whose end was not shown counts in the times as failed.
                        in_order = secs is None or lines_in_order(app, number_of, count - 1)
                        series = results.setdefault((device, case), Series())
                        extra = ""
                        settle(app.proc.pid)
                        if case == "flood":
                            peer_ms, peer_cpu = python_ms(FLOOD)
                            again_ms, _ = python_ms(FLOOD)
                            # The interpreter that ran has ended by now; the next
                            # one, started meanwhile, is not counted.
                            reaped_after = children_of_app_ms(app.proc.pid, False)
                            app_cpu = reaped_after - reaped if None not in (reaped, reaped_after) else None
                            series.app_cpu.append(app_cpu)
                            series.peer_cpu.append(peer_cpu)
                            series.peer_self.append(peer_ms / again_ms)
                            extra = "; processor: app's interpreter %s ms, peer %.0f ms; peer again %.0f ms" % (
                                "%.0f" % app_cpu if app_cpu is not None else "-", peer_cpu, again_ms)
                        else:
                            if columns is None:
                                columns, rows = (int(v) for v in app.ask("consolesize").split())
                            peer_ms = xterm_ms(display, columns, rows, folder)
                        series.add(app_ms, peer_ms, freeze)
                        series.in_order = getattr(series, "in_order", True) and in_order
                        series.columns = columns
                        print("  %s %s round %d: app %s ms, peer %s ms, freeze %.0f ms, load %.1f%s%s" % (
                            device, case, rnd + 1, "%.0f" % app_ms if app_ms else "-",
                            "%.0f" % peer_ms if peer_ms else "-", freeze, os.getloadavg()[0], extra,
                            "" if in_order else ", LINES LOST OR OUT OF ORDER"), file=sys.stderr, flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--devices", default="pad,phone")
    parser.add_argument("--cases", default="flood,wide")
    parser.add_argument("--timeout", type=float, default=300)
    parser.add_argument("--out")
    args = parser.parse_args()
    devices = args.devices.split(",")
    cases = args.cases.split(",")
    load_at_start = os.getloadavg()
    results = {}
    with tempfile.TemporaryDirectory() as folder:
        for device in devices:
            bench_device(args, device, cases, results, folder)
    lines = [
        "# Console output in the real window",
        "",
        "The app under a private Xvfb, the Scratch tab, Run clicked, timed to the last line drawn, into a console"
        " holding %d lines (the previous run's); %d interleaved rounds; median (worst). Freeze: the main thread's longest wait, timed from outside."
        " Load (1 min) at start %.1f." % (HOLD_LINES, args.rounds, load_at_start[0]),
        "",
        "| device | case | app, ms | peer | peer, ms | ratio | goal | longest freeze, ms | lines in order | load |",
        "|---|---|---|---|---|---|---|---|---|---|",
    ]
    missed = []
    for (device, case), s in results.items():
        peer = "python3 > /dev/null" if case == "flood" else "xterm, %d columns" % s.columns
        what = "10^6 lines" if case == "flood" else "10^5 lines of 1,000 chars"
        lines.append("| %s | %s | %s | %s | %s | %s | <= %.1f | %s | %s | %.1f-%.1f |" % (
            device, what, fmt(s.app), peer, fmt(s.peer), fmt(s.ratio, 2), GOAL_RATIO[case], fmt(s.freeze),
            "yes" if s.in_order else "NO", min(s.load), max(s.load)))
        if statistics.median(s.ratio) > GOAL_RATIO[case] or max(s.freeze) > GOAL_FREEZE_MS or not s.in_order:
            missed.append("%s %s" % (device, what))
    floods = [(device, s) for (device, case), s in results.items() if case == "flood"]
    if floods:
        lines += ["", "The flood's processor time for the same loop, median (worst), ms, and python3 against itself (its"
                  " first run over its second in each round):", "",
                  "| device | app's interpreter | python3 | python3 against itself |", "|---|---|---|---|"]
        for device, s in floods:
            lines.append("| %s | %s | %s | %s |" % (device, fmt(s.app_cpu), fmt(s.peer_cpu), fmt(s.peer_self, 2)))
    lines += ["", "- goals: ratio <= %.1f (python3) and %.1f (xterm), longest freeze <= %.0f ms, no line lost or out"
              " of order: %s" % (GOAL_RATIO["flood"], GOAL_RATIO["wide"], GOAL_FREEZE_MS,
                                    "met" if not missed else "missed: " + ", ".join(missed))]
    report(lines, args.out)
    return 0 if all(s.in_order and None not in s.app for s in results.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
