#!/usr/bin/python3
"""PDF open benchmark in the real window: the real app (build/bin/tarnvel)
on a pad under a private Xvfb, its file manager showing My Code, which
holds a normal one-page PDF and PDFs whose catalog holds N nested arrays
(a hostile file that takes the PDF library seconds to open). Each round
taps a file, as a user does, and waits until the reader shows its page
(`shown readerBack`, the reader's own bar); then goes back. The main
thread's longest freeze from the tap until the page shows is timed from
outside (the clipboard probe). A last kind of round taps the nested file
and, once the page is on screen, leaves it at once: the freeze from the tap
until the file list is back.

Peer for scale, in the same run and taking turns: pdfinfo on the same file
(the same PDF library opening it, without a window).

usage: bench/pdfopen_window.py [--build build] [--rounds 5] [--nested 100000] [--out FILE]
"""
import argparse
import os
import platform
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwindow import App, ClipboardProbe, cells, report, start_xvfb  # noqa: E402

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
    deadline = time.perf_counter() + TIMEOUT
    while time.perf_counter() < deadline:
        if app.ask(command) == want:
            return time.perf_counter()
        time.sleep(every)
    raise RuntimeError("%r did not answer %r within %.0f s; on screen: %s"
                       % (command, want, TIMEOUT, app.ask("labels")))


def tap(app, label):
    deadline = time.perf_counter() + TIMEOUT
    while app.ask("tap " + label) != "ok":
        if time.perf_counter() > deadline:
            raise RuntimeError("no %r to tap; on screen: %s" % (label, app.ask("labels")))
        time.sleep(0.02)


def open_round(app, probe, name):
    """Tap to the page shown: seconds and the longest freeze (ms)."""
    probe.start()
    try:
        t0 = time.perf_counter()
        tap_mono = time.monotonic()
        tap(app, name)
        shown = wait(app, "shown readerBack")
        freeze = probe.longest_ms(tap_mono, time.monotonic())
    finally:
        probe.stop()
    tap(app, "readerBack")
    wait(app, "shown " + name)
    wait(app, "moving", "no")
    time.sleep(0.5)
    return shown - t0, freeze


def leave_round(app, probe, name):
    """Tap, then leave as soon as the page is on screen: seconds from the
    tap to the list again, and the longest freeze (ms)."""
    probe.start()
    try:
        t0 = time.perf_counter()
        tap_mono = time.monotonic()
        tap(app, name)
        # The page's bar (while the file opens) or the reader's own, once
        # the page covers the list.
        back = None
        deadline = time.perf_counter() + TIMEOUT
        while back is None and time.perf_counter() < deadline:
            if app.ask("shown readerBack") == "ok":
                back = "readerBack"
            elif app.ask("moving") == "no" and app.ask("shown " + name) != "ok":
                back = "Back"
            if back is None:
                time.sleep(0.005)
        if back is None:
            raise RuntimeError("no page to leave; on screen: %s" % app.ask("labels"))
        tap(app, back)
        wait(app, "shown " + name)
        wait(app, "moving", "no")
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
    ap.add_argument("--rounds", type=int, default=5)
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
            try:
                wait(app, "moving", "no")
                tap(app, "My Code")
                wait(app, "shown nested.pdf")
                wait(app, "moving", "no")
                time.sleep(0.5)
                for r in range(args.rounds):
                    app.ask("clipboard")
                    for name in files:
                        opened[name].append(open_round(app, probe, name))
                        peer[name].append(peer_round(os.path.join(folder, name)))
                        print("round %d %s: shown %.3f s, freeze %.0f ms; pdfinfo %.3f s; load %.1f"
                              % ((r, name) + opened[name][-1] + (peer[name][-1], os.getloadavg()[0])),
                              file=sys.stderr, flush=True)
                    left.append(leave_round(app, probe, "nested.pdf"))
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
        "Run: %s, %s, %d cores, load %s at the start. Xvfb 1280x900; the real app (build/bin/tarnvel) on a pad with"
        " its file manager showing My Code, which holds plain.pdf (one page: a line of text and a rectangle) and"
        " nested.pdf (the same with %d nested arrays in its catalog); each round taps each file and goes back once"
        " the reader shows its page, then taps nested.pdf and leaves as soon as its page is on screen; %d rounds,"
        " median and worst. Shown: from the tap until the reader's page with its bars is on screen. Freeze: the"
        " longest wait for an answer to the clipboard's TARGETS, asked every 5 ms from outside, from the tap until"
        " the page shows (or, leaving, until the list is back). pdfinfo: the same file, taking turns with the app."
        % (time.strftime("%Y-%m-%d %H:%M"), platform.platform(), os.cpu_count(),
           " ".join("%.1f" % v for v in load_at_start), args.nested, args.rounds),
        "",
        "| what | median | worst | all rounds |",
        "|---|---|---|---|",
    ]
    for name in files:
        lines += [
            "| %s: tap to page shown (s) | %s |" % (name, cells([r[0] for r in opened[name]], "%.3f")),
            "| %s: longest freeze (ms) | %s |" % (name, cells([r[1] for r in opened[name]], "%.0f")),
            "| %s: pdfinfo (s) | %s |" % (name, cells(peer[name], "%.3f")),
        ]
    lines += [
        "| nested.pdf left at once: tap to the list again (s) | %s |" % cells([r[0] for r in left], "%.3f"),
        "| nested.pdf left at once: longest freeze (ms) | %s |" % cells([r[1] for r in left], "%.0f"),
        "",
        "- left by: %s" % ", ".join(sorted(set(r[2] for r in left))),
    ]
    return report(lines, args.out)


if __name__ == "__main__":
    sys.exit(main())
