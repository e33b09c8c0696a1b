#!/usr/bin/python3
"""Long-line benchmark: files of one long line (0.1, 1 and 5 MB, with and
without spaces) opened, coloured, scrolled to the end and typed at in the
app's editor (build/bin/tarnvel-longline-bench, the IDE screen on a pad),
against IDLE's editor (python3 bench/idle_longline_peer.py) on the same
file, taking turns under one private Xvfb.

Each program prints when each step begins and ends (see LongLineBench.cpp).
The main thread is timed from outside meanwhile: the program owns the
clipboard, and this script asks for its TARGETS every 5 ms from its own X
connection; a program answers in its event loop, so the slowest answer
within a step is the longest freeze of that step. Median and worst of
--rounds rounds (default 5); a step that does not end within --timeout
seconds stops the program and counts as that long.

usage: bench/longline_bench.py [--build build] [--rounds 5] [--sizes 0.1,1,5] [--timeout 120] [--out FILE]
"""
import argparse
import os
import platform
import select
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwindow import ClipboardProbe, report, start_xvfb  # noqa: E402

STEPS = ["open", "colour", "scroll", "type"]
GOAL_OPEN_S = 1.0
GOAL_STALL_MS = 100.0


def run_round(argv, env, probe, timeout):
    """Runs one program; per step (seconds, longest stall ms), None where it
    did not end."""
    proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True, start_new_session=True)
    phases = {}
    probing = False
    deadline = time.monotonic() + timeout
    try:
        while True:
            ready, _, _ = select.select([proc.stdout], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                break
            line = proc.stdout.readline()
            if not line:
                break
            words = line.split()
            if words == ["ready"]:
                for _ in range(200):
                    if probe.owned():
                        break
                    time.sleep(0.01)
                probe.start()
                probing = True
            elif len(words) >= 4 and words[0] == "phase":
                name, what, at = words[1], words[2], float(words[3])
                if what == "begin":
                    phases[name] = [at, None, False]
                    deadline = time.monotonic() + timeout
                elif name in phases:
                    phases[name][1] = at
                    phases[name][2] = words[4] == "ok"
    finally:
        if proc.poll() is None:
            proc.kill()
        proc.wait()
        if probing:
            probe.stop()
    out = {}
    for name in STEPS:
        if name not in phases:
            out[name] = None
            continue
        begin, end, ok = phases[name]
        if end is None:
            end = begin + timeout
            ok = False
        out[name] = (end - begin, probe.longest_ms(begin, end) if probing else float("nan"), ok)
    return out


def make_file(folder, megabytes, spaces):
    size = int(megabytes * 1000 * 1000)
    word = "ab cd " if spaces else "aaaaaa"
    body = (word * (size // len(word) + 1))[:size]
    path = os.path.join(folder, "line_%s_%s.py" % (("%g" % megabytes).replace(".", "_"),
                                                   "spaces" if spaces else "nospace"))
    with open(path, "w") as f:
        f.write('x = "' + body + '"\n')
    return path


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--sizes", default="0.1,1,5")
    ap.add_argument("--timeout", type=float, default=120.0)
    ap.add_argument("--no-idle", action="store_true")
    ap.add_argument("--out")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    bench = os.path.join(build, "bin", "tarnvel-longline-bench")
    peer = os.path.join(os.path.dirname(os.path.abspath(__file__)), "idle_longline_peer.py")
    sizes = [float(s) for s in args.sizes.split(",")]
    load_at_start = os.getloadavg()
    xvfb, display, _x = start_xvfb()
    results = {}
    try:
        probe = ClipboardProbe(display)
        base_env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", LANGUAGE="en_US", LANG="C.UTF-8")
        base_env.pop("WAYLAND_DISPLAY", None)
        with tempfile.TemporaryDirectory() as work:
            files = {(mb, sp): make_file(work, mb, sp) for mb in sizes for sp in (False, True)}
            for r in range(args.rounds):
                for (mb, sp), path in files.items():
                    home = os.path.join(work, "home%d" % r)
                    os.makedirs(home, exist_ok=True)
                    programs = [("tarnvel", [bench, path], dict(base_env, TARNVEL_HOME=home))]
                    if not args.no_idle:
                        programs.append(("IDLE", ["/usr/bin/python3", peer, path], dict(base_env, HOME=home)))
                    if r % 2:
                        programs.reverse()
                    for name, argv, env in programs:
                        res = run_round(argv, env, probe, args.timeout)
                        results.setdefault((mb, sp, name), []).append(res)
                        print("round %d %g MB %s %s: %s" % (r, mb, "spaces" if sp else "no space", name,
                              " ".join("%s=%s" % (k, "%.2fs/%.0fms" % v[:2] if v else "-") for k, v in res.items())),
                              file=sys.stderr, flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()

    lines = [
        "# Long-line benchmark",
        "",
        "Run: %s, %s, %d cores, load %s at the start. Xvfb 1280x900; files of one line `x = \"…\"` of the size"
        " given, with spaces (`ab cd ab cd …`) and without (`aaaa…`); the app's IDE screen on a pad opens each in an"
        " editor tab, IDLE's editor (python3 -m idlelib's EditorWindow) opens the same file; the two take turns,"
        " %d rounds each, median and worst. Steps: open (until the text is painted), colour (until the colouring"
        " is done), scroll (the scroll bar to the end in 20 painted moves), type (10 keys at the end of the line)."
        " Stall: the longest wait for an answer to the clipboard's TARGETS, asked every 5 ms from outside"
        " during the step. A step that did not end within %.0f s counts as that long (>)."
        % (time.strftime("%Y-%m-%d %H:%M"), platform.platform(), os.cpu_count(),
           " ".join("%.1f" % v for v in load_at_start), args.rounds, args.timeout),
        "",
        "| file | program | open s (median / worst) | open stall ms | colour s | colour stall ms | scroll s |"
        " scroll stall ms | type s | type stall ms |",
        "|---|---|---|---|---|---|---|---|---|---|",
    ]
    verdict = []
    for mb in sizes:
        for sp in (False, True):
            for name in ("tarnvel", "IDLE"):
                runs = results.get((mb, sp, name))
                if not runs:
                    continue
                cells = []
                for step in STEPS:
                    secs = [run[step][0] if run[step] else args.timeout for run in runs]
                    stalls = [run[step][1] if run[step] else args.timeout * 1000 for run in runs]
                    failed = any(not run[step] or not run[step][2] for run in runs)
                    mark = ">" if failed else ""
                    cells.append("%s%.2f / %.2f" % (mark, statistics.median(secs), max(secs)))
                    cells.append("%s%.0f / %.0f" % (mark, statistics.median(stalls), max(stalls)))
                    if name == "tarnvel":
                        if step == "open" and (failed or max(secs) > GOAL_OPEN_S):
                            verdict.append("%g MB %s: open worst %.2f s" % (mb, "spaces" if sp else "no space",
                                                                            max(secs)))
                        if step != "open" and (failed or max(stalls) > GOAL_STALL_MS):
                            verdict.append("%g MB %s: %s stall worst %.0f ms" % (mb, "spaces" if sp else "no space",
                                                                                step, max(stalls)))
                lines.append("| %g MB, %s | %s | %s |" % (mb, "spaces" if sp else "no space", name, " | ".join(cells)))
    lines += [
        "",
        "- goals (tarnvel): open within %.1f s; the longest stall of colour, scroll and type at most %.0f ms: %s"
        % (GOAL_OPEN_S, GOAL_STALL_MS, "met" if not verdict else "missed: " + "; ".join(verdict)),
    ]
    return report(lines, args.out)


if __name__ == "__main__":
    sys.exit(main())
