#!/usr/bin/python3
"""File search in the real window: the app (build/bin/tarnvel) on a pad under
a private Xvfb shows a folder tree of N entries in its file manager ("Other
Files"); "." is typed into the search field through XTest (as xdotool types,
but from this process, so that the clock starts as the key goes to the X
server) and timed until the list of every hit, sorted, has been drawn (the
remote's `drawnrows`), against `find DIR -mindepth 1 -iname '*.*'` with its
process start, the two taking turns round by round. Then, with those results
on screen, one more key ("p": ".p") is typed, and the field's x button
clicked, each timed until its list is drawn, with the longest freeze of the main
thread: the app owns the clipboard and a probe asks it for TARGETS every 5 ms
from its own X connection; the slowest answer within a step is its longest
freeze. The same window goes through every round, so each "." is typed over
the full list the x button left.

usage: bench/filesearch_window_bench.py [--build build] [--rounds 7] [--sizes 100000,500000,1000000]
                                        [--timeout 300] [--out FILE]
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
from xwindow import App, ClipboardProbe, Pointer, report, set_phase, start_xvfb  # noqa: E402

GOAL_RATIO = 1.5
GOAL_FREEZE_MS = 100.0
FILES_PER_FOLDER = 199
# Where the pad's file manager draws its search field and the field's x
# button (the window sits at the top-left corner of the screen).
SEARCH_FIELD = (138, 66)
CLEAR_BUTTON = (0, 0)  # set below from the field's geometry


def file_name(i):
    """Names of several lengths and cases, as the offscreen search benchmark makes."""
    stems = ["main", "Notes_%d", "data-set", "IMG_%d", "report final", "module"]
    stem = stems[i % 6].replace("%d", str(i))
    if i % 40 == 0:
        stem += "_TeXt" if i % 80 == 0 else "_text"
    return stem + str(i) + [".py", ".txt", ".md", ".png", ".json"][i % 5]


def make_tree(root, wanted):
    """Top folders of 25 sub-folders of FILES_PER_FOLDER files each, until
    the tree holds about `wanted` entries; every entry name made."""
    names = []
    n = 0
    a = 0
    while len(names) < wanted:
        top = os.path.join(root, "dir%d" % a)
        os.mkdir(top)
        names.append("dir%d" % a)
        for b in range(25):
            if len(names) >= wanted:
                break
            mid = os.path.join(top, "Sub Folder %d" % b)
            os.mkdir(mid)
            names.append("Sub Folder %d" % b)
            for _ in range(FILES_PER_FOLDER):
                name = file_name(n)
                n += 1
                os.close(os.open(os.path.join(mid, name), os.O_CREAT | os.O_WRONLY, 0o644))
                names.append(name)
        a += 1
    return names


def run_find(root, text):
    """Seconds `find` takes to list the hits, and how many it listed."""
    t0 = time.perf_counter()
    out = subprocess.run(["find", root, "-mindepth", "1", "-iname", "*%s*" % text], stdout=subprocess.PIPE,
                         check=True).stdout
    return time.perf_counter() - t0, out.count(b"\n")


def list_rows(app):
    answer = app.ask("rows")
    return [int(w) for w in answer.split()] if answer != "no" else []


def drawn_rows(app):
    """Row counts of the shown lists drawn since their last reload; none
    while the search's results still come (made, sorted)."""
    answer = app.ask("drawnrows")
    if answer in ("no", "busy"):
        return []
    return [int(w) for w in answer.split() if w != "-"]


def timed_step(app, probe, act, rows, timeout):
    """Does `act`, then waits until a list of `rows` rows, in their final
    (sorted) order, has been drawn: (seconds, longest freeze ms), seconds
    None when it did not come."""
    begin = time.perf_counter()
    act()
    done = None
    deadline = begin + timeout
    shown = []
    while time.perf_counter() < deadline:
        shown = drawn_rows(app)
        if rows in shown:
            done = time.perf_counter()
            break
        time.sleep(0.002)
    if done is None:
        print("waited for %d rows drawn; the lists hold %s" % (rows, list_rows(app)), file=sys.stderr, flush=True)
    end = done if done is not None else time.perf_counter()
    # The probe keeps time.monotonic(); perf_counter shares its clock on Linux.
    return (end - begin if done is not None else None), probe.longest_ms(begin, end)


def run_size(build, display, x, probe, keys, size, rounds, timeout, log):
    with tempfile.TemporaryDirectory() as home:
        root = os.path.join(home, "Documents", "KeepData", "otherfiles")
        os.makedirs(root)
        names = make_tree(root, size)
        entries = len(names)
        dot_hits = sum(1 for n in names if "." in n.lower())
        key_hits = sum(1 for n in names if ".p" in n.lower())
        top = sum(1 for n in os.listdir(root))
        _, found = run_find(root, ".")
        if found != dot_hits:
            raise RuntimeError("find lists %d hits, the tree has %d" % (found, dot_hits))
        app = App(build, display, x, home, device="pad")
        out = {"entries": entries, "dot_hits": dot_hits, "key_hits": key_hits, "ours": [], "find": [],
               "dot_freeze": [], "key": [], "key_freeze": [], "clear": [], "clear_freeze": []}
        try:
            if app.wait_for("tap Other Files", timeout=30) is None:
                raise RuntimeError("no Other Files row: " + app.ask("labels")[:500])
            deadline = time.perf_counter() + 30
            while top not in list_rows(app):
                if time.perf_counter() > deadline:
                    raise RuntimeError("the folder did not show: rows " + app.ask("rows"))
                time.sleep(0.01)
            # A click as the page settles may land before the field takes
            # it: until the field's Cancel button shows it has the focus.
            for _ in range(10):
                app.xdotool("mousemove", str(SEARCH_FIELD[0]), str(SEARCH_FIELD[1]), "click", "1")
                if app.wait_for("shown SearchCancel", timeout=2) is not None:
                    break
            else:
                raise RuntimeError("the search field took no click")
            time.sleep(0.5)  # the field's own show of its buttons
            drawn_rows(app)  # starts watching the list's paints
            period, p_key = keys.keycode("period"), keys.keycode("p")
            probe.start()
            try:
                for r in range(rounds):
                    def ours():
                        set_phase("%d entries: \".\" typed until every hit is drawn" % entries)
                        secs, freeze = timed_step(app, probe, lambda: keys.key(period), dot_hits, timeout)
                        out["ours"].append(secs)
                        out["dot_freeze"].append(freeze)

                    def peer():
                        set_phase("%d entries: find running, the app idle" % entries)
                        secs, n = run_find(root, ".")
                        out["find"].append(secs)
                    for step in ((ours, peer) if r % 2 == 0 else (peer, ours)):
                        step()
                    set_phase("%d entries: \"p\" typed until its hits are drawn" % entries)
                    secs, freeze = timed_step(app, probe, lambda: keys.key(p_key), key_hits, timeout)
                    out["key"].append(secs)
                    out["key_freeze"].append(freeze)
                    keys.move(*CLEAR_BUTTON)  # the pointer rests there before the clock starts
                    set_phase("%d entries: the x clicked until every entry is drawn" % entries)
                    secs, freeze = timed_step(app, probe, keys.click, entries, timeout)
                    out["clear"].append(secs)
                    out["clear_freeze"].append(freeze)
                    print("%d entries round %d: ours %s s find %.3f s freeze %.0f ms; key %s s freeze %.0f ms; "
                          "clear %s s freeze %.0f ms; load %.1f" % (
                              entries, r, fmt(out["ours"][-1]), out["find"][-1], out["dot_freeze"][-1],
                              fmt(out["key"][-1]), out["key_freeze"][-1], fmt(out["clear"][-1]),
                              out["clear_freeze"][-1], os.getloadavg()[0]), file=log, flush=True)
                    if None in (out["ours"][-1], out["key"][-1], out["clear"][-1]):
                        break  # a step that did not end leaves the window in an unknown state
            finally:
                probe.stop()
        finally:
            app.close()
        out["load"] = os.getloadavg()[0]
        return out


def fmt(secs):
    return "%.3f" % secs if secs is not None else "-"


def med_worst(values, timeout, scale=1.0, digits=2):
    vals = [v if v is not None else timeout for v in values]
    mark = ">" if None in values else ""
    return "%s%.*f / %.*f" % (mark, digits, statistics.median(vals) * scale, digits, max(vals) * scale)


def main():
    global CLEAR_BUTTON
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--rounds", type=int, default=7)
    ap.add_argument("--sizes", default="100000,500000,1000000")
    ap.add_argument("--timeout", type=float, default=300.0)
    ap.add_argument("--out")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    sizes = [int(s) for s in args.sizes.split(",")]
    load_at_start = os.getloadavg()
    # The x button sits at the right end of the field, which the Cancel
    # button beside it shortens once the field has the focus.
    CLEAR_BUTTON = (200, SEARCH_FIELD[1])
    xvfb, display, x = start_xvfb()
    results = []
    try:
        probe = ClipboardProbe(display)
        keys = Pointer(display)
        for size in sizes:
            results.append(run_size(build, display, x, probe, keys, size, args.rounds, args.timeout, sys.stderr))
    finally:
        xvfb.terminate()
        xvfb.wait()

    lines = [
        "# File search in the window",
        "",
        "Run: %s, %s, %d cores, load %s at the start. The app on a pad under Xvfb 1280x900, animations as the"
        " user has them, its file manager showing a tree of N entries (folders of 25 sub-folders of %d files);"
        " one window through every round. Each round: \".\" typed into the search field (XTest from the benchmark's"
        " own process: the clock starts as the key goes to the X server) until the list of every"
        " hit, in sorted order, has been drawn, against `find DIR -mindepth 1 -iname '*.*'` with its process start (the two take turns);"
        " then \"p\" typed (\".p\") until its hits are drawn; then the field's x button until every entry is drawn."
        " %d rounds, median / worst. Freeze: the longest wait for an answer to the clipboard's TARGETS, asked"
        " every 5 ms from outside during the step. A step that did not end within %.0f s counts as that long (>)."
        % (time.strftime("%Y-%m-%d %H:%M"), platform.platform(), os.cpu_count(),
           " ".join("%.1f" % v for v in load_at_start), FILES_PER_FOLDER, args.rounds, args.timeout),
        "",
        "| entries | \".\" hits | ours s | find s | ours / find | \".\" freeze ms | key: hits | key s |"
        " key freeze ms | x: rows | x s | x freeze ms | load |",
        "|---|---|---|---|---|---|---|---|---|---|---|---|---|",
    ]
    verdict = []
    for res in results:
        ratios = [o / f if o is not None else float("inf") for o, f in zip(res["ours"], res["find"])]
        finite = [r for r in ratios if r != float("inf")] or [float("inf")]
        ratio = "%.2f / %.2f" % (statistics.median(ratios), max(ratios)) if ratios else "-"
        lines.append("| %d | %d | %s | %s | %s | %s | %d | %s | %s | %d | %s | %s | %.1f |" % (
            res["entries"], res["dot_hits"], med_worst(res["ours"], args.timeout), med_worst(res["find"], 0),
            ratio, med_worst(res["dot_freeze"], 0, digits=0), res["key_hits"], med_worst(res["key"], args.timeout),
            med_worst(res["key_freeze"], 0, digits=0), res["entries"], med_worst(res["clear"], args.timeout),
            med_worst(res["clear_freeze"], 0, digits=0), res["load"]))
        if not ratios or statistics.median(ratios) > GOAL_RATIO or max(finite) == float("inf"):
            verdict.append("%d entries: ours / find median %s" % (res["entries"], ratio))
        for step, freezes, name in (("ours", "dot_freeze", "\".\" key"), ("key", "key_freeze", "\"p\" key"),
                                    ("clear", "clear_freeze", "x button")):
            if not res[step] or None in res[step] or max(res[freezes]) > GOAL_FREEZE_MS:
                verdict.append("%d entries: %s freeze worst %.0f ms" % (res["entries"], name, max(res[freezes] or [0])))
    lines += [
        "",
        "- goals: \".\" within %.1fx find (median) at every size; the longest freeze of each key and of the x button"
        " at most %.0f ms: %s" % (GOAL_RATIO, GOAL_FREEZE_MS, "met" if not verdict else "missed: " + "; ".join(verdict)),
    ]
    return report(lines, args.out)


if __name__ == "__main__":
    sys.exit(main())
