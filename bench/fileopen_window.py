#!/usr/bin/python3
"""File-open benchmark in the real window: a 1.3 MB .py file (the generator
of EditFileOpenBench.cpp) in My Code, the real app (build/bin/tarnvel) on a
pad and a phone under a private Xvfb, as a returning user has it (the first
run's help turned off with its switch). Each round clicks the file's row in
the file manager through the X server (XTest, as xdotool clicks), which opens
it in an editor tab, and times from the button going down until the panes
are at rest (the phone's browser slides away) and until the tab shows the
whole file coloured and drawn so (the remote's `coloured`: loaded, parsed to
its end, coloured where shown, the view last painted that way); then closes
every tab with the editor's x. The main thread's longest freeze from the
click to the colours is timed from outside (the clipboard probe).

Peer for scale, in the same run and taking turns: IDLE opening the same
file (python3 -m idlelib FILE), from its start until its window shows text.

With --crlf the file (the app's and IDLE's) has CR LF line ends.

usage: bench/fileopen_window.py [--build build] [--rounds 7] [--devices pad,phone] [--no-idle] [--crlf] [--out FILE]
"""
import argparse
import os
import platform
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwindow import (App, ClipboardProbe, Pointer, cells, click_when_there, report, resting, start_xvfb,  # noqa: E402
                     stop_group, wait_answer)

FILE_BYTES = 1300 * 1024
FILE_NAME = "shapes.py"
GOAL_AFTER_TRANSITION_S = 0.25
GOAL_FREEZE_MS = 100.0
TIMEOUT = 60.0


def python_file():
    """About 1.3 MB of ordinary Python, as EditFileOpenBench.cpp makes it."""
    parts, size, i = [], 0, 0
    while size < FILE_BYTES:
        piece = ("class Shape%d(object):\n"
                 "    \"\"\"A shape with an area, number %d.\"\"\"\n"
                 "    def __init__(self, width=%d, height=2.5):\n"
                 "        self.width = width  # the width\n"
                 "        self.height = height\n\n"
                 "    def area(self):\n"
                 "        return self.width * self.height + len('text %d')\n\n") % (i, i, i, i)
        parts.append(piece)
        size += len(piece)
        i += 1
    return "".join(parts)


def wait(app, command, want="ok", every=0.005):
    return wait_answer(app, command, want, TIMEOUT, every)


def as_returning_user(app, pointer):
    """Turns the first run's help off with its switch, as a user does once
    (the home is new: the help shows)."""
    click_when_there(app, pointer, "where helpSwitch")
    wait(app, "shown helpSwitch", "no")
    wait(app, "moving", "no")


def show_folder(app, pointer, device):
    """The file manager showing My Code, the file's row in reach."""
    if device == "phone":
        # The phone's IDE screen lists the files behind its left button.
        click_when_there(app, pointer, "where m_LeftViewButton")
    deadline = time.perf_counter() + TIMEOUT
    while resting(app, "whererow " + FILE_NAME) is None:
        if resting(app, "whererow My Code") is not None:
            click_when_there(app, pointer, "whererow My Code")
        if time.perf_counter() > deadline:
            raise RuntimeError("no %s to tap; on screen: %s" % (FILE_NAME, app.ask("labels")))
        time.sleep(0.02)


def app_round(app, pointer, probe, device):
    """One open: seconds from the click until the panes are at rest (the
    phone's file browser slid away; at once where nothing slides) and until
    the file is drawn coloured with the panes at rest, and the longest
    freeze (ms) between the click and the colours."""
    show_folder(app, pointer, device)
    time.sleep(0.5)
    where = resting(app, "whererow " + FILE_NAME)
    pointer.move(*where)
    tap_mono = time.monotonic()
    t0 = time.perf_counter()
    pointer.click()
    settled = coloured = None
    deadline = t0 + TIMEOUT
    while coloured is None:
        # The cover over the editor goes when the browser has slid away.
        if settled is None and app.ask("moving") == "no" and app.ask("shown coverButton") == "no":
            settled = time.perf_counter()
        if settled is not None and app.ask("coloured") == "ok":
            coloured = time.perf_counter()
        elif time.perf_counter() > deadline:
            raise RuntimeError("the file was not shown coloured within %.0f s; on screen: %s"
                               % (TIMEOUT, app.ask("labels")))
        else:
            time.sleep(0.002)
    freeze = probe.longest_ms(tap_mono, time.monotonic())
    # Every tab closed with the editor's x, at rest before the next round.
    click_when_there(app, pointer, "where closeAllButton")
    wait(app, "coloured", "no")
    wait(app, "moving", "no")
    time.sleep(0.5)
    return settled - t0, coloured - t0, freeze


def idle_round(x, path, env):
    """Seconds from IDLE's start until its window shows the file."""
    before = set(x.children(x.root))
    t0 = time.perf_counter()
    proc = subprocess.Popen(["/usr/bin/python3", "-m", "idlelib", path], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        while time.perf_counter() - t0 < TIMEOUT:
            if proc.poll() is not None:
                raise RuntimeError("IDLE ended with %s before its window" % proc.returncode)
            # Tk names no process on its windows: a new painted one is IDLE's.
            if x.painted_window_of({proc.pid}, before):
                return time.perf_counter() - t0
            time.sleep(0.002)
        raise RuntimeError("IDLE showed no window within %.0f s" % TIMEOUT)
    finally:
        stop_group(proc)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--devices", default="pad,phone")
    ap.add_argument("--no-idle", action="store_true")
    ap.add_argument("--crlf", action="store_true")
    ap.add_argument("--out")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    devices = args.devices.split(",")
    load_at_start = os.getloadavg()
    text = python_file()
    if args.crlf:
        text = text.replace("\n", "\r\n")
    results = {device: [] for device in devices}
    idle = {}
    xvfb, display, x = start_xvfb()
    try:
        probe = ClipboardProbe(display)
        pointer = Pointer(display)
        idle_env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", LANGUAGE="en_US", LANG="C.UTF-8")
        idle_env.pop("WAYLAND_DISPLAY", None)
        with tempfile.TemporaryDirectory() as work:
            peer_file = os.path.join(work, FILE_NAME)
            with open(peer_file, "w", newline="") as f:
                f.write(text)
            idle_env["HOME"] = os.path.join(work, "idlehome")
            os.makedirs(idle_env["HOME"])
            for device in devices:
                home = os.path.join(work, device)
                folder = os.path.join(home, "Documents", "KeepData", "script")
                os.makedirs(folder)
                with open(os.path.join(folder, FILE_NAME), "w", newline="") as f:
                    f.write(text)
                app = App(build, display, x, home, device=device)
                try:
                    as_returning_user(app, pointer)
                    # No tab at the start of a round: the colours waited for
                    # are the file's.
                    click_when_there(app, pointer, "where closeAllButton")
                    wait(app, "coloured", "no")
                    for r in range(args.rounds):
                        # The app owns the clipboard again after IDLE took it.
                        app.ask("clipboard")
                        probe.start()
                        try:
                            results[device].append(app_round(app, pointer, probe, device))
                        finally:
                            probe.stop()
                        print("round %d %s: settled %.3f s, coloured %.3f s, freeze %.0f ms, load %.1f"
                              % ((r, device) + results[device][-1] + (os.getloadavg()[0],)), file=sys.stderr,
                              flush=True)
                        if not args.no_idle:
                            idle.setdefault(device, []).append(idle_round(x, peer_file, idle_env))
                            print("round %d IDLE: %.3f s" % (r, idle[device][-1]), file=sys.stderr, flush=True)
                finally:
                    app.close()
    finally:
        xvfb.terminate()
        xvfb.wait()

    lines = [
        "# File open in the window",
        "",
        "Run: %s, %s, %d cores, load %s at the start. Xvfb 1280x900; a %d-byte .py file (classes with functions,"
        " strings and comments%s) in My Code; the real app (build/bin/tarnvel), the first run's help turned off with"
        " its switch; each round clicks the file's row in the file manager through the X server (XTest), which opens"
        " it in an editor tab (on the phone the browser slides away), then closes every tab with the editor's x;"
        " %d rounds on each device, median and worst. Settled: from the button going down until the panes are at"
        " rest (at once on the pad, where nothing slides). Coloured: until the tab shows the whole file, parsed to"
        " its end and coloured where shown, with its view last drawn so and the panes at rest. Freeze: the longest"
        " wait for an answer to the clipboard's TARGETS, asked every 5 ms from outside, from the click to the"
        " colours. IDLE: python3 -m idlelib FILE, from its start until its window shows the file, taking turns with"
        " the app."
        % (time.strftime("%Y-%m-%d %H:%M"), platform.platform(), os.cpu_count(),
           " ".join("%.1f" % v for v in load_at_start), len(text.encode()),
           ", CR LF line ends" if args.crlf else "", args.rounds),
        "",
        "| open of the 1.3 MB file | median | worst | all opens |",
        "|---|---|---|---|",
    ]
    verdict = []
    for device in devices:
        runs = results[device]
        settled = [r[0] for r in runs]
        coloured = [r[1] for r in runs]
        after = [r[1] - r[0] for r in runs]
        freeze = [r[2] for r in runs]
        lines += [
            "| %s: click to settled (s) | %s |" % (device, cells(settled, "%.3f")),
            "| %s: click to coloured (s) | %s |" % (device, cells(coloured, "%.3f")),
            "| %s: coloured after settled (s) | %s |" % (device, cells(after, "%.3f")),
            "| %s: longest freeze (ms) | %s |" % (device, cells(freeze, "%.0f")),
        ]
        if idle.get(device):
            lines.append("| %s: IDLE, start to the file shown (s) | %s |" % (device, cells(idle[device], "%.3f")))
            lines.append("| %s: click to coloured / IDLE, round by round | %s |" % (device, cells(
                [c / i for c, i in zip(coloured, idle[device])], "%.2f")))
        if max(after) > GOAL_AFTER_TRANSITION_S:
            verdict.append("%s: coloured %.3f s after settled (worst)" % (device, max(after)))
        if max(freeze) > GOAL_FREEZE_MS:
            verdict.append("%s: freeze %.0f ms (worst)" % (device, max(freeze)))
    lines += [
        "",
        "- goals: coloured <= %.2f s after settled, longest freeze <= %.0f ms: %s"
        % (GOAL_AFTER_TRANSITION_S, GOAL_FREEZE_MS, "met" if not verdict else "missed: " + "; ".join(verdict)),
    ]
    return report(lines, args.out)


if __name__ == "__main__":
    sys.exit(main())
