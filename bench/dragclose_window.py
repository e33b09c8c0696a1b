#!/usr/bin/python3
"""A single-file page opened and closed by a drag, in the real window: the
app (build/bin/tarnvel) on a pad or a phone under a private Xvfb, its "Other
Files" folder holding N entries ("aaa.txt", the page's file, first among
them), the file open in an editor tab too (on a phone the file list is
behind the editor's left button). Each round shows the file in the
single-file page over the file manager and the editor, as the console and
the web pages show a file, and times that open: until the page shows the
whole text coloured, and the main thread's longest freeze meanwhile. Then
it types a key at the end of the first line and drags the page to the right
with the mouse through the X server (XTest from this process) until it
closes: at the press the page draws the screen below it, and on leaving it
hands its text back to the tab (whose document the page borrows when the
tab can lend it) or forgets its own. Timed: from the press until the page
is gone and the window rests, and the main thread's longest freeze over it
(the clipboard probe: TARGETS every 5 ms from outside); the drag takes 12
steps 16 ms apart.

Cases: the screen below small (10 entries) or heavy (10,000 entries), the
file of 100 KB, 250 KB, 1 MB or 5 MB (the results say whether the page
borrowed the tab's document or read its own). The
small screen with the 100 KB file is the peer of the others: the same drag
and close over the least there is to draw and hand back.

usage: bench/dragclose_window.py [--build build] [--device pad|phone] [--rounds 7] [--cases small:100k,big:100k,...]
                                 [--out FILE]
"""
import argparse
import os
import platform
import plistlib
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwindow import (App, ClipboardProbe, Pointer, cells, click_when_there, open_until_drawn, report,  # noqa: E402
                     set_phase, settle, start_xvfb, wait_answer, wait_place)

TIMEOUT = 60.0
ROW = "Other Files"
FILE = "aaa.txt"
ENTRIES = {"small": 10, "big": 10000}
SIZES = {"100k": 100 * 1024, "250k": 250 * 1024, "1m": 1024 * 1024, "5m": 5 * 1024 * 1024}
CASES = "small:100k,big:100k,big:250k,small:5m,big:1m,big:5m"
STEPS = 12
# Where the drag starts: the page's tool bar beside its buttons (a drag on
# the text selects); how far each step goes (the drag crosses 70% of the
# window); where the key is typed: the end of the first line.
DRAG_FROM = {"pad": (250, 65), "phone": (95, 61)}
STEP_PX = {"pad": 60, "phone": 23}
TYPE_AT = {"pad": (1000, 105), "phone": (380, 96)}


def text_of(size):
    line = b"value = compute(alpha, beta) + 42  # a line of about fifty bytes\n"
    return (line * (size // len(line) + 1))[:size - 1] + b"\n"


def make_home(home, entries, size):
    folder = os.path.join(home, "Documents", "KeepData", "otherfiles")
    os.makedirs(folder)
    for i in range(entries - 1):
        with open(os.path.join(folder, "n%05d.txt" % i), "wb") as f:
            f.write(b"x\n")
    path = os.path.join(folder, FILE)
    with open(path, "wb") as f:
        f.write(text_of(size))
    return path


def old_effects(home):
    """The page transitions of the older kind, whose drag to close slides
    the page off the screen below (the newer kind turns it in 3-D), in the
    settings of a home the app has started in once."""
    path = os.path.join(home, "Documents", "global.plist")
    with open(path, "rb") as f:
        settings = plistlib.load(f)
    settings.update({"effectSection": 1, "effectType": 0, "isSliderToClose": True, "isUseGestureToEffect": True})
    with open(path + ".new", "wb") as f:
        plistlib.dump(settings, f, fmt=plistlib.FMT_BINARY)
    os.replace(path + ".new", path)


def as_returning_user(app, pointer):
    """Turns the first run's help off with its switch, as a user does once."""
    pointer.move(*wait_place(app, "helpSwitch"))
    pointer.click()
    wait_answer(app, "shown helpSwitch", "no", TIMEOUT)
    settle(app)


def wait_loaded(app):
    """Until the page shows its whole text, borrowed or its own."""
    deadline = time.monotonic() + TIMEOUT
    while not app.ask("page").endswith(" loaded"):
        if time.monotonic() > deadline:
            raise RuntimeError("the page did not load its text: " + app.ask("page"))
        time.sleep(0.005)


def one_case(args, display, x, probe, pointer, entries, size):
    """Rounds of one case in a fresh app: (ms to closed and at rest, longest
    freeze ms, whether the page borrowed the tab's document, ms to the page
    open with its whole text coloured, longest freeze of the open ms) each."""
    out = []
    with tempfile.TemporaryDirectory() as home:
        path = make_home(home, entries, size)
        # A first start writes the settings, the help turned off in it.
        app = App(args.build, display, x, home, device=args.device)
        try:
            settle(app)
            as_returning_user(app, pointer)
        finally:
            app.close()
        old_effects(home)
        app = App(args.build, display, x, home, device=args.device)
        try:
            probe.wait_owned()
            settle(app)
            if args.device == "phone":
                # The phone's editor lists the files behind its left button.
                click_when_there(app, pointer, "where m_LeftViewButton")
                settle(app)
            open_until_drawn(app, pointer, ROW, entries, TIMEOUT)
            settle(app)
            # The file in an editor tab: a click on its row opens it there.
            time.sleep(0.6)
            pointer.move(*wait_place(app, FILE))
            pointer.click()
            wait_answer(app, "coloured", "ok", TIMEOUT)
            settle(app)
            for _ in range(args.rounds):
                set_phase("a timed open of the page")
                opening = time.monotonic()
                if app.ask("editpage " + path) != "ok":
                    raise RuntimeError("no single-file page")
                wait_loaded(app)
                wait_answer(app, "coloured", "ok", TIMEOUT, every=0.002)
                opened = time.monotonic()
                open_ms, open_freeze = (opened - opening) * 1000, probe.longest_ms(opening, opened)
                set_phase("between timed steps")
                settle(app, still=0.5)
                lent = app.ask("page").startswith("lent")
                if lent:
                    # A key at the end of the first line, clicked into, for
                    # the tab to take back (a page of its own would ask
                    # whether to save it).
                    pointer.move(*TYPE_AT[args.device])
                    pointer.click()
                    time.sleep(0.3)
                    pointer.key(pointer.keycode("z"))
                px, py = DRAG_FROM[args.device]
                pointer.move(px, py)
                set_phase("a timed drag to close")
                began = time.monotonic()
                pointer.press()
                for i in range(1, STEPS + 1):
                    time.sleep(0.016)
                    pointer.move(px + i * STEP_PX[args.device], py)
                pointer.release()
                deadline = began + TIMEOUT
                while app.ask("page") != "none" or app.ask("moving") != "no":
                    if time.monotonic() > deadline:
                        raise RuntimeError("the page did not close: " + app.ask("labels")[:300])
                    time.sleep(0.002)
                end = time.monotonic()
                set_phase("between timed steps")
                out.append(((end - began) * 1000, probe.longest_ms(began, end), lent, open_ms, open_freeze))
                print("  %d entries, %d bytes: opened in %.0f ms, freeze %.0f ms; closed in %.0f ms, freeze %.0f ms,"
                      " %s, load %.1f" % (entries, size, open_ms, open_freeze, out[-1][0], out[-1][1],
                                          "lent" if lent else "own", os.getloadavg()[0]), file=sys.stderr, flush=True)
                tab = app.ask("tab").split()
                if lent and tab[-1] != "changed":
                    raise RuntimeError("the tab did not take the page's edit back: " + " ".join(tab))
                settle(app, still=0.5)
        finally:
            app.close()
    return out


def document_of(rows):
    lent = {r[2] for r in rows}
    return "borrowed" if lent == {True} else "its own" if lent == {False} else "both"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--device", default="pad", choices=("pad", "phone"))
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--cases", default=CASES)
    ap.add_argument("--out")
    args = ap.parse_args()
    cases = [tuple(c.split(":")) for c in args.cases.split(",")]
    load_at_start = os.getloadavg()
    results = {}
    xvfb, display, x = start_xvfb()
    try:
        probe = ClipboardProbe(display)
        pointer = Pointer(display)
        for below, size in cases:
            results[(below, size)] = one_case(args, display, x, probe, pointer, ENTRIES[below], SIZES[size])
        pointer.close()
    finally:
        xvfb.terminate()
        xvfb.wait()
    lines = [
        "# A single-file page opened and closed by a drag, in the window",
        "",
        "Run: %s, %s, %d cores, load %s at the start. Xvfb 1280x900; the real app on a %s; \"Other Files\" holding"
        " the entries below (%s first), the file open in an editor tab too. Each round shows the file in the"
        " single-file page over the file manager and the editor (the remote's `editpage`, as the console and the"
        " web pages show a file), types a key when the page borrowed the tab's document (an own one would ask"
        " whether to save it), then drags the page right with the mouse (XTest, %d steps 16 ms apart, %d px) until"
        " it closes. Opened: from the request until the page shows its whole text, coloured. Closed: from the"
        " press until the page is gone and nothing moves. Freeze: the main thread's longest wait for an answer to"
        " the clipboard's TARGETS, asked every 5 ms from outside, over the same span. %d rounds a case, one app a"
        " case, median and worst."
        % (time.strftime("%Y-%m-%d %H:%M"), platform.platform(), os.cpu_count(),
           " ".join("%.1f" % v for v in load_at_start), args.device, FILE, STEPS, STEPS * STEP_PX[args.device],
           args.rounds),
        "",
    ]

    def table(span, freeze, time_at, freeze_at):
        lines.extend([
            "| screen below | file | page's document | %s, ms: median | worst | rounds | %s, ms: median | worst |"
            " rounds |" % (span, freeze),
            "|---|---|---|---|---|---|---|---|---|",
        ])
        for (below, size), rows in results.items():
            lines.append("| %d entries | %s | %s | %s | %s |" % (
                ENTRIES[below], size, document_of(rows), cells([r[time_at] for r in rows], "%.0f"),
                cells([r[freeze_at] for r in rows], "%.0f")))

    table("opened", "open's longest freeze", 3, 4)
    lines.append("")
    table("closed", "longest freeze", 0, 1)
    return report(lines, args.out)


if __name__ == "__main__":
    sys.exit(main())
