#!/usr/bin/python3
"""A copy of a large tree from the file manager in the real window: the app
(build/bin/tarnvel) on a pad under a private Xvfb, its "Other Files" folder
holding one folder, "tree", of mixed file sizes. As a user copies it: the
bar's "copy all to" button clicked, then, in the folder chooser that slides
in, the row "My Code" clicked (the copy lands in My Code/otherfiles/tree);
every click goes through the X server (XTest from this process). Timed from
the button going down on "My Code" until the copy's progress indicator has
gone and the file list has been drawn without it (the remote's `drawnrows`),
against `cp -r tree DEST` from its start to its end, where DEST is the folder
the app copies into (My Code/otherfiles): both write into the same place on
the disk (on this machine's shared ext4 the same `cp -r` took up to 60% longer
into one folder of a home than into another, every time). The tree is written back (sync) before the app starts; each step is
preceded by a sync; they take turns round by round (who goes first
alternates, an even number of rounds by default, so each side goes first
as often); each copy is checked (every file, its size) and removed before
the next step. One untimed `cp -r` into the same folder goes first (the file
system's first allocations there after the tree was made); the app's own
first copy is round 1's. The main thread's longest freeze is timed from
outside: the app owns the clipboard and a probe asks for its TARGETS every
5 ms; the slowest answer within the copy is its longest freeze.

usage: bench/files_window.py [--build build] [--rounds 8] [--megabytes 1000] [--device pad] [--out FILE]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwindow import (app_in_window, machine_line, median_worst, report, resting_place,  # noqa: E402
                     settle, start_xvfb, wait_place)

GOAL_RATIO = 1.3
GOAL_FREEZE_MS = 100.0
# The mix of the in-process copy benchmark at 1 GB (4 x 128 MiB, 64 x 4 MiB,
# 2000 x 64 KiB, 8000 x 4 KiB, 2000 empty files); smaller trees keep the
# sizes and take fewer of each.
KINDS = [(4, 128 << 20), (64, 4 << 20), (2000, 64 << 10), (8000, 4 << 10), (2000, 0)]
COPY_ALL = "move_to_folder.png"
FIRST_BUTTON = "foldernew.png"
PAST_BUTTON = "getimagefromphoto.png"  # two to the right of COPY_ALL
BAR = None  # a point over the bar, where its first button shows before it scrolls
TARGET_ROW = "My Code"


def make_tree(root, megabytes):
    scale = megabytes / 1000.0
    noise = os.urandom(1 << 20)
    files = total = n = 0
    for count, size in KINDS:
        for _ in range(max(1, round(count * scale))):
            folder = os.path.join(root, "d%d" % (n % 10), "e%d" % (n % 100))
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "f%d.bin" % n), "wb") as f:
                left = size
                while left > 0:
                    chunk = min(left, len(noise))
                    at = (n * 4099) % (len(noise) - chunk + 1)
                    f.write(noise[at:at + chunk])
                    left -= chunk
            files += 1
            total += size
            n += 1
    return files, total


def sizes_of(root):
    """Every file under root, by its path below root, with its size."""
    out = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            out[os.path.relpath(path, root)] = os.path.getsize(path)
    return out


def sync():
    subprocess.run(["sync"], check=True)


def drawn_rows(app):
    answer = app.ask("drawnrows")
    if answer in ("no", "busy"):
        return None
    return [int(w) for w in answer.split() if w != "-"]


def reach_copy_all(app, pointer):
    """Where the "copy all to" button is; the bar scrolls sideways, as a user
    turns the wheel over it, until it shows the button."""
    global BAR
    if BAR is None:
        BAR = wait_place(app, FIRST_BUTTON)
    for _ in range(40):
        where = resting_place(app, COPY_ALL)
        if where is not None:
            return where
        # One step at a time (a button's width), back when it went past.
        pointer.move(*BAR)
        pointer.click(6 if app.ask("where " + PAST_BUTTON) != "no" else 7)
        time.sleep(0.15)
    shown = [n for n in app.ask("labels").split(" | ") if n.endswith(".png") and app.ask("where " + n) != "no"]
    raise RuntimeError("the bar shows no \"copy all to\" button; it shows " + ", ".join(shown))


def copy_in_app(app, pointer, probe, timeout):
    """Copy all -> My Code; (seconds until the list is drawn without the
    progress, or None; longest freeze ms)."""
    pointer.move(*reach_copy_all(app, pointer))
    pointer.click()
    target = wait_place(app, TARGET_ROW)
    pointer.move(*target)
    sync()
    began = time.monotonic()
    pointer.click()
    # The chooser's own list shows first; it slides away when the click has
    # reached it ("no" while screens move), then the indicator is up.
    left = False
    done = None
    while time.monotonic() < began + timeout:
        rows = drawn_rows(app)
        if rows is None:
            left = True
        elif left and 1 in rows:
            done = time.monotonic()
            break
        time.sleep(0.002)
    end = done if done is not None else time.monotonic()
    return (end - began if done is not None else None), probe.longest_ms(began, end)


def cp_ms(source, target):
    sync()
    began = time.monotonic()
    subprocess.run(["cp", "-r", source, target], check=True)
    return (time.monotonic() - began) * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--rounds", type=int, default=8)
    parser.add_argument("--megabytes", type=int, default=1000)
    parser.add_argument("--device", default="pad")
    parser.add_argument("--timeout", type=float, default=300)
    parser.add_argument("--out")
    args = parser.parse_args()
    load_at_start = os.getloadavg()
    out = {"app": [], "cp": [], "ratio": [], "freeze": [], "load": []}
    xvfb, display, x = start_xvfb()
    try:
        with tempfile.TemporaryDirectory() as home:
            source = os.path.join(home, "Documents", "KeepData", "otherfiles", "tree")
            copied = os.path.join(home, "Documents", "KeepData", "script", "otherfiles")
            began = time.monotonic()
            files, total = make_tree(source, args.megabytes)
            made_s = time.monotonic() - began
            # Written back before anything is timed: the fresh tree's dirty
            # pages would land on whichever copy comes first.
            began = time.monotonic()
            sync()
            synced_s = time.monotonic() - began
            want = sizes_of(source)
            with app_in_window(args.build, display, x, home, args.device) as (app, probe, pointer):
                settle(app)
                pointer.move(*wait_place(app, "Other Files"))
                pointer.click()
                deadline = time.monotonic() + 30
                while 1 not in (drawn_rows(app) or []):
                    if time.monotonic() > deadline:
                        raise RuntimeError("Other Files did not show its one folder: " + app.ask("rows"))
                    time.sleep(0.01)
                probe.start()
                # One untimed `cp -r` first: the first copy after the tree was
                # made meets the file system's first allocations there
                # (whoever went first in round 1 paid for them); the app's own
                # first copy is still round 1's.
                os.makedirs(copied)
                cp_ms(source, copied)
                shutil.rmtree(copied)
                for rnd in range(args.rounds):
                    def ours():
                        secs, freeze = copy_in_app(app, pointer, probe, args.timeout)
                        if secs is None:
                            raise RuntimeError("the copy did not end in %.0f s" % args.timeout)
                        if sizes_of(os.path.join(copied, "tree")) != want:
                            raise RuntimeError("the app's copy differs from the tree")
                        shutil.rmtree(copied)
                        out["app"].append(secs * 1000)
                        out["freeze"].append(freeze)

                    def theirs():
                        os.makedirs(copied)
                        out["cp"].append(cp_ms(source, copied))
                        if sizes_of(os.path.join(copied, "tree")) != want:
                            raise RuntimeError("cp's copy differs from the tree")
                        shutil.rmtree(copied)
                    for step in ((ours, theirs) if rnd % 2 == 0 else (theirs, ours)):
                        step()
                    out["ratio"].append(out["app"][-1] / out["cp"][-1])
                    out["load"].append(os.getloadavg()[0])
                    print("  round %d (%s first): app %.0f ms, cp -r %.0f ms, freeze %.0f ms, load %.1f" % (
                        rnd + 1, "app" if rnd % 2 == 0 else "cp", out["app"][-1], out["cp"][-1], out["freeze"][-1],
                        out["load"][-1]),
                        file=sys.stderr, flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()

    mw = median_worst
    lines = [
        "# Copy of a tree from the file manager, in the real window",
        "",
        "The app on a %s under a private Xvfb 1280x900, its \"Other Files\" holding one folder of %.0f MB in %d files"
        " (made in %.1f s and written back by a sync in %.1f s before the app starts; the mix of the 1 GB"
        " in-process benchmark, fewer of each). The bar's \"copy all to\" button clicked, then \"My Code\" in the"
        " folder chooser, through the X server (XTest); timed from the click on \"My Code\" until the progress"
        " indicator has gone and the list has been drawn without it. Peer: `cp -r` of the same folder into the"
        " folder the app copies into (My Code/otherfiles, same file system: /tmp), start to end. One untimed"
        " `cp -r` of the tree there first; a sync before each step; they take turns (who goes first alternates: the"
        " app in odd rounds, cp -r in even ones); every copy checked file by file and removed. %d rounds; median /"
        " worst."
        " Freeze: the main thread's longest wait for an answer to the clipboard's TARGETS, asked every 5 ms from"
        " outside during the copy."
        % (args.device, total / 1e6, files, made_s, synced_s, args.rounds),
        "",
        "| copy job, ms | cp -r, ms | job / cp, round by round | longest freeze, ms | load (1 min) |",
        "|---|---|---|---|---|",
        "| %s | %s | %s | %s | %.1f-%.1f |" % (mw(out["app"]), mw(out["cp"]), mw(out["ratio"], 2), mw(out["freeze"]),
                                            min(out["load"]), max(out["load"])),
        "",
        "Every round, job / cp -r (ms): " + ", ".join("%.0f/%.0f" % (a, c) for a, c in zip(out["app"], out["cp"])),
        "",
        "- goals: job / cp -r at most %.1f in the median and in the worst round, no freeze over %.0f ms: %s" % (
            GOAL_RATIO, GOAL_FREEZE_MS, "met" if max(out["ratio"]) <= GOAL_RATIO
            and max(out["freeze"]) <= GOAL_FREEZE_MS else "missed"),
        "- " + machine_line(load_at_start),
    ]
    return report(lines, args.out)


if __name__ == "__main__":
    sys.exit(main())
