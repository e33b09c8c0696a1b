#!/usr/bin/python3
"""PDF open benchmark in the real window: the real app (build/bin/tarnvel)
on a pad under a private Xvfb, as a returning user has it (the first run's
help turned off with its switch), its file manager showing My Code, which
holds a normal one-page PDF and PDFs whose catalog holds N nested arrays
(a hostile file that takes the PDF library seconds to open). Each round
clicks a file's row through the X server (XTest, as xdotool clicks) and
waits until the reader's page is drawn with its picture (the remote's
`pagedrawn`); then clicks the reader's back button. The main thread's
longest freeze from the click until the page is drawn is timed from outside
(the clipboard probe). A last kind of round clicks the nested file and,
once a page is on screen, clicks its back button at once: the time and the
freeze from the click until the file list is back.

Peer for scale, in the same run and taking turns: pdfinfo on the same file
(the same PDF library opening it, without a window).

usage: bench/pdfopen_window.py [--build build] [--rounds 7] [--nested 100000] [--out FILE]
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
                     wait_answer)

TIMEOUT = 120.0


def pdf_bytes(nested):
    """A one-page PDF; with nested > 0 its catalog holds that many arrays,
    each inside the one before."""
    extra = b" /Nest " + b"[" * nested + b"]" * nested if nested else b""
    objects = [b"<< /Type /Catalog /Pages 2 0 R" + extra + b" >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>"]
    content = b"BT /F1 24 Tf 72 700 Td (Hello) Tj ET 0 0 1 rg 72 400 200 150 re f"
    objects.append(b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def wait(app, command, want="ok", every=0.005):
    return wait_answer(app, command, want, TIMEOUT, every)


def click(app, pointer, command):
    """Clicks through the X server where the command points (a button by
    `where`, a row by `whererow`) once it rests there; the time the button
    went down."""
    return click_when_there(app, pointer, command, TIMEOUT)


def back_to_list(app, pointer, name, back):
    click(app, pointer, "where " + back)
    while resting(app, "whererow " + name) is None:
        wait(app, "moving", "no")
        time.sleep(0.02)


def open_round(app, pointer, probe, name):
    """Click to the page drawn: seconds and the longest freeze (ms)."""
    probe.start()
    try:
        t0 = click(app, pointer, "whererow " + name)
        tap_mono = time.monotonic() - (time.perf_counter() - t0)
        shown = wait(app, "pagedrawn", every=0.002)
        freeze = probe.longest_ms(tap_mono, time.monotonic())
    finally:
        probe.stop()
    back_to_list(app, pointer, name, "readerBack")
    time.sleep(0.5)
    return shown - t0, freeze


def leave_round(app, pointer, probe, name):
    """Click, then leave as soon as the page is on screen: seconds from the
    click to the list again, and the longest freeze (ms)."""
    probe.start()
    try:
        t0 = click(app, pointer, "whererow " + name)
        tap_mono = time.monotonic() - (time.perf_counter() - t0)
        # The page's bar (while the file opens) or the reader's own, once
        # the page covers the list.
        back = None
        deadline = time.perf_counter() + TIMEOUT
        while back is None and time.perf_counter() < deadline:
            if app.ask("where readerBack") != "no":
                back = "readerBack"
            elif app.ask("moving") == "no" and app.ask("whererow " + name) == "no" and app.ask("where Back") != "no":
                back = "Back"
            if back is None:
                time.sleep(0.005)
        if back is None:
            raise RuntimeError("no page to leave; on screen: %s" % app.ask("labels"))
        back_to_list(app, pointer, name, back)
        gone = time.perf_counter()
        freeze = probe.longest_ms(tap_mono, time.monotonic())
    finally:
        probe.stop()
    time.sleep(0.5)
    return gone - t0, freeze, back


def peer_round(path):
    t0 = time.perf_counter()
    subprocess.run(["pdfinfo", path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - t0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--nested", type=int, default=100000)
    ap.add_argument("--out")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    load_at_start = os.getloadavg()
    files = {"plain.pdf": 0, "nested.pdf": args.nested}
    opened = {name: [] for name in files}
    left = []
    peer = {name: [] for name in files}
    xvfb, display, x = start_xvfb()
    try:
        probe = ClipboardProbe(display)
        with tempfile.TemporaryDirectory() as home:
            folder = os.path.join(home, "Documents", "KeepData", "script")
            os.makedirs(folder)
            for name, nested in files.items():
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(pdf_bytes(nested))
            app = App(build, display, x, home, device="pad")
            pointer = Pointer(display)
            try:
                # As a returning user: the first run's help turned off with
                # its switch.
                click(app, pointer, "where helpSwitch")
                wait(app, "shown helpSwitch", "no")
                click(app, pointer, "whererow My Code")
                while resting(app, "whererow nested.pdf") is None:
                    time.sleep(0.02)
                time.sleep(0.5)
                for r in range(args.rounds):
                    app.ask("clipboard")
                    for name in files:
                        opened[name].append(open_round(app, pointer, probe, name))
                        peer[name].append(peer_round(os.path.join(folder, name)))
                        print("round %d %s: shown %.3f s, freeze %.0f ms; pdfinfo %.3f s; load %.1f"
                              % ((r, name) + opened[name][-1] + (peer[name][-1], os.getloadavg()[0])),
                              file=sys.stderr, flush=True)
                    left.append(leave_round(app, pointer, probe, "nested.pdf"))
                    print("round %d leave nested.pdf by %s: back %.3f s, freeze %.0f ms"
                          % (r, left[-1][2], left[-1][0], left[-1][1]), file=sys.stderr, flush=True)
            finally:
                app.close()
    finally:
        xvfb.terminate()
        xvfb.wait()

    lines = [
        "# PDF open in the window",
        "",
        "Run: %s, %s, %d cores, load %s at the start. Xvfb 1280x900; the real app (build/bin/tarnvel) on a pad, the"
        " first run's help turned off with its switch, its file manager showing My Code, which holds plain.pdf (one"
        " page: a line of text and a rectangle) and nested.pdf (the same with %d nested arrays in its catalog); each"
        " round clicks each file's row through the X server (XTest) and clicks the reader's back button once its"
        " page is drawn, then clicks nested.pdf and leaves by the back button on screen as soon as there is one; %d"
        " rounds, median and worst. Shown: from the button going down until the reader's page is drawn with its"
        " picture, the screen's transition over. Freeze: the longest wait for an answer to the clipboard's TARGETS,"
        " asked every 5 ms from outside, from the click until the page is drawn (or, leaving, until the list is"
        " back). pdfinfo: the same file, taking turns with the app."
        % (time.strftime("%Y-%m-%d %H:%M"), platform.platform(), os.cpu_count(),
           " ".join("%.1f" % v for v in load_at_start), args.nested, args.rounds),
        "",
        "| what | median | worst | all rounds |",
        "|---|---|---|---|",
    ]
    for name in files:
        lines += [
            "| %s: click to page drawn (s) | %s |" % (name, cells([r[0] for r in opened[name]], "%.3f")),
            "| %s: longest freeze (ms) | %s |" % (name, cells([r[1] for r in opened[name]], "%.0f")),
            "| %s: pdfinfo (s) | %s |" % (name, cells(peer[name], "%.3f")),
        ]
    lines += [
        "| nested.pdf left at once: click to the list again (s) | %s |" % cells([r[0] for r in left], "%.3f"),
        "| nested.pdf left at once: longest freeze (ms) | %s |" % cells([r[1] for r in left], "%.0f"),
        "",
        "- left by: %s" % ", ".join(sorted(set(r[2] for r in left))),
    ]
    return report(lines, args.out)


if __name__ == "__main__":
    sys.exit(main())
