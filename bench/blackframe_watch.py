#!/usr/bin/python3
"""Black-frame watch: starts the app under a private Xvfb, waits for its
window, then opens a page that starts the web engine (the browser tab by
default) and grabs the app's part of the screen every --every ms for
--watch seconds, the way a screen recording would. A frame counts as black
when at least --share (0.9) of its pixels are near black (each channel < 24):
the whole window gone black, not a transition over a dark backdrop.
Prints the frames seen, the black ones, and the longest black run in ms of
each run, then their median and worst, the longest wait of the app's main
thread over all runs (a clipboard probe, TARGETS every 5 ms from outside)
with its cause, the command and the machine's load.

usage: bench/blackframe_watch.py [--build build] [--device pad|phone] [--prep "key Escape"]...
                                 [--open "mousemove 436 745 click 1"]... [--every 20] [--watch 8]
                                 [--runs 5] [--share 0.9] [--shot DIR]
Steps are xdotool words run against the app's window (its top-left at the
screen's); --prep steps run before the watch, --open steps start it. The
defaults close the first-run help and tap the Web tab of the device.
"""
import argparse
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwindow import App, ClipboardProbe, grab, run_probe_lines, set_phase, start_xvfb, window_rect, xdotool  # noqa: E402


def black_share(pixels, step=7):
    """Share of near-black pixels, sampling every step-th pixel."""
    n = len(pixels) // 4
    if n == 0:
        return 1.0
    seen = dark = 0
    for i in range(0, n, step):
        b, g, r = pixels[4 * i], pixels[4 * i + 1], pixels[4 * i + 2]
        seen += 1
        if r < 24 and g < 24 and b < 24:
            dark += 1
    return dark / seen


def save_ppm(path, pixels, width, height):
    rgb = bytearray()
    for i in range(width * height):
        b, g, r = pixels[4 * i], pixels[4 * i + 1], pixels[4 * i + 2]
        rgb += bytes((r, g, b))
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (width, height))
        f.write(rgb)


def one_run(x, display, build, device, prep, opening, every, watch, share, home, shot):
    app = App(build, display, x, home, device=device, rating_answered=False,
              env={"LANGUAGE": "en_US", "LANG": "C.UTF-8"})
    try:
        window = app.window
        time.sleep(1.5)
        xdotool(display, "windowactivate", "--sync", str(window))
        for step in prep:
            xdotool(display, *step.split())
            time.sleep(0.5)
        rect = window_rect(x, window)
        frames = black = longest = 0
        run_start = None
        saved = False
        set_phase("the page opened, the screen grabbed")
        for step in opening:
            xdotool(display, *step.split())
        t0 = time.perf_counter()
        while time.perf_counter() - t0 < watch:
            at = time.perf_counter()
            g = grab(x, rect)
            if g is not None:
                frames += 1
                if black_share(g[0]) >= share:
                    black += 1
                    if shot and not saved and g[1]:
                        save_ppm(os.path.join(shot, "black-%s.ppm" % device), *g)
                        saved = True
                    if run_start is None:
                        run_start = at
                    longest = max(longest, (time.perf_counter() - run_start) * 1000)
                else:
                    run_start = None
            time.sleep(max(0.0, every / 1000.0 - (time.perf_counter() - at)))
        if shot:
            g = grab(x, rect)
            if g and g[1]:
                save_ppm(os.path.join(shot, "end-%s.ppm" % device), *g)
        return frames, black, longest
    finally:
        app.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--device", default="pad")
    ap.add_argument("--prep", action="append", help="xdotool steps before the watch")
    ap.add_argument("--open", action="append", help="xdotool steps that open the page")
    ap.add_argument("--shot", help="a folder for the first black frame and the last frame")
    ap.add_argument("--every", type=float, default=20)
    ap.add_argument("--watch", type=float, default=8)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--share", type=float, default=0.9)
    args = ap.parse_args()
    # The Web tab: second of four in the tab bar along the bottom.
    tab = {"pad": "mousemove 436 745 click 1", "phone": "mousemove 146 820 click 1"}[args.device]
    prep = args.prep if args.prep is not None else ["key Escape"]
    opening = args.open or [tab]
    load_at_start = open("/proc/loadavg").read().split()[:3]
    xvfb, display, x = start_xvfb()
    worst = 0
    runs = []
    try:
        # Times the main thread from outside over every run; the server's end closes it.
        ClipboardProbe(display)
        with tempfile.TemporaryDirectory() as work:
            for i in range(args.runs):
                home = os.path.join(work, "home%d" % i)
                os.makedirs(home)
                frames, black, longest = one_run(x, display, args.build, args.device, prep, opening, args.every,
                                                 args.watch, args.share, home, args.shot)
                worst = max(worst, black)
                runs.append((frames, black, longest))
                print("%s run %d: %d frames, %d black, longest black %.0f ms" % (args.device, i + 1, frames, black,
                                                                                 longest))
    finally:
        xvfb.terminate()
        xvfb.wait()

    def median_worst(values, form):
        ordered = sorted(values)
        return (form + " / " + form) % (ordered[len(ordered) // 2], ordered[-1])

    frames = sorted(r[0] for r in runs)
    print("%s, %d runs, median / worst: black frames %s, longest black run %s ms (frames grabbed: median %d, fewest %d)"
          % (args.device, len(runs), median_worst([r[1] for r in runs], "%d"), median_worst([r[2] for r in runs], "%.0f"),
             frames[len(frames) // 2], frames[0]))
    for line in run_probe_lines():
        print(line)
    print("- made by: `%s`; machine load (1, 5, 15 min) at the start: %s, at the end: %s" % (
        " ".join(["bench/blackframe_watch.py"] + sys.argv[1:]), " ".join(load_at_start),
        " ".join(open("/proc/loadavg").read().split()[:3])))
    return 1 if worst else 0


if __name__ == "__main__":
    sys.exit(main())
