#!/usr/bin/python3
"""Keys in a freshly opened long file, in the real window: a 5 MB .py file
of ordinary Python (the text of bench/fileopen_window.py, repeated), with LF
and with CR LF line ends, in My Code; the real app (build/bin/tarnvel) on a
pad under a private Xvfb, a fresh home each round. The file is tapped (the
remote's `tap`) and waited for until it is shown coloured; then, through
xdotool as a user, a click in the text and three keys ("z", "q", "j", which
the file does not hold), each timed from its sending until the editor has
it before its cursor and has drawn it (the remote's `typed`).

The main thread is timed from outside meanwhile: the app owns the clipboard
and a probe asks for its TARGETS every 5 ms; the slowest answer within a
key is that key's freeze. Its main-thread processor time is the scheduler's
count for the thread from the key's sending until it is drawn.

Peer, taking turns round by round: IDLE's editor on the same file
(bench/idle_longline_peer.py FILE KEYS), opened and timed until drawn and
coloured, then a click in the middle of its text and the same keys, each
timed until Tk has drawn it before the cursor.

usage: bench/longfile_keys_window.py [--build build] [--rounds 7] [--megabytes 5] [--ends lf,crlf] [--no-idle]
                                     [--out FILE]
"""
import argparse
import os
import platform
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fileopen_window import python_file  # noqa: E402
from xwindow import (App, ClipboardProbe, cells, click_new_window, line_peer, report, start_xvfb,  # noqa: E402
                     stop_group, wait_answer)

KEYS = "zqj"
GOAL_KEY_FREEZE_MS = 50.0
TIMEOUT = 60.0
# A point in the pad page's text, below the bar.
TEXT_POINT = (400, 300)


def main_thread_ms(pid):
    try:
        with open("/proc/%d/task/%d/schedstat" % (pid, pid)) as f:
            return int(f.read().split()[0]) / 1e6
    except OSError:
        return float("nan")


def wait(app, command, want="ok", every=0.005):
    return wait_answer(app, command, want, TIMEOUT, every)


def app_round(build, display, x, probe, text, name, home):
    """One round: (open s, open freeze ms) and per key (ms, freeze ms, processor ms)."""
    folder = os.path.join(home, "Documents", "KeepData", "script")
    os.makedirs(folder)
    with open(os.path.join(folder, name), "w", newline="") as f:
        f.write(text)
    app = App(build, display, x, home, device="pad")
    try:
        wait(app, "moving", "no")
        if app.wait_for("tap My Code", timeout=30) is None:
            raise RuntimeError("no My Code: " + app.ask("labels")[:300])
        wait(app, "shown " + name)
        wait(app, "moving", "no")
        time.sleep(0.3)
        probe.start()
        try:
            begin = time.perf_counter()
            if app.ask("tap " + name) != "ok":
                raise RuntimeError("no file to tap")
            done = wait(app, "coloured")
            opened = (done - begin, probe.longest_ms(begin, done))
            time.sleep(0.3)
            # A first click closes the first-run help where it lies over the
            # editor; the second, later than a double click, puts the caret.
            for _ in range(2):
                app.xdotool("mousemove", str(TEXT_POINT[0]), str(TEXT_POINT[1]), "click", "1")
                time.sleep(0.6)
            keys = []
            for i, key in enumerate(KEYS):
                cpu = main_thread_ms(app.proc.pid)
                begin = time.perf_counter()
                app.xdotool("type", key)
                done = wait(app, "typed " + KEYS[:i + 1])
                keys.append(((done - begin) * 1000, probe.longest_ms(begin, done), main_thread_ms(app.proc.pid) - cpu))
                time.sleep(0.05)
        finally:
            probe.stop()
    finally:
        app.close()
    return opened, keys


def idle_round(x, display, probe, path, env):
    """The same round in IDLE's editor."""
    peer = os.path.join(os.path.dirname(os.path.abspath(__file__)), "idle_longline_peer.py")
    before = set(x.children(x.root))
    proc, next_line = line_peer(["/usr/bin/python3", peer, path, KEYS], env)

    def line():
        return next_line(TIMEOUT)

    try:
        if line() != ["ready"]:
            raise RuntimeError("IDLE did not start")
        probe.wait_owned()
        probe.start()
        try:
            begin = time.perf_counter()
            proc.stdin.write("open\n")
            proc.stdin.flush()
            if line() != ["opened"]:
                raise RuntimeError("IDLE did not open the file")
            done = time.perf_counter()
            opened = (done - begin, probe.longest_ms(begin, done))
            if not click_new_window(x, before, env):
                raise RuntimeError("no IDLE window")
            time.sleep(0.6)
            keys = []
            for i, key in enumerate(KEYS):
                cpu = main_thread_ms(proc.pid)
                begin = time.perf_counter()
                subprocess.run(["xdotool", "type", key], env=env, check=False)
                if line() != ["typed", str(i + 1)]:
                    raise RuntimeError("IDLE did not show key %d" % (i + 1))
                done = time.perf_counter()
                keys.append(((done - begin) * 1000, probe.longest_ms(begin, done), main_thread_ms(proc.pid) - cpu))
                time.sleep(0.05)
        finally:
            probe.stop()
    finally:
        stop_group(proc)
    return opened, keys


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--megabytes", type=float, default=5.0)
    ap.add_argument("--ends", default="lf,crlf")
    ap.add_argument("--no-idle", action="store_true")
    ap.add_argument("--out")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    load_at_start = os.getloadavg()
    one = python_file()
    size = int(args.megabytes * 1000 * 1000)
    text = (one * (size // len(one) + 1))[:size]
    text = text[:text.rfind("\n") + 1]
    ends = args.ends.split(",")
    programs = ["tarnvel"] + ([] if args.no_idle else ["IDLE"])
    results = {(end, name): [] for end in ends for name in programs}
    xvfb, display, x = start_xvfb()
    try:
        probe = ClipboardProbe(display)
        idle_env = dict(os.environ, DISPLAY=display, LANGUAGE="en_US", LANG="C.UTF-8")
        idle_env.pop("WAYLAND_DISPLAY", None)
        with tempfile.TemporaryDirectory() as work:
            for r in range(args.rounds):
                for end in (ends if r % 2 == 0 else list(reversed(ends))):
                    body = text.replace("\n", "\r\n") if end == "crlf" else text
                    name = "long_%s.py" % end
                    for program in (programs if r % 2 == 0 else list(reversed(programs))):
                        home = tempfile.mkdtemp(dir=work)
                        if program == "tarnvel":
                            res = app_round(build, display, x, probe, body, name, home)
                        else:
                            path = os.path.join(home, name)
                            with open(path, "w", newline="") as f:
                                f.write(body)
                            idle_env["HOME"] = home
                            res = idle_round(x, display, probe, path, idle_env)
                        results[(end, program)].append(res)
                        print("round %d %s %s: open %.2f s / %.0f ms, keys %s; load %.1f"
                              % (r, end, program, res[0][0], res[0][1],
                                 " ".join("%.0f/%.0f/%.1f" % k for k in res[1]), os.getloadavg()[0]),
                              file=sys.stderr, flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()

    lines = [
        "# Keys in a freshly opened long file",
        "",
        "Run: %s, %s, %d cores, load %s at the start. Xvfb 1280x900; a %d-byte .py file (the 1.3 MB file of"
        " fileopen_window repeated) with LF and with CR LF line ends; the app (build/bin/tarnvel) on a pad, a fresh"
        " home each round: the file is tapped and waited for until shown coloured, then through xdotool a click in"
        " the text and the keys %s, each timed until drawn before the cursor. IDLE (bench/idle_longline_peer.py:"
        " its editor on the same file, opened until drawn and coloured, a click in the middle of its text, the same"
        " keys until Tk has drawn them) takes turns with the app. Freeze: the longest wait for an answer to the"
        " clipboard's TARGETS, asked every 5 ms from outside during the key (or the open); processor: the main"
        " thread's scheduler time during the key. %d rounds, median, worst and every round."
        % (time.strftime("%Y-%m-%d %H:%M"), platform.platform(), os.cpu_count(),
           " ".join("%.1f" % v for v in load_at_start), len(text.encode()), ", ".join(KEYS), args.rounds),
        "",
        "| figure | median | worst | all rounds |",
        "|---|---|---|---|",
    ]
    verdict = []
    for end in ends:
        for program in programs:
            runs = results[(end, program)]
            what = "%s, %s" % (end, program)
            lines.append("| %s: open, to coloured (s) | %s |" % (what, cells([o[0][0] for o in runs], "%.2f")))
            lines.append("| %s: open freeze (ms) | %s |" % (what, cells([o[0][1] for o in runs], "%.0f")))
            for i in range(len(KEYS)):
                lines.append("| %s: key %d freeze (ms) | %s |" % (what, i + 1, cells([o[1][i][1] for o in runs], "%.0f")))
                lines.append("| %s: key %d processor (ms) | %s |"
                             % (what, i + 1, cells([o[1][i][2] for o in runs], "%.1f")))
            worst = max(k[1] for o in runs for k in o[1])
            if program == "tarnvel" and worst > GOAL_KEY_FREEZE_MS:
                verdict.append("%s: a key froze %.0f ms" % (end, worst))
    lines += [
        "",
        "- goal: no key freezes over %.0f ms: %s" % (GOAL_KEY_FREEZE_MS, "met" if not verdict else "missed: " + "; ".join(verdict)),
    ]
    return report(lines, args.out)


if __name__ == "__main__":
    sys.exit(main())
