#!/usr/bin/python3
"""Opening a large folder in the file manager of the real window: the app
(build/bin/tarnvel) on a pad under a private Xvfb, its "Other Files" folder
holding N entries (one in 50 a folder, the rest files of six kinds, as the
in-process benchmark makes). The row "Other Files" clicked through the X
server (XTest from this process), timed from the button going down until the
folder's list, every row there, has been drawn (the remote's `drawnrows`);
then "Back" clicked (not timed) for the next round. Peer: `ls -lX` of the
folder (lists, reads every entry's attributes, sorts by extension) into a
pipe, start to end; they take turns round by round (who goes first
alternates). Then, in a second window, "Other Files" holds a folder "big" of
--expand entries beside a folder "small" of 10: the plus button of "big"
clicked, timed until its rows are drawn in place, then clicked again until
they are gone, against `ls -lX big`. The main thread's longest freeze is
timed from outside: the app owns the clipboard and a probe asks for its
TARGETS every 5 ms.

usage: bench/filetree_window.py [--build build] [--rounds 9] [--entries 10000] [--expand 100000] [--out FILE]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwindow import (App, ClipboardProbe, Pointer, machine_line, median_worst, open_until_drawn, report,  # noqa: E402
                     set_phase, settle, start_xvfb, wait_place)

GOAL_FREEZE_MS = 100.0
ROW = "Other Files"
# The plus button of a top-level row: the first 37 points of the row, whose
# list starts at the window's left edge on a pad (the window at the
# screen's top-left corner).
PLUS_X = 18
REST_S = 1.0


def make_folder(folder, entries):
    exts = [".py", ".txt", ".png", ".pdf", ".md", ""]
    os.makedirs(folder, exist_ok=True)
    for i in range(entries):
        if i % 50 == 0:
            os.mkdir(os.path.join(folder, "dir%d" % i))
            continue
        with open(os.path.join(folder, "file%d%s" % (i, exts[i % 6])), "wb") as f:
            f.write(b"x" * (i % 700))


def drawn_rows(app):
    answer = app.ask("drawnrows")
    if answer in ("no", "busy"):
        return None
    return [int(w) for w in answer.split() if w != "-"]


def open_in_app(app, pointer, probe, rows, timeout):
    """Clicks the row; (seconds until `rows` rows are drawn, or None; longest
    freeze ms). The list of the storage places has far fewer rows."""
    return rows_drawn(app, pointer, probe, wait_place(app, ROW), rows, timeout, rest=0)


def rows_drawn(app, pointer, probe, point, rows, timeout, rest=REST_S):
    """Clicks at point; (seconds until a list of `rows` rows is drawn, or
    None; longest freeze ms). The click waits out the double-click time of
    the one before (two clicks there would open the folder)."""
    pointer.move(*point)
    time.sleep(rest)
    set_phase("a timed opening or closing")
    began = time.monotonic()
    pointer.click()
    done = None
    while time.monotonic() < began + timeout:
        if rows in (drawn_rows(app) or []):
            done = time.monotonic()
            break
        time.sleep(0.002)
    end = done if done is not None else time.monotonic()
    set_phase("between timed steps")
    return (end - began if done is not None else None), probe.longest_ms(began, end)


def expand_part(args, display, x, probe, pointer):
    """Expands and closes "big" beside "small" round by round, ls -lX big
    taking turns."""
    out = {"open": [], "open_freeze": [], "close": [], "close_freeze": [], "ls": [], "load": []}
    with tempfile.TemporaryDirectory() as home:
        root = os.path.join(home, "Documents", "KeepData", "otherfiles")
        big = os.path.join(root, "big")
        make_folder(big, args.expand)
        make_folder(os.path.join(root, "small"), 10)
        app = App(args.build, display, x, home, device="pad")
        try:
            probe.wait_owned()
            settle(app)
            open_until_drawn(app, pointer, ROW, 2)
            plus = (PLUS_X, int(wait_place(app, "big")[1]))
            probe.start()
            try:
                for rnd in range(args.rounds):
                    def ours():
                        secs, freeze = rows_drawn(app, pointer, probe, plus, 2 + args.expand, args.timeout)
                        if secs is None:
                            raise RuntimeError("big did not open: rows " + app.ask("rows"))
                        out["open"].append(secs * 1000)
                        out["open_freeze"].append(freeze)
                        secs, freeze = rows_drawn(app, pointer, probe, plus, 2, args.timeout)
                        if secs is None:
                            raise RuntimeError("big did not close: rows " + app.ask("rows"))
                        out["close"].append(secs * 1000)
                        out["close_freeze"].append(freeze)

                    def theirs():
                        set_phase("the peer ls -lX big running")
                        ms, listed = ls_ms(big)
                        if listed != args.expand:
                            raise RuntimeError("ls listed %d entries" % listed)
                        out["ls"].append(ms)
                    for step in ((ours, theirs) if rnd % 2 == 0 else (theirs, ours)):
                        step()
                    out["load"].append(os.getloadavg()[0])
                    print("  expand round %d: open %.0f ms (freeze %.0f), close %.0f ms (freeze %.0f), ls -lX %.0f ms,"
                          " load %.1f" % (rnd + 1, out["open"][-1], out["open_freeze"][-1], out["close"][-1],
                                          out["close_freeze"][-1], out["ls"][-1], out["load"][-1]),
                          file=sys.stderr, flush=True)
            finally:
                probe.stop()
        finally:
            app.close()
    return out


def ls_ms(folder):
    began = time.monotonic()
    out = subprocess.run(["ls", "-lX", folder], stdout=subprocess.PIPE, check=True).stdout
    ms = (time.monotonic() - began) * 1000
    return ms, out.count(b"\n") - 1  # less the "total" line


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--entries", type=int, default=10000)
    parser.add_argument("--expand", type=int, default=100000)
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--out")
    args = parser.parse_args()
    load_at_start = os.getloadavg()
    out = {"app": [], "ls": [], "ratio": [], "freeze": [], "load": []}
    xvfb, display, x = start_xvfb()
    try:
        with tempfile.TemporaryDirectory() as home:
            folder = os.path.join(home, "Documents", "KeepData", "otherfiles")
            make_folder(folder, args.entries)
            app = App(args.build, display, x, home, device="pad")
            probe = ClipboardProbe(display)
            pointer = Pointer(display)
            try:
                probe.wait_owned()
                settle(app)
                probe.start()
                # The first opening, not measured, learns the rows the list
                # shows (hidden kinds left out) and warms the caches as ls's
                # first run would.
                set_phase("the first opening, not timed")
                pointer.move(*wait_place(app, ROW))
                pointer.click()
                settle(app)
                time.sleep(1)
                rows = max(int(w) for w in app.ask("rows").split())
                for rnd in range(args.rounds):
                    def back():
                        set_phase("Back clicked, not timed")
                        pointer.move(*wait_place(app, "Back"))
                        pointer.click()
                        settle(app, still=0.5)

                    def ours():
                        back()
                        secs, freeze = open_in_app(app, pointer, probe, rows, args.timeout)
                        if secs is None:
                            raise RuntimeError("the folder's %d rows were not drawn: %s" % (rows, app.ask("rows")))
                        out["app"].append(secs * 1000)
                        out["freeze"].append(freeze)

                    def theirs():
                        set_phase("the peer ls -lX running")
                        ms, listed = ls_ms(folder)
                        if listed != args.entries:
                            raise RuntimeError("ls listed %d entries" % listed)
                        out["ls"].append(ms)
                    for step in ((ours, theirs) if rnd % 2 == 0 else (theirs, ours)):
                        step()
                    out["ratio"].append(out["app"][-1] / out["ls"][-1])
                    out["load"].append(os.getloadavg()[0])
                    print("  round %d: app %.0f ms, ls -lX %.0f ms, freeze %.0f ms, load %.1f" % (
                        rnd + 1, out["app"][-1], out["ls"][-1], out["freeze"][-1], out["load"][-1]),
                        file=sys.stderr, flush=True)
            finally:
                if probe.running:
                    probe.stop()
                app.close()
            expanded = expand_part(args, display, x, probe, pointer) if args.expand else None
            pointer.close()
    finally:
        xvfb.terminate()
        xvfb.wait()

    mw = median_worst
    lines = [
        "# Opening a folder in the file manager, in the real window",
        "",
        "The app on a pad under a private Xvfb 1280x900; \"Other Files\" holding %d entries (one in 50 a folder,"
        " the rest files of six kinds), %d rows shown. The row \"Other Files\" clicked through the X server (XTest),"
        " timed from the click until every row of the folder's list is there and drawn;"
        " \"Back\" between rounds, not timed. Peer: `ls -lX` of the folder into a pipe, start to end;"
        " they take turns (who goes first alternates). %d rounds after one unmeasured opening; median / worst."
        " Freeze: the main thread's longest wait for an answer to the clipboard's TARGETS, asked every 5 ms from"
        " outside during the opening." % (args.entries, rows, args.rounds),
        "",
        "| open, ms | ls -lX, ms | open / ls, round by round | longest freeze, ms | load (1 min) |",
        "|---|---|---|---|---|",
        "| %s | %s | %s | %s | %.1f-%.1f |" % (mw(out["app"]), mw(out["ls"]), mw(out["ratio"], 2), mw(out["freeze"]),
                                            min(out["load"]), max(out["load"])),
        "",
        "Every round, open / ls -lX (ms): " + ", ".join("%.0f/%.0f" % (a, c) for a, c in zip(out["app"], out["ls"])),
        "",
    ]
    freezes = out["freeze"]
    if expanded:
        e = expanded
        freezes = freezes + e["open_freeze"] + e["close_freeze"]
        lines += [
            "",
            "## Opening a folder in place",
            "",
            "A second window: \"Other Files\" holding \"big\" (%d entries, made as above) and \"small\" (10)."
            " The plus button of \"big\" clicked through the X server, timed until its %d rows are drawn in place,"
            " then clicked again until they are gone (2 rows drawn); the window rests %.0f s before each click."
            " Peer: `ls -lX big`, taking turns (who goes"
            " first alternates). %d rounds; median / worst." % (args.expand, args.expand, REST_S, args.rounds),
            "",
            "| open big, ms | its freeze, ms | close big, ms | its freeze, ms | ls -lX big, ms | open / ls, round by"
            " round | load (1 min) |",
            "|---|---|---|---|---|---|---|",
            "| %s | %s | %s | %s | %s | %s | %.1f-%.1f |" % (
                mw(e["open"]), mw(e["open_freeze"]), mw(e["close"]), mw(e["close_freeze"]), mw(e["ls"]),
                mw([o / p for o, p in zip(e["open"], e["ls"])], 2), min(e["load"]), max(e["load"])),
        ]
    lines += [
        "",
        "- goal: no freeze over %.0f ms: %s" % (GOAL_FREEZE_MS, "met" if max(freezes) <= GOAL_FREEZE_MS
                                               else "missed"),
        "- " + machine_line(load_at_start),
    ]
    return report(lines, args.out)


if __name__ == "__main__":
    sys.exit(main())
