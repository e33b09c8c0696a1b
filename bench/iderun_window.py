#!/usr/bin/python3
"""Run from the editor in the real window: the app (build/bin/tarnvel) under a
private Xvfb, on a pad and on a phone, a Scratch tab holding print("hello"),
the Run button clicked through the X server (XTest, as xdotool clicks), timed
from the button going down until "hello" is drawn in the console (the end of
the console in view and its viewport painted since the text last changed).
Before each measured run the same tab runs print("ready N") (N: the round)
to its end, so the console shows "ready N" when Run is clicked and only the
measured run's output ends the wait; then the window rests a second, as a user's hand moves to Run.
Meanwhile the app's main thread is timed from outside: it owns the clipboard
and a probe asks for its TARGETS every 5 ms; the slowest answer within a run
is its longest freeze.

Peer: /usr/bin/python3 -c 'print("hello")' into a pipe, from its start to its
end, taking turns with the app round by round (who goes first alternates).

usage: bench/iderun_window.py [--build build] [--rounds 9] [--devices pad,phone] [--out FILE]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwindow import app_in_window, machine_line, report, resting_place, settle, start_xvfb  # noqa: E402

PYTHON = "/usr/bin/python3"
HELLO = 'print("hello")'
READY = 'print("ready %d")'
GOAL_FREEZE_MS = 100.0
REST_S = 1.0


def reach_run(app, pointer):
    """Where the Run button is; on a phone the console covers the editor, and
    its back button leads there (the first time with the help over it, which
    its switch turns off)."""
    deadline = time.perf_counter() + 20
    while time.perf_counter() < deadline:
        where = resting_place(app, "Run")
        if where is not None:
            return where
        for name in ("m_BackButton", "helpSwitch"):
            there = resting_place(app, name)
            if there is not None:
                pointer.move(*there)
                pointer.click()
                break
        time.sleep(0.05)
    raise RuntimeError("no Run button: " + app.ask("labels")[:500])


def run(app, pointer, code, last, timeout=20.0, rest=0.0):
    """Sets the tab's text, clicks Run; (seconds from the click until `last`
    ends the console and is drawn or None, the click's time.monotonic())."""
    if app.ask("scratch " + code) != "ok":
        raise RuntimeError("no Scratch tab")
    where = reach_run(app, pointer)
    pointer.move(*where)
    if rest:
        time.sleep(rest)
    want = "shown " + last.replace("\n", "\\n")
    began = time.monotonic()
    pointer.click()
    deadline = began + timeout
    while time.monotonic() < deadline:
        if app.ask("consoletail %d" % len(last)) == want:
            return time.monotonic() - began, began
        time.sleep(0.002)
    print("waited for %r; the console ends %r; %s" % (want, app.ask("consoletail %d" % len(last)), app.ask("labels")[:300]),
          file=sys.stderr, flush=True)
    return None, began


def python_ms():
    began = time.perf_counter()
    out = subprocess.run([PYTHON, "-c", HELLO], stdout=subprocess.PIPE, check=True).stdout
    ms = (time.perf_counter() - began) * 1000
    if out != b"hello\n":
        raise RuntimeError("python3 printed %r" % out)
    return ms


def bench_device(args, device):
    out = {"app": [], "peer": [], "ratio": [], "freeze": [], "load": []}
    xvfb, display, x = start_xvfb()
    try:
        with tempfile.TemporaryDirectory() as home:
            with app_in_window(args.build, display, x, home, device) as (app, probe, pointer):
                probe.start()
                app.wait_for("shown Run", timeout=30)
                settle(app)
                # The first Run makes the console; not measured.
                if run(app, pointer, READY % 0, "ready 0\n", timeout=60)[0] is None:
                    raise RuntimeError("the first run showed nothing")
                for rnd in range(args.rounds):
                    def ours():
                        # Its own text each round: only this run's end ends the wait.
                        if run(app, pointer, READY % (rnd + 1), "ready %d\n" % (rnd + 1))[0] is None:
                            raise RuntimeError("print(\"ready\") was not shown")
                        secs, began = run(app, pointer, HELLO, "hello\n", rest=REST_S)
                        out["freeze"].append(probe.longest_ms(began, time.monotonic()))
                        out["app"].append(secs * 1000 if secs is not None else None)

                    def peer():
                        out["peer"].append(python_ms())
                    for step in ((ours, peer) if rnd % 2 == 0 else (peer, ours)):
                        step()
                    a, p = out["app"][-1], out["peer"][-1]
                    out["ratio"].append(a / p if a is not None else float("inf"))
                    out["load"].append(os.getloadavg()[0])
                    print("  %s round %d: Run -> hello drawn %s ms, python3 %.1f ms, freeze %.0f ms, load %.1f" % (
                        device, rnd + 1, "%.1f" % a if a is not None else "-", p, out["freeze"][-1],
                        out["load"][-1]), file=sys.stderr, flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()
    return out


def med_worst(values, digits):
    got = [v for v in values if v is not None]
    missed = len(values) - len(got)
    if not got:
        return "none of %d" % len(values)
    text = "%.*f / %.*f" % (digits, statistics.median(got), digits, max(got))
    return text + (" (%d of %d not shown)" % (missed, len(values)) if missed else "")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--devices", default="pad,phone")
    parser.add_argument("--out")
    args = parser.parse_args()
    # A user's python3 runs without the benchmark's PYTHON* variables.
    for key in [k for k in os.environ if k.startswith("PYTHON")]:
        del os.environ[key]
    load_at_start = os.getloadavg()
    results = {d: bench_device(args, d) for d in args.devices.split(",")}
    lines = [
        "# Run from the editor, in the real window",
        "",
        "The app under a private Xvfb 1280x900, a Scratch tab holding print(\"hello\"), Run clicked through the X"
        " server (XTest from the benchmark's own process), timed from the button going down to \"hello\" drawn at"
        " the end of the console (in view, its viewport painted since the text last changed). Before each measured"
        " Run the tab runs print(\"ready N\") (N: the round) to its end, then the window rests %.0f s. Peer: `python3 -c"
        " 'print(\"hello\")'` into a pipe, start to end, taking turns round by round (who goes first alternates)."
        " %d rounds on each device; median / worst. Freeze: the main thread's longest wait for an answer to the"
        " clipboard's TARGETS, asked every 5 ms from outside during the measured Run." % (REST_S, args.rounds),
        "",
        "| device | Run -> \"hello\" drawn, ms | python3 -c, ms | app / python3, round by round | longest freeze, ms"
        " | load (1 min) |",
        "|---|---|---|---|---|---|",
    ]
    missed = []
    for device, r in results.items():
        finite = [v for v in r["ratio"] if v != float("inf")]
        lines.append("| %s | %s | %s | %s | %s | %.1f-%.1f |" % (
            device, med_worst(r["app"], 1), med_worst(r["peer"], 1),
            med_worst(finite, 2) if finite else "-", med_worst(r["freeze"], 0), min(r["load"]), max(r["load"])))
        if None in r["app"] or max(r["freeze"]) > GOAL_FREEZE_MS:
            missed.append(device)
    lines += [
        "",
        "Every round, app (ms) / python3 (ms):",
        "",
    ]
    for device, r in results.items():
        lines.append("- %s: %s" % (device, ", ".join(
            "%s/%.0f" % ("%.0f" % a if a is not None else "-", p) for a, p in zip(r["app"], r["peer"]))))
    lines += [
        "",
        "- goals: every Run shown, no freeze over %.0f ms: %s" % (
            GOAL_FREEZE_MS, "met" if not missed else "missed on " + ", ".join(missed)),
        "- " + machine_line(load_at_start),
    ]
    report(lines, args.out)
    return 0 if all(None not in r["app"] for r in results.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
