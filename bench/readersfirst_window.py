#!/usr/bin/python3
"""First way into the readers in the real window: the real app
(build/bin/tarnvel) on a pad under a private Xvfb, started afresh in a fresh
home for every round (the readers' module loads once a process), as a returning user has it
(the first run's help turned off with its switch). Each round clicks one
first way into the readers through the X server (XTest, as xdotool clicks):

- the Web tab of the tab bar (its start page set to an HTML file of the
  home), until that page is drawn on the screen;
- an HTML file's row in the file manager (My Code), until its page is drawn;
- a PDF file's row there, until the reader's page is drawn with its picture.

A web page counts as drawn when a web view titled as the page lies on the top
screen with no busy sign over it and no transition running, and the pixels
the X server shows there are not all of one colour (the remote's `webdrawn`).

The main thread's longest freeze is timed from outside (the clipboard probe:
TARGETS asked every 5 ms) from the click until the page is there and one
second after (what the web engine still does on the main thread as it
starts). The app's own start is not timed.

The figure is the freeze itself, with nothing to compare it to but another
build of the app: --before BUILD runs a second build, the two taking turns
round by round.

usage: bench/readersfirst_window.py [--build build] [--before BUILD] [--rounds 7] [--ways a,b] [--out FILE]
"""
import argparse
import os
import platform
import plistlib
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwindow import (App, ClipboardProbe, Pointer, cells, click_when_there, report, resting, start_xvfb,  # noqa: E402
                     wait_answer)

TIMEOUT = 120.0
AFTER = 1.0

PDF = (b"%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n2 0 obj\n<< /Type /Pages /Kids [3 0 R]"
       b" /Count 1 >>\nendobj\n3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\ntrailer\n"
       b"<< /Root 1 0 R >>\n%%EOF\n")
HTML = b"<!doctype html><title>first</title><h1>first</h1><p>" + b"A line of text. " * 200 + b"</p>"


def wait(app, command, want="ok", every=0.005):
    return wait_answer(app, command, want, TIMEOUT, every)


# way: (what is clicked: a `where` or `whererow` command; how its page shows)
WAYS = {
    "browser tab": ("where Web", lambda app: wait(app, "webdrawn first", every=0.01)),
    "HTML file": ("whererow first.html", lambda app: wait(app, "webdrawn first", every=0.01)),
    "PDF file": ("whererow first.pdf", lambda app: wait(app, "pagedrawn", every=0.002)),
}


def one_round(build, display, x, probe, way, name="this build"):
    """A fresh app in a fresh home (a home started often asks for a rating),
    one first way clicked: seconds to the page and the longest freeze (ms)."""
    click, shown = WAYS[way]
    with tempfile.TemporaryDirectory() as home:
        folder = os.path.join(home, "Documents", "KeepData", "script")
        os.makedirs(folder)
        with open(os.path.join(folder, "first.pdf"), "wb") as f:
            f.write(PDF)
        with open(os.path.join(folder, "first.html"), "wb") as f:
            f.write(HTML)
        return clicked_round(build, display, x, home, probe, click, shown, way, name)


def help_off(app, pointer):
    if app.ask("where helpSwitch") != "no":
        click_when_there(app, pointer, "where helpSwitch", TIMEOUT)
        wait(app, "shown helpSwitch", "no")


def start_page(home, page):
    """The browser's start page set in the settings of a home the app has
    started in once."""
    path = os.path.join(home, "Documents", "global.plist")
    with open(path, "rb") as f:
        settings = plistlib.load(f)
    settings["enurl"] = "file://" + page
    # The address is taken from a newer version of it only.
    settings["webUrlVersion"] = settings.get("webUrlVersion", 0) + 1
    with open(path + ".new", "wb") as f:
        plistlib.dump(settings, f, fmt=plistlib.FMT_BINARY)
    os.replace(path + ".new", path)


def clicked_round(build, display, x, home, probe, click, shown, way, name):
    if way == "browser tab":
        # A first start writes the settings (the help turned off in them);
        # the round's app starts on them.
        app = App(build, display, x, home, device="pad")
        pointer = Pointer(display)
        try:
            help_off(app, pointer)
        finally:
            pointer.close()
            app.close()
        start_page(home, os.path.join(home, "Documents", "KeepData", "script", "first.html"))
    app = App(build, display, x, home, device="pad")
    pointer = Pointer(display)
    try:
        help_off(app, pointer)
        if way != "browser tab":
            click_when_there(app, pointer, "whererow My Code", TIMEOUT)
            while resting(app, click) is None:
                time.sleep(0.02)
        time.sleep(0.5)
        app.ask("clipboard")
        probe.wait_owned()
        probe.start("%s, %s: from the click until %.0f s after the page is there" % (name, way, AFTER))
        try:
            t0 = click_when_there(app, pointer, click, TIMEOUT)
            tap_mono = time.monotonic() - (time.perf_counter() - t0)
            there = shown(app)
            time.sleep(AFTER)
            freeze = probe.longest_ms(tap_mono, time.monotonic())
        finally:
            probe.stop()
        return there - t0, freeze
    finally:
        pointer.close()
        app.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--before", help="a second build, taking turns with the first round by round")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--ways", default=",".join(WAYS), help="of: " + ", ".join(WAYS))
    ap.add_argument("--out")
    args = ap.parse_args()
    ways = [w for w in WAYS if w in args.ways.split(",")]
    builds = {"this build": os.path.abspath(args.build)}
    if args.before:
        builds["before"] = os.path.abspath(args.before)
    load_at_start = os.getloadavg()
    results = {(b, w): [] for b in builds for w in ways}
    xvfb, display, x = start_xvfb()
    try:
        probe = ClipboardProbe(display)
        for r in range(args.rounds):
            for way in ways:
                # Which build goes first changes round by round: the first of
                # a pair runs slower (the app before it still ending).
                order = list(builds.items())
                for name, build in order if r % 2 == 0 else order[::-1]:
                    results[(name, way)].append(one_round(build, display, x, probe, way, name))
                    print("round %d %s, %s: there %.3f s, freeze %.0f ms; load %.1f"
                          % ((r, name, way) + results[(name, way)][-1] + (os.getloadavg()[0],)),
                          file=sys.stderr, flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()

    lines = [
        "# First way into the readers, in the window",
        "",
        "Run: %s, %s, %d cores, load %s at the start. Xvfb 1280x900; the real app (build/bin/tarnvel) on a pad,"
        " started afresh in a fresh home for every round (the readers' module loads once a process), the first run's help turned"
        " off; each round clicks one first way into the readers through the X server (XTest): the Web tab, the row"
        " of first.html (a page of text, also the browser's start page) or of first.pdf (one page) in the file"
        " manager's My Code. There: from the button going down until the page is drawn (for a web page: a web view"
        " titled as it on the top screen, no busy sign, no transition running, and the X server's pixels there"
        " not of one colour; for the PDF, its page drawn with its picture). Freeze: the longest"
        " wait for an answer to the clipboard's TARGETS, asked every 5 ms from outside, from the click until %.0f s"
        " after the page is there. %d rounds%s, median and worst."
        % (time.strftime("%Y-%m-%d %H:%M"), platform.platform(), os.cpu_count(),
           " ".join("%.1f" % v for v in load_at_start), AFTER, args.rounds,
           ", the builds taking turns round by round (which goes first alternating)" if len(builds) > 1 else ""),
        "",
        "| build | way | what | median | worst | all rounds |",
        "|---|---|---|---|---|---|",
    ]
    for way in ways:
        for name in builds:
            rows = results[(name, way)]
            lines += [
                "| %s | %s | click to page there (s) | %s |" % (name, way, cells([r[0] for r in rows], "%.3f")),
                "| %s | %s | longest freeze (ms) | %s |" % (name, way, cells([r[1] for r in rows], "%.0f")),
            ]
    return report(lines, args.out)


if __name__ == "__main__":
    sys.exit(main())
