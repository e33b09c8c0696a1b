#!/usr/bin/python3
"""Launch benchmark: the app (build/bin/tarnvel, a fresh home each run)
against IDLE (python3 -m idlelib), taking turns under one private Xvfb.

Each run starts the program and watches the X server until a top-level
window of that process is viewable and painted (its pixels are no longer
one colour); that moment is the launch time. The program then rests for
--rest seconds and its memory is read from /proc/PID/smaps_rollup (RSS and
PSS of the program and of every child it started, e.g. IDLE's execution
server). The processor time (user + system) the processes used until the
window is printed too: on a loaded machine it leaves out the waiting for a
core that the wall time holds. Median and worst of N runs (default 7),
with the load average.

usage: bench/launch_bench.py [--build build] [--before OTHER_BUILD] [--runs 7] [--rest 3] [--device pad|phone]
                            [--out FILE]
"""
import argparse
import ctypes
import ctypes.util
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

GOAL_SECONDS = 0.25
GOAL_RATIO = 0.6
GOAL_RSS_MB = 80


class Xlib:
    """The few Xlib calls the watch needs, through ctypes."""

    def __init__(self, display):
        x = ctypes.CDLL(ctypes.util.find_library("X11"))
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                         ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.c_void_p)]
        x.XGetImage.restype = ctypes.c_void_p
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XSetErrorHandler.restype = ctypes.c_void_p
        self.x = x
        self.dpy = x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display)
        # A window may go away between the query and the look: ignore X errors.
        self._handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        x.XSetErrorHandler(self._handler)
        self.root = x.XDefaultRootWindow(self.dpy)
        self.pid_atom = x.XInternAtom(self.dpy, b"_NET_WM_PID", 0)

    def children(self, window):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        kids, n = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.dpy, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(kids),
                                 ctypes.byref(n)):
            return []
        out = [kids[i] for i in range(n.value)]
        if kids:
            self.x.XFree(kids)
        return out

    def pid_of(self, window):
        actual, fmt, n, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        ok = self.x.XGetWindowProperty(self.dpy, window, self.pid_atom, 0, 1, 0, 6, ctypes.byref(actual),
                                       ctypes.byref(fmt), ctypes.byref(n), ctypes.byref(after), ctypes.byref(data))
        pid = None
        if ok == 0 and data.value and n.value == 1:
            pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0]
        if data.value:
            self.x.XFree(data)
        return pid

    def painted(self, window):
        """Whether the window is viewable and shows more than one colour."""
        attrs = (ctypes.c_int * 64)()  # XWindowAttributes, read by offset below
        if not self.x.XGetWindowAttributes(self.dpy, window, attrs):
            return False
        width, height = attrs[2], attrs[3]
        buf = bytes(attrs)
        map_state = int.from_bytes(buf[MAP_STATE_OFFSET:MAP_STATE_OFFSET + 4], "little")
        if map_state != 2 or width < 2 or height < 2:  # IsViewable
            return False
        image = self.x.XGetImage(self.dpy, window, 0, 0, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return False
        img = XImage.from_address(image)
        size = img.bytes_per_line * img.height
        pixels = ctypes.string_at(img.data, size)
        LIBC.free(img.data)
        LIBC.free(image)
        first = pixels[:4]
        return pixels != first * (size // 4)

    def painted_window_of(self, pids, before):
        """A painted top-level window of the processes; a window that names
        no process (Tk sets no _NET_WM_PID) counts when it is new."""
        for top in self.children(self.root):
            pid = self.pid_of(top)
            mine = pid in pids if pid is not None else top not in before
            if mine and self.painted(top):
                return top
        return None


LIBC = ctypes.CDLL(None)
LIBC.free.argtypes = [ctypes.c_void_p]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int)]


# Offset of map_state in XWindowAttributes on LP64: 6 ints (24) + Visual*
# (8) + Window root (8) + 4 ints (16) + backing_planes (8) + backing_pixel
# (8) + save_under (4) + pad (4) + colormap (8) + map_installed (4).
MAP_STATE_OFFSET = 24 + 8 + 8 + 16 + 8 + 8 + 4 + 4 + 8 + 4


def descendants(pid):
    out = [pid]
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/children" % (pid, task)) as f:
                for child in f.read().split():
                    out += descendants(int(child))
    except OSError:
        pass
    return out


def memory_kb(pid):
    """Rss and Pss (kB) of a process and its children."""
    rss = pss = 0
    for p in descendants(pid):
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                for line in f:
                    if line.startswith("Rss:"):
                        rss += int(line.split()[1])
                    elif line.startswith("Pss:"):
                        pss += int(line.split()[1])
        except OSError:
            pass
    return rss, pss


def cpu_seconds(pids):
    """User and system time the processes have used so far (clock ticks of
    /proc/PID/stat): on a loaded machine the waiting for a core is left out."""
    ticks = 0
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            ticks += int(fields[11]) + int(fields[12])  # utime, stime
        except (OSError, IndexError, ValueError):
            pass
    return ticks / os.sysconf("SC_CLK_TCK")


def launch(x, argv, env, rest, timeout=30.0):
    before = set(x.children(x.root))
    t0 = time.perf_counter()
    proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    seconds = None
    try:
        while time.perf_counter() - t0 < timeout:
            if proc.poll() is not None:
                raise RuntimeError("%s ended with %s before its window" % (argv[0], proc.returncode))
            pids = set(descendants(proc.pid))
            if x.painted_window_of(pids, before):
                seconds = time.perf_counter() - t0
                cpu = cpu_seconds(pids)
                break
            time.sleep(0.002)
        if seconds is None:
            raise RuntimeError("%s showed no painted window within %.0f s" % (argv[0], timeout))
        time.sleep(rest)
        rss, pss = memory_kb(proc.pid)
    finally:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
        except ProcessLookupError:
            pass
    return seconds, rss / 1024.0, pss / 1024.0, cpu


def start_xvfb():
    """A private X server and a connection to it (a few tries: another
    server may take the same display number at the same moment)."""
    for _ in range(5):
        fd_r, fd_w = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(fd_w), "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
                                pass_fds=[fd_w], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(fd_w)
        display = ":" + os.read(fd_r, 32).decode().strip()
        os.close(fd_r)
        for _ in range(50):
            if xvfb.poll() is not None:
                break
            try:
                return xvfb, display, Xlib(display)
            except RuntimeError:
                time.sleep(0.1)
        xvfb.kill()
        xvfb.wait()
    raise RuntimeError("no private X server")


def row(name, values, unit_fmt):
    return "| %s | %s | %s | %s |" % (name, unit_fmt % statistics.median(values), unit_fmt % max(values),
                                     " ".join(unit_fmt % v for v in values))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--rest", type=float, default=3.0)
    ap.add_argument("--device", default="pad")
    ap.add_argument("--before", help="another build folder, measured in the same turns (before and after a change)")
    ap.add_argument("--out")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    app = os.path.join(build, "bin", "tarnvel")
    load_at_start = os.getloadavg()
    xvfb, display, x = start_xvfb()
    results = {"app": [], "idle": [], "before": []}
    try:
        base_env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", LANGUAGE="en_US", LANG="C.UTF-8")
        base_env.pop("WAYLAND_DISPLAY", None)
        with tempfile.TemporaryDirectory() as work:
            for i in range(args.runs):
                home = os.path.join(work, "home%d" % i)
                os.makedirs(home)
                env = dict(base_env, TARNVEL_HOME=home)
                results["app"].append(launch(x, [app, "--device", args.device], env, args.rest))
                if args.before:
                    home = os.path.join(work, "before%d" % i)
                    os.makedirs(home)
                    before = os.path.join(os.path.abspath(args.before), "bin", "tarnvel")
                    results["before"].append(launch(x, [before, "--device", args.device], dict(env, TARNVEL_HOME=home),
                                                    args.rest))
                idle_home = os.path.join(work, "idle%d" % i)
                os.makedirs(idle_home)
                results["idle"].append(launch(x, ["/usr/bin/python3", "-m", "idlelib"], dict(base_env, HOME=idle_home),
                                              args.rest))
    finally:
        xvfb.terminate()
        xvfb.wait()
    app_t = [r[0] for r in results["app"]]
    idle_t = [r[0] for r in results["idle"]]
    ratios = [a / b for a, b in zip(app_t, idle_t)]
    app_rss = [r[1] for r in results["app"]]
    idle_rss = [r[1] for r in results["idle"]]
    app_pss = [r[2] for r in results["app"]]
    idle_pss = [r[2] for r in results["idle"]]
    app_cpu = [r[3] for r in results["app"]]
    idle_cpu = [r[3] for r in results["idle"]]
    cpu_ratios = [a / b for a, b in zip(app_cpu, idle_cpu)]
    extra_t, extra_m, extra_c = [], [], []
    if results["before"]:
        before_t = [r[0] for r in results["before"]]
        before_cpu = [r[3] for r in results["before"]]
        extra_t = [row("tarnvel before (%s)" % args.before, before_t, "%.3f"),
                   row("before / IDLE, run by run", [a / b for a, b in zip(before_t, idle_t)], "%.2f")]
        extra_c = [row("tarnvel before", before_cpu, "%.2f"),
                   row("before / IDLE, run by run", [a / b for a, b in zip(before_cpu, idle_cpu)], "%.2f")]
        extra_m = [row("before RSS", [r[1] for r in results["before"]], "%.0f"),
                   row("before PSS", [r[2] for r in results["before"]], "%.0f")]
    lines = [
        "# Launch benchmark",
        "",
        "Run: %s, %s, %d cores, load %s at the start. Xvfb 1280x900, %s device, a fresh home each run; the app and"
        " IDLE (python3 -m idlelib) take turns, %d runs each, median and worst. Launch: from the start of the"
        " process until a top-level window of it is viewable and painted (more than one colour), seen from the X"
        " server. Memory: %.0f s later, from /proc/PID/smaps_rollup, the process and its children."
        % (time.strftime("%Y-%m-%d %H:%M"), platform.platform(), os.cpu_count(),
           " ".join("%.1f" % v for v in load_at_start), args.device, args.runs, args.rest),
        "",
        "| launch to first painted window (s) | median | worst | all runs |",
        "|---|---|---|---|",
        row("tarnvel", app_t, "%.3f"),
        row("IDLE", idle_t, "%.3f"),
        row("tarnvel / IDLE, run by run", ratios, "%.2f"),
        *extra_t,
        "",
        "| processor time to first painted window (s, user + system) | median | worst | all runs |",
        "|---|---|---|---|",
        row("tarnvel", app_cpu, "%.2f"),
        row("IDLE", idle_cpu, "%.2f"),
        row("tarnvel / IDLE, run by run", cpu_ratios, "%.2f"),
        *extra_c,
        "",
        "| memory at rest (MB) | median | worst | all runs |",
        "|---|---|---|---|",
        row("tarnvel RSS", app_rss, "%.0f"),
        row("IDLE RSS", idle_rss, "%.0f"),
        row("tarnvel PSS", app_pss, "%.0f"),
        row("IDLE PSS", idle_pss, "%.0f"),
        *extra_m,
        "",
        "- launch: median %.3f s, worst %.3f s (goal: <= %.2f s); tarnvel / IDLE median %.2fx, worst %.2fx (goal: <= %.1fx)"
        % (statistics.median(app_t), max(app_t), GOAL_SECONDS, statistics.median(ratios), max(ratios), GOAL_RATIO),
        "- processor time to the window: tarnvel / IDLE median %.2fx, worst %.2fx (same goal)"
        % (statistics.median(cpu_ratios), max(cpu_ratios)),
        "- memory at rest: RSS median %.0f MB, worst %.0f MB (goal: <= %d MB); IDLE %.0f MB"
        % (statistics.median(app_rss), max(app_rss), GOAL_RSS_MB, statistics.median(idle_rss)),
        "- machine load (1, 5, 15 min) at the end: %s" % " ".join("%.1f" % v for v in os.getloadavg()),
    ]
    text = "\n".join(lines) + "\n"
    print(text)
    if args.out:
        with open(args.out, "w") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
