#!/usr/bin/python3
"""Long-line benchmark in the real window: files of one long line (0.1, 1
and 5 MB, with and without spaces) in My Code, the real app
(build/bin/tarnvel) on a pad under a private Xvfb, against IDLE's editor
(python3 bench/idle_longline_peer.py) on the same file, the two taking turns
round by round, each started afresh.

The app: its file manager shows My Code; the file is tapped (the remote's
`tap`, as bench/fileopen_window.py does) and timed until the page shows it
(the remote's `coloured`: loaded, parsed to its end, coloured where shown).
Then, with xdotool as a user: a click in the text, ctrl+End and Left (the
end of the long line; timed until drawn), and ten keys "b", each timed from its sending until the
editor has it before its cursor and has drawn it (the remote's `typed`).
IDLE: the same keys through xdotool into its window, each timed until its
text holds it and Tk has drawn it (the peer prints the moment).

The main thread is timed from outside meanwhile: the program owns the
clipboard and a probe asks for its TARGETS every 5 ms from its own X
connection; the slowest answer within a step is the longest freeze of that
step. A key's freeze is its cost to the main thread. Median and worst of
--rounds rounds (keys: of every key of every round).

usage: bench/longline_bench.py [--build build] [--rounds 7] [--sizes 0.1,1,5] [--timeout 60] [--no-idle]
                               [--out FILE]
"""
import argparse
import os
import platform
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwindow import App, ClipboardProbe, click_new_window, line_peer, report, start_xvfb, stop_group  # noqa: E402

KEYS = 10
GOAL_KEY_MEDIAN_MS = 16.0
GOAL_KEY_WORST_MS = 50.0
GOAL_OPEN_S = 1.0
# A point in the pad page's text, below the bar (the window sits at the
# top-left corner of the screen).
TEXT_POINT = (400, 300)


def make_file(folder, megabytes, spaces):
    size = int(megabytes * 1000 * 1000)
    word = "ab cd " if spaces else "aaaaaa"
    body = (word * (size // len(word) + 1))[:size]
    name = "line_%s_%s.py" % (("%g" % megabytes).replace(".", "_"), "spaces" if spaces else "nospace")
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write('x = "' + body + '"\n')
    return path


def main_thread_ms(pid):
    """Processor time the process's main thread has had (ms), from the
    scheduler's count: unlike a freeze, it holds on a loaded machine."""
    try:
        with open("/proc/%d/task/%d/schedstat" % (pid, pid)) as f:
            return int(f.read().split()[0]) / 1e6
    except OSError:
        return float("nan")


def wait(app, command, timeout, want="ok", every=0.005):
    deadline = time.perf_counter() + timeout
    while time.perf_counter() < deadline:
        if app.ask(command) == want:
            return time.perf_counter()
        time.sleep(every)
    return None


def app_round(build, display, x, probe, source, home, timeout):
    """One round in the app: {"open": (s, freeze ms), "end": (s, freeze),
    "keys": [(s, freeze ms)…]}; a step that did not come is None."""
    name = os.path.basename(source)
    folder = os.path.join(home, "Documents", "KeepData", "script")
    os.makedirs(folder)
    with open(source) as f, open(os.path.join(folder, name), "w") as g:
        g.write(f.read())
    out = {"open": None, "end": None, "keys": []}
    app = App(build, display, x, home, device="pad")
    try:
        wait(app, "moving", timeout, "no")
        if app.wait_for("tap My Code", timeout=30) is None:
            raise RuntimeError("no My Code: " + app.ask("labels")[:300])
        if wait(app, "shown " + name, timeout) is None:
            raise RuntimeError("no %s in My Code: %s" % (name, app.ask("labels")[:300]))
        wait(app, "moving", timeout, "no")
        time.sleep(0.3)
        probe.start("tarnvel: %s opened, its line end reached and typed at" % name)
        try:
            begin = time.perf_counter()
            if app.ask("tap " + name) != "ok":
                raise RuntimeError("no file to tap")
            done = wait(app, "coloured", timeout)
            out["open"] = (done - begin if done else None, probe.longest_ms(begin, done or time.perf_counter()))
            if done is None:
                return out
            time.sleep(0.3)
            # A first click closes the first-run help where it lies over the
            # editor (else it puts the caret there); the second, later than
            # a double click, puts the caret in the text.
            for _ in range(2):
                app.xdotool("mousemove", str(TEXT_POINT[0]), str(TEXT_POINT[1]), "click", "1")
                time.sleep(0.6)
            time.sleep(0.3)
            begin = time.perf_counter()
            app.xdotool("key", "ctrl+End", "Left")  # the end of the long line
            done = wait(app, "typed \"", timeout)  # its closing quote before the cursor, drawn
            out["end"] = (done - begin if done else None, probe.longest_ms(begin, done or time.perf_counter()))
            if done is None:
                return out
            time.sleep(0.3)
            for i in range(1, KEYS + 1):
                cpu = main_thread_ms(app.proc.pid)
                begin = time.perf_counter()
                app.xdotool("type", "b")
                done = wait(app, "typed \"" + "b" * i, timeout)
                out["keys"].append((done - begin if done else None,
                                    probe.longest_ms(begin, done or time.perf_counter()),
                                    main_thread_ms(app.proc.pid) - cpu))
                if done is None:
                    return out
                time.sleep(0.05)
        finally:
            probe.stop()
    finally:
        app.close()
    return out


def idle_round(x, display, probe, peer, path, env, timeout):
    """The same round in IDLE's editor."""
    out = {"open": None, "end": None, "keys": []}
    before = set(x.children(x.root))
    proc, next_line = line_peer(["/usr/bin/python3", peer, path], env)

    def line():
        return next_line(timeout)

    try:
        if line() != ["ready"]:
            return out
        probe.wait_owned()
        probe.start("IDLE: %s opened, its line end reached and typed at" % os.path.basename(path))
        try:
            begin = time.perf_counter()
            proc.stdin.write("open\n")
            proc.stdin.flush()
            words = line()
            done = time.perf_counter() if words == ["opened"] else None
            out["open"] = (done - begin if done else None, probe.longest_ms(begin, done or time.perf_counter()))
            if done is None:
                return out
            click_new_window(x, before, env)
            time.sleep(0.3)
            begin = time.perf_counter()
            subprocess.run(["xdotool", "key", "ctrl+End", "Left"], env=dict(env), check=False)
            done = time.perf_counter() if line()[:1] == ["end"] else None
            out["end"] = (done - begin if done else None, probe.longest_ms(begin, done or time.perf_counter()))
            if done is None:
                return out
            time.sleep(0.3)
            for i in range(1, KEYS + 1):
                cpu = main_thread_ms(proc.pid)
                begin = time.perf_counter()
                subprocess.run(["xdotool", "type", "b"], env=dict(env), check=False)
                done = time.perf_counter() if line() == ["typed", str(i)] else None
                out["keys"].append((done - begin if done else None,
                                    probe.longest_ms(begin, done or time.perf_counter()),
                                    main_thread_ms(proc.pid) - cpu))
                if done is None:
                    return out
                time.sleep(0.05)
        finally:
            probe.stop()
    finally:
        stop_group(proc)
    return out


def med_worst(values, scale, digits, fill):
    vals = [v * scale if v is not None else fill for v in values]
    mark = ">" if None in values else ""
    if not vals:
        return "-"
    return "%s%.*f / %.*f" % (mark, digits, statistics.median(vals), digits, max(vals))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--sizes", default="0.1,1,5")
    ap.add_argument("--timeout", type=float, default=60.0)
    ap.add_argument("--no-idle", action="store_true")
    ap.add_argument("--out")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    peer = os.path.join(os.path.dirname(os.path.abspath(__file__)), "idle_longline_peer.py")
    sizes = [float(s) for s in args.sizes.split(",")]
    load_at_start = os.getloadavg()
    xvfb, display, x = start_xvfb()
    results = {}
    stuck = {}  # (mb, spaces, program): the round in which it did not reach the end
    loads = []
    try:
        probe = ClipboardProbe(display)
        idle_env = dict(os.environ, DISPLAY=display, LANGUAGE="en_US", LANG="C.UTF-8")
        idle_env.pop("WAYLAND_DISPLAY", None)
        with tempfile.TemporaryDirectory() as work:
            files = {(mb, sp): make_file(work, mb, sp) for mb in sizes for sp in (False, True)}
            for r in range(args.rounds):
                for (mb, sp), path in files.items():
                    # A program that could not reach the end of a file within the
                    # timeout is not run on it again: its first round tells.
                    programs = [name for name in ["tarnvel"] + ([] if args.no_idle else ["IDLE"])
                                if (mb, sp, name) not in stuck]
                    if not programs:
                        continue
                    if r % 2:
                        programs.reverse()
                    for name in programs:
                        if name == "tarnvel":
                            home = tempfile.mkdtemp(dir=work)
                            res = app_round(build, display, x, probe, path, home, args.timeout)
                        else:
                            idle_env["HOME"] = tempfile.mkdtemp(dir=work)
                            res = idle_round(x, display, probe, peer, path, idle_env, args.timeout)
                        results.setdefault((mb, sp, name), []).append(res)
                        if res["end"] is None or res["end"][0] is None:
                            stuck[(mb, sp, name)] = r
                        loads.append(os.getloadavg()[0])
                        keys = [k for k in res["keys"]]
                        print("round %d %g MB %s %s: open %s, end %s, keys %s; load %.1f" % (
                            r, mb, "spaces" if sp else "no space", name,
                            "%.2fs/%.0fms" % res["open"] if res["open"] and res["open"][0] else "-",
                            "%.3fs/%.0fms" % res["end"] if res["end"] and res["end"][0] else "-",
                            " ".join("%.0f/%.0f/%.1f" % (k[0] * 1000, k[1], k[2]) if k[0] else "-" for k in keys),
                            loads[-1]), file=sys.stderr, flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()

    lines = [
        "# Long lines in the window",
        "",
        "Run: %s, %s, %d cores, load %s at the start, %.1f–%.1f during the rounds (the machine is"
        " shared; no pinning). Xvfb 1280x900; files of one line `x = \"…\"` of the size given, with spaces"
        " (`ab cd ab cd …`) and without (`aaaa…`). The app (build/bin/tarnvel) on a pad, a fresh home each round:"
        " its file manager shows My Code, the file is tapped and timed until its page shows it (loaded, parsed,"
        " coloured where shown); then, through xdotool, a click in the text, ctrl+End and Left (the end of the long line) until drawn, and"
        " %d keys \"b\" each timed until it is drawn before the cursor. IDLE (bench/idle_longline_peer.py: its"
        " editor window on the file) takes the same keys through xdotool, each timed until Tk has drawn it. The"
        " two take turns, %d rounds each, median / worst (keys: of all keys). Freeze: the longest wait for an"
        " answer to the clipboard's TARGETS, asked every 5 ms from outside during the step: a key's freeze is"
        " what it costs the main thread, waits for the processor included; its main-thread processor time (the"
        " scheduler's count for the thread, from the key's sending until it is drawn, the remote's questions"
        " included) is that cost without them. Key ms runs from the start of xdotool. A step that did not end within %.0f s counts as that long (>)."
        % (time.strftime("%Y-%m-%d %H:%M"),
           platform.platform(), os.cpu_count(), " ".join("%.1f" % v for v in load_at_start),
           min(loads or [0]), max(loads or [0]), KEYS, args.rounds, args.timeout),
        "",
        "| file | program | open s | open freeze ms | to the end s | end freeze ms | key ms | key freeze ms |"
        " key main-thread processor ms |",
        "|---|---|---|---|---|---|---|---|---|",
    ]
    verdict = []
    for mb in sizes:
        for sp in (False, True):
            label = "%g MB, %s" % (mb, "spaces" if sp else "no space")
            for name in ("tarnvel", "IDLE"):
                runs = results.get((mb, sp, name))
                if not runs:
                    continue
                opens = [run["open"] or (None, args.timeout * 1000) for run in runs]
                ends = [run["end"] or (None, args.timeout * 1000) for run in runs]
                keys = [k for run in runs for k in run["keys"]]
                keys += [(None, args.timeout * 1000, None)] * sum(KEYS - len(run["keys"]) for run in runs)
                lines.append("| %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
                    label, name, med_worst([o[0] for o in opens], 1, 2, args.timeout),
                    med_worst([o[1] for o in opens], 1, 0, 0), med_worst([e[0] for e in ends], 1, 3, args.timeout),
                    med_worst([e[1] for e in ends], 1, 0, 0), med_worst([k[0] for k in keys], 1000, 0, 0),
                    med_worst([k[1] for k in keys], 1, 0, 0), med_worst([k[2] for k in keys], 1, 1, 0)))
                if name != "tarnvel":
                    continue
                freezes = [k[1] for k in keys]
                if any(o[0] is None or o[0] > GOAL_OPEN_S for o in opens):
                    verdict.append("%s: open worst %s s" % (label, med_worst([o[0] for o in opens], 1, 2, 0)))
                if any(k[0] is None for k in keys) or statistics.median(freezes) > GOAL_KEY_MEDIAN_MS \
                        or max(freezes) > GOAL_KEY_WORST_MS:
                    verdict.append("%s: key freeze %s ms" % (label, med_worst(freezes, 1, 0, 0)))
    for (mb, sp, name), r in sorted(stuck.items()):
        runs = results[(mb, sp, name)]
        lines.append("")
        lines.append("- %s did not reach the end of the %g MB file (%s) within %.0f s in round %d (open %s s); it was not"
                     " run on that file again, so its row above holds %d round%s."
                     % (name, mb, "spaces" if sp else "no space", args.timeout, r + 1,
                        "%.2f" % runs[-1]["open"][0] if runs[-1]["open"] and runs[-1]["open"][0] else "-",
                        len(runs), "" if len(runs) == 1 else "s"))
    lines += [
        "",
        "- goals (tarnvel): open within %.1f s; a key's freeze at most %.0f ms (median) and %.0f ms (worst): %s"
        % (GOAL_OPEN_S, GOAL_KEY_MEDIAN_MS, GOAL_KEY_WORST_MS, "met" if not verdict else "missed: " + "; ".join(verdict)),
    ]
    return report(lines, args.out)


if __name__ == "__main__":
    sys.exit(main())
