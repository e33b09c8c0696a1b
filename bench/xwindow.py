#!/usr/bin/python3
"""What the benchmarks that drive a real window share: a private Xvfb, the
few Xlib calls they need through ctypes, xdotool, and a probe that times the
main thread of the clipboard's owner from outside."""
import contextlib
import ctypes
import ctypes.util
import os
import plistlib
import select
import statistics
import sys
import subprocess
import threading
import time

SELECTION_NOTIFY = 31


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
        x.XGetSelectionOwner.restype = ctypes.c_ulong
        x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x = x
        self.dpy = x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display)
        # A window may go away between the query and the look: ignore X errors.
        self._handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        x.XSetErrorHandler(self._handler)
        self.root = x.XDefaultRootWindow(self.dpy)
        self.pid_atom = x.XInternAtom(self.dpy, b"_NET_WM_PID", 0)

    def clipboard_owner(self):
        return self.x.XGetSelectionOwner(self.dpy, self.x.XInternAtom(self.dpy, b"CLIPBOARD", 0))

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


def stop_group(proc):
    """Ends a process started in a group of its own, and its group."""
    import signal
    try:
        os.killpg(proc.pid, signal.SIGTERM)
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
    except ProcessLookupError:
        pass


def report(lines, out=None):
    """Ends a benchmark's lines with the machine's load, prints them and
    writes them to out when given."""
    import sys
    script = os.path.relpath(os.path.abspath(sys.argv[0]), os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    lines = list(lines) + run_probe_lines() + ["- made by: `%s`" % " ".join([script] + sys.argv[1:]),
                           "- machine load (1, 5, 15 min) at the end: %s"
                           % " ".join("%.1f" % v for v in os.getloadavg())]
    text = "\n".join(lines) + "\n"
    print(text)
    if out:
        with open(out, "w") as f:
            f.write(text)
    return 0


class XServer:
    """The private X server's process: its end first ends the probes (Xlib
    ends a process whose connection breaks)."""

    def __init__(self, proc):
        self.proc = proc

    def terminate(self):
        for probe in PROBES:
            if not probe.closed:
                probe.close()
        self.proc.terminate()

    def wait(self, timeout=None):
        return self.proc.wait(timeout)


def start_xvfb():
    """A private X server and a connection to it (a few tries: another
    server may take the same display number at the same moment)."""
    import tempfile
    tries = []
    for _ in range(5):
        fd_r, fd_w = os.pipe()
        # What the server says goes to a file, for the error when none comes up.
        said = tempfile.TemporaryFile()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(fd_w), "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
                                pass_fds=[fd_w], stdout=subprocess.DEVNULL, stderr=said)
        os.close(fd_w)
        # The number and its newline come in two writes: closing the pipe
        # between them ends the server ("Cannot write display number").
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(fd_r, 32)
            if not chunk:
                break
            number += chunk
        display = ":" + number.decode().strip()
        os.close(fd_r)
        for _ in range(50):
            if xvfb.poll() is not None:
                break
            try:
                server = XServer(xvfb), display, Xlib(display)
                XSERVER_PID[0] = xvfb.pid
                return server
            except RuntimeError:
                time.sleep(0.1)
        xvfb.kill()
        xvfb.wait()
        said.seek(0)
        tries.append("display %r, ended with %s: %s" % (display, xvfb.returncode,
                                                        said.read()[-300:].decode(errors="replace").strip()))
        said.close()
    raise RuntimeError("no private X server; " + " | ".join(tries))


def window_rect(x, window):
    """Where the window lies on the screen: x, y, width, height."""
    attrs = (ctypes.c_int * 64)()
    if not x.x.XGetWindowAttributes(x.dpy, window, attrs):
        return None
    return attrs[0], attrs[1], attrs[2], attrs[3]


def grab(x, rect):
    """The screen's pixels in the rectangle, as a recording would see them
    (whatever window is there, or none: the app's window may be remade)."""
    wx, wy, width, height = rect
    image = x.x.XGetImage(x.dpy, x.root, wx, wy, width, height, 0xFFFFFFFF, 2)
    if not image:
        return None
    img = XImage.from_address(image)
    pixels = ctypes.string_at(img.data, img.bytes_per_line * img.height)
    LIBC.free(img.data)
    LIBC.free(image)
    return pixels, width, height


def xdotool(display, *words):
    subprocess.run(["xdotool", *words], env=dict(os.environ, DISPLAY=display), check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Pointer:
    """The X server's pointer and keyboard driven through XTest from this
    process, as xdotool drives them: a clock started at `click` or `key`
    starts as the event goes to the server, not when a program started to
    send it gets going (10-40 ms, varying)."""

    def __init__(self, display):
        x = ctypes.CDLL(ctypes.util.find_library("X11"))
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        t = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        t.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        t.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
        t.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.x, self.t = x, t
        self.dpy = x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display)

    def keycode(self, name):
        """The key of an X keysym name ("period", "p"); it must be on the
        server's keyboard map without a modifier (as on Xvfb's own map)."""
        code = self.x.XKeysymToKeycode(self.dpy, self.x.XStringToKeysym(name.encode()))
        if not code:
            raise RuntimeError("no key for " + name)
        return code

    def key(self, code):
        """Presses and releases the key (sent to the server at once)."""
        self.t.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        self.t.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.x.XFlush(self.dpy)

    def move(self, px, py):
        self.t.XTestFakeMotionEvent(self.dpy, -1, int(px), int(py), 0)
        self.x.XSync(self.dpy, 0)

    def click(self, button=1):
        """A press and release of the button (4-7: the wheel's steps up,
        down, left and right)."""
        self.t.XTestFakeButtonEvent(self.dpy, button, 1, 0)
        self.t.XTestFakeButtonEvent(self.dpy, button, 0, 0)
        self.x.XFlush(self.dpy)

    def press(self, button=1):
        self.t.XTestFakeButtonEvent(self.dpy, button, 1, 0)
        self.x.XFlush(self.dpy)

    def release(self, button=1):
        self.t.XTestFakeButtonEvent(self.dpy, button, 0, 0)
        self.x.XFlush(self.dpy)

    def close(self):
        self.x.XCloseDisplay(self.dpy)


def resting(app, command):
    """The "<x> <y>" answer of a `where` or `whererow` command once it
    stays put (panes slide), as two numbers; None when there is none now."""
    where = app.ask(command).split()
    if len(where) != 2:
        return None
    time.sleep(0.05)
    return (int(where[0]), int(where[1])) if app.ask(command).split() == where else None


def wait_answer(app, command, want="ok", timeout=60.0, every=0.005):
    """Asks until the answer is `want`; the time it came (perf_counter). Fails
    after `timeout` s, saying what is on screen."""
    deadline = time.perf_counter() + timeout
    while time.perf_counter() < deadline:
        if app.ask(command) == want:
            return time.perf_counter()
        time.sleep(every)
    raise RuntimeError("%r did not answer %r within %.0f s; on screen: %s"
                       % (command, want, timeout, app.ask("labels")[:300]))


def click_when_there(app, pointer, command, timeout=60.0):
    """Clicks where the command points once it rests there; the time the
    button went down (perf_counter)."""
    deadline = time.perf_counter() + timeout
    where = resting(app, command)
    while where is None:
        if time.perf_counter() > deadline:
            raise RuntimeError("nothing to click for %r; on screen: %s" % (command, app.ask("labels")))
        time.sleep(0.02)
        where = resting(app, command)
    pointer.move(*where)
    down = time.perf_counter()
    pointer.click()
    return down


def resting_place(app, name):
    """Where a click reaches the shown button or list row `name` (the app's
    `where`), once it stays put; None when it cannot be reached now."""
    return resting(app, "where " + name)


def wait_place(app, name, timeout=30):
    """resting_place, asked until it comes; RuntimeError when it does not."""
    deadline = time.perf_counter() + timeout
    while time.perf_counter() < deadline:
        where = resting_place(app, name)
        if where is not None:
            return where
        time.sleep(0.02)
    raise RuntimeError("%s is not to be reached: %s" % (name, app.ask("labels")[:500]))


def open_until_drawn(app, pointer, name, rows, timeout=30):
    """Clicks the shown button or list row `name` once it can be reached and
    waits until a list of `rows` rows has been drawn (the remote's
    `drawnrows`); RuntimeError when it is not within the timeout."""
    pointer.move(*wait_place(app, name))
    pointer.click()
    deadline = time.monotonic() + timeout
    while str(rows) not in app.ask("drawnrows").split():
        if time.monotonic() > deadline:
            raise RuntimeError("%s did not show %d rows drawn: %s" % (name, rows, app.ask("rows")))
        time.sleep(0.01)


def settle(app, still=1.0, timeout=30):
    """Waits until no screen transition has run for `still` seconds, as a
    user waits for a window that has just opened."""
    deadline = time.perf_counter() + timeout
    since = time.perf_counter()
    while time.perf_counter() < deadline:
        if app.ask("moving") == "ok":
            since = time.perf_counter()
        elif time.perf_counter() - since >= still:
            return
        time.sleep(0.01)
    raise RuntimeError("the window kept moving")


def line_peer(args, env):
    """A peer process that answers in lines; returns it and a reader of the
    words of its next line (none when nothing comes within the timeout)."""
    PEER[0] = os.path.basename(args[1] if len(args) > 1 else args[0])
    set_phase("the peer %s running" % PEER[0])
    proc = subprocess.Popen(args, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True, start_new_session=True)

    def line(timeout):
        ready, _, _ = select.select([proc.stdout], [], [], timeout)
        return proc.stdout.readline().split() if ready else []

    return proc, line


def click_new_window(x, before, env):
    """Clicks the middle of the painted top-level window not among before
    (no window manager places it); False when there is none."""
    window = None
    for top in x.children(x.root):
        if top not in before and x.painted(top):
            window = top
    time.sleep(0.3)
    rect = window_rect(x, window) if window else None
    if rect:
        subprocess.run(["xdotool", "mousemove", str(rect[0] + rect[2] // 2), str(rect[1] + rect[3] // 2),
                        "click", "1"], env=dict(env), check=False)
    return bool(rect)


def machine_line(load_at_start):
    """One line: the machine, its cores and the load at the start and now."""
    import platform
    return "Machine: %s, %d cores; load (1, 5, 15 min) %s at the start, %s at the end." % (
        platform.platform(), os.cpu_count(), " ".join("%.1f" % v for v in load_at_start),
        " ".join("%.1f" % v for v in os.getloadavg()))


# What the probes of this run saw, for the line about the whole run that
# report() adds: every probe made, the step or stretch going on (PHASE[0]),
# and the clipboard owners known by name (window -> name).
PROBES = []
XSERVER_PID = [None]  # the private X server's process, whose times each request keeps too
PHASE = ["setting up"]
OWNERS = {}
OWNER_PIDS = {}  # window -> the process whose main thread answers for it


# System calls a waiting main thread sits in: waiting for events, or on
# another thread (x86-64 numbers).
EVENT_WAITS = {7: "poll", 271: "ppoll", 232: "epoll_wait", 281: "epoll_pwait", 23: "select", 270: "pselect6"}
LOCK_WAITS = {202: "futex"}
# Other calls a main thread is seen in, named in the report.
CALL_NAMES = {0: "read", 1: "write", 3: "close", 20: "writev", 4: "stat", 5: "fstat", 6: "lstat", 9: "mmap", 10: "mprotect",
              11: "munmap", 17: "pread64", 18: "pwrite64", 35: "nanosleep", 56: "clone", 59: "execve", 61: "wait4",
              74: "fsync", 75: "fdatasync", 76: "truncate", 77: "ftruncate", 82: "rename", 87: "unlink",
              217: "getdents64", 230: "clock_nanosleep", 257: "openat", 262: "newfstatat", 316: "renameat2",
              332: "statx", 435: "clone3"}


def thread_call(pid):
    """What the process's main thread does now (call_kind of its
    /proc/PID/task/PID/syscall); None when gone."""
    try:
        with open("/proc/%d/task/%d/syscall" % (pid, pid)) as f:
            return call_kind(f.read())
    except OSError:
        return None


def call_kind(syscall):
    """A thread's state from the text of its /proc syscall file: "events"
    (waiting in poll), "lock" (waiting on another thread), "fault" (blocked
    outside any system call: a page fault waiting for the disk), "running",
    or "other NAME" (another system call); None for no text."""
    words = syscall.split()
    if not words:
        return None
    if words[0] == "running":
        return "running"
    try:
        number = int(words[0])
    except ValueError:
        return "other " + words[0]
    if number == -1:
        return "fault"
    return ("events" if number in EVENT_WAITS else "lock" if number in LOCK_WAITS
            else "other " + CALL_NAMES.get(number, str(number)))


def stacks_of(pid):
    """Every thread's stack of the process, through gdb (it stops the
    process meanwhile: only for tracing, never in a timed run)."""
    try:
        done = subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx", "-ex", "set pagination off",
                               "-ex", "thread apply all bt 30"], capture_output=True, text=True, timeout=60)
    except (OSError, subprocess.TimeoutExpired) as error:
        return "no stack: %s" % error
    return "\n".join(line for line in done.stdout.splitlines() if line.startswith(("#", "Thread ")))


def thread_times(pid):
    """(processor time, time waiting for a processor) of a process's main
    thread so far, in seconds, from the scheduler's count; None when gone."""
    try:
        with open("/proc/%d/task/%d/schedstat" % (pid, pid)) as f:
            ran, waited = f.read().split()[:2]
        return int(ran) / 1e9, int(waited) / 1e9
    except (OSError, ValueError):
        return None
RUN_START = time.monotonic()


def set_phase(text):
    """Names what the run is doing from now on, for the probe's record."""
    PHASE[0] = text


class ClipboardProbe:
    """Asks the clipboard owner for TARGETS every 5 ms on a thread of its
    own, from its making until close() (or the script's end): between the
    timed steps too, so that the run's longest wait is known with what went
    on then. Before each request it asks the X server who owns the
    clipboard, a round trip the server answers itself. Keeps per request
    (sent, answered, owner, that round trip, what the run was doing, load),
    monotonic seconds. start() and stop() mark a timed step."""

    def __init__(self, display):
        x = ctypes.CDLL(ctypes.util.find_library("X11"))
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XCreateSimpleWindow.restype = ctypes.c_ulong
        x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XConvertSelection.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                        ctypes.c_ulong, ctypes.c_ulong]
        x.XGetSelectionOwner.restype = ctypes.c_ulong
        x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x = x
        self.dpy = x.XOpenDisplay(display.encode())
        # The caller's own connection (wait_owned): one connection per thread.
        self.asker = x.XOpenDisplay(display.encode())
        if not self.dpy or not self.asker:
            raise RuntimeError("cannot open display " + display)
        root = x.XDefaultRootWindow(self.dpy)
        self.window = x.XCreateSimpleWindow(self.dpy, root, 0, 0, 1, 1, 0, 0, 0)
        self.clipboard = x.XInternAtom(self.dpy, b"CLIPBOARD", 0)
        self.targets = x.XInternAtom(self.dpy, b"TARGETS", 0)
        self.prop = x.XInternAtom(self.dpy, b"TARNVEL_PROBE", 0)
        self.fd = x.XConnectionNumber(self.dpy)
        # A request the owner had when it took the clipboard again (or left
        # it) may never be answered: the server tells of each such change.
        self.owner_event = None
        fixes = ctypes.CDLL(ctypes.util.find_library("Xfixes"))
        fixes.XFixesQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                               ctypes.POINTER(ctypes.c_int)]
        fixes.XFixesSelectSelectionInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if fixes.XFixesQueryExtension(self.dpy, ctypes.byref(event_base), ctypes.byref(error_base)):
            fixes.XFixesSelectSelectionInput(self.dpy, self.window, self.clipboard, 7)  # set, destroyed, closed
            self.owner_event = event_base.value  # XFixesSelectionNotify
        self.samples = []  # (sent, answered, owner's name, owner round trip s, phase, load)
        self.pending = None  # the sent time of the request waiting now
        self.running = False  # a timed step is on
        self.closed = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()
        PROBES.append(self)

    def owner(self):
        return self.x.XGetSelectionOwner(self.asker, self.clipboard)

    def owned(self):
        return self.owner() != 0

    def wait_owned(self, timeout=2.0, name=None):
        """Waits until a program owns the clipboard (it takes it as it
        starts); names the owner for the record when it has no name yet."""
        deadline = time.perf_counter() + timeout
        while not self.owned() and time.perf_counter() < deadline:
            time.sleep(0.01)
        owner = self.owner()
        if owner and (name or not OWNERS.get(owner, "").startswith("the app")):
            OWNERS[owner] = name or "a peer (%s)" % PEER[0]
            OWNER_PIDS.pop(owner, None)

    def start(self, label="a timed step"):
        self.running = True
        set_phase(label)

    def stop(self):
        self.running = False
        set_phase("between timed steps")

    def close(self):
        self.closed = True
        self.thread.join()

    def _run(self):
        event = (ctypes.c_long * 24)()
        load, load_at = os.getloadavg()[0], time.monotonic()
        while not self.closed:
            asked = time.monotonic()
            owner = self.x.XGetSelectionOwner(self.dpy, self.clipboard)
            trip = time.monotonic() - asked
            phase = PHASE[0]
            if asked - load_at > 1.0:
                load, load_at = os.getloadavg()[0], asked
            pid = OWNER_PIDS.get(owner)
            before = thread_times(pid) if pid else None
            server_before = thread_times(XSERVER_PID[0]) if XSERVER_PID[0] else None
            sent = time.monotonic()
            self.pending = sent
            self.x.XConvertSelection(self.dpy, self.clipboard, self.targets, self.prop, self.window, 0)
            self.x.XFlush(self.dpy)
            answered = None
            lost = False
            looks = {}  # what the owner's main thread was seen doing while the request waited
            while answered is None and not lost and not self.closed:
                while self.x.XPending(self.dpy):
                    self.x.XNextEvent(self.dpy, event)
                    kind = ctypes.cast(event, ctypes.POINTER(ctypes.c_int))[0]
                    if kind == SELECTION_NOTIFY:
                        answered = time.monotonic()
                    elif kind == self.owner_event:
                        lost = True
                if answered is None and not lost:
                    select.select([self.fd], [], [], 0.005 if pid else 0.05)
                    if pid and time.monotonic() - sent > 0.02:
                        doing = thread_call(pid)
                        looks[doing] = looks.get(doing, 0) + 1
                        if (STACK_AFTER_MS and doing not in ("running", "events") and len(STACKS) < 5
                                and sent not in STACKS
                                and time.monotonic() - sent > STACK_AFTER_MS / 1000.0):
                            STACKS[sent] = stacks_of(pid)
                            print("probe: a request waiting since %.1f s into the run (%s); the owner's stacks:\n%s"
                                  % (sent - RUN_START, phase, STACKS[sent]), file=sys.stderr, flush=True)
            self.pending = None
            if answered is None:
                continue
            name = (OWNERS.get(owner, "a window not known by name (%#x)" % owner) if owner
                    else "no program (the X server answers at once)")
            after = thread_times(pid) if before else None
            # What the owner's main thread did meanwhile: ran, waited for a processor.
            spent = (after[0] - before[0], after[1] - before[1]) if after else None
            server_after = thread_times(XSERVER_PID[0]) if server_before else None
            server = ((server_after[0] - server_before[0], server_after[1] - server_before[1]) if server_after
                      else None)
            self.samples.append((sent, answered, name, trip, phase, load, spent, looks, server))
            rest = sent + 0.005 - time.monotonic()
            if rest > 0:
                time.sleep(rest)

    def longest_ms(self, begin, end):
        """The longest wait of a request that was waiting within [begin, end]:
        the part of it inside the step (a request still waiting counts until
        now)."""
        worst = 0.0
        for i in range(len(self.samples) - 1, -1, -1):
            sent, answered = self.samples[i][:2]
            if answered < begin:
                break
            if sent <= end:
                worst = max(worst, min(answered, end) - max(sent, begin))
        pending = self.pending
        if pending is not None and pending <= end:
            worst = max(worst, min(time.monotonic(), end) - max(pending, begin))
        return worst * 1000.0


PEER = ["none started"]
# Tracing only: TARNVEL_PROBE_STACKS=MS takes the owner's stacks (gdb, which
# stops it) when a request has waited MS ms and its main thread is seen
# blocked (not running, not waiting for events), at most five times a run.
STACK_AFTER_MS = float(os.environ.get("TARNVEL_PROBE_STACKS", "0") or 0)
STACKS = {}  # the request's sent time -> the owner's stacks then


def run_probe_lines():
    """Lines on the longest wait of the probes over the whole run, between
    the timed steps too, and what caused it; none when no probe ran."""
    every = [(s, p) for p in PROBES for s in p.samples]
    if not every:
        return []

    def said(entry):
        (sent, answered, who, trip, phase, load, spent, looks, server), probe = entry
        seen = sum(looks.values())
        where = ("; looked at %d times while it waited, the main thread was %s" % (seen, ", ".join(
            "%s %d" % ({"events": "waiting for events (poll)", "lock": "blocked on another thread (futex)",
                        "fault": "blocked in a page fault (outside any system call)",
                        "running": "running"}.get(k, "in the system call " + str(k)[6:] if str(k).startswith("other ")
                                                  else str(k)), v)
            for k, v in sorted(looks.items(), key=lambda kv: -kv[1])))) if seen else ""
        if server:
            where += "; the X server meanwhile ran %.0f ms and waited %.0f ms for a processor" % (
                server[0] * 1000, server[1] * 1000)
        if sent in STACKS:
            where += "; the owner's main thread then: " + main_frames(STACKS[sent])
        wait = answered - sent
        after = [t for t in probe.samples if t[0] >= answered][:1]
        trip_after = after[0][3] if after else float("nan")
        if who.startswith("no program"):
            cause = "not the app: no program owned the clipboard, so the wait was the X server's or this script's"
        elif not who.startswith("the app"):
            cause = "not the app: %s owned the clipboard" % who
        elif spent and spent[1] * 2 >= wait:
            cause = ("not the app's work: its main thread waited %.0f ms of it for a processor (the machine's load)"
                     " and ran %.0f ms" % (spent[1] * 1000, spent[0] * 1000))
        elif spent and spent[0] * 2 >= wait:
            cause = "the app's main thread: it ran %.0f ms of it and waited %.0f ms for a processor" % (
                spent[0] * 1000, spent[1] * 1000)
        elif spent and looks.get("fault", 0) * 2 > seen > 0:
            cause = ("not the app's work: its main thread ran %.0f ms of it, waited %.0f ms for a processor and was"
                     " blocked in page faults most of the rest (its code or data read back from the disk: the"
                     " machine's disk or memory)" % (spent[0] * 1000, spent[1] * 1000))
        elif spent and sum(v for k, v in looks.items() if str(k).startswith("other ")) * 2 > seen > 0:
            calls = sorted(((k[6:], v) for k, v in looks.items() if str(k).startswith("other ")), key=lambda kv: -kv[1])
            cause = ("the app's main thread, blocked in its own system calls (%s) most of it; it ran %.0f ms and waited"
                     " %.0f ms for a processor" % (", ".join("%s %d" % kv for kv in calls), spent[0] * 1000,
                                                  spent[1] * 1000))
        elif spent and looks.get("lock", 0) * 2 > seen > 0:
            cause = ("the app: its main thread ran %.0f ms of it, waited %.0f ms for a processor and was blocked"
                     " on another of its threads most of the rest" % (spent[0] * 1000, spent[1] * 1000))
        elif server and server[0] * 2 >= wait:
            cause = ("the X server: it ran %.0f ms of it while the app's main thread ran %.0f ms"
                     % (server[0] * 1000, spent[0] * 1000 if spent else float("nan")))
        elif server and server[1] * 2 >= wait:
            cause = "not the app: the X server waited %.0f ms of it for a processor (the machine's load)" % (
                server[1] * 1000)
        elif spent:
            cause = ("not the main thread's work: it ran %.0f ms of it and waited %.0f ms for a processor, and"
                     " slept or was blocked the rest: the request not yet handed to it (the X server, or the app's"
                     " thread that reads the X connection, waiting for a processor), or the thread blocked on"
                     " another; the server's own round trip took %.0f ms right after"
                     % (spent[0] * 1000, spent[1] * 1000, max(trip, trip_after) * 1000))
        elif max(trip, trip_after) * 2 >= wait:
            cause = ("not the app alone: the X server's own answer to the probe took %.0f ms right after, so the"
                     " server or the whole machine was held up" % (max(trip, trip_after) * 1000))
        else:
            cause = "the app's main thread (the X server answered its own round trip in %.0f and %.0f ms around it)" % (
                trip * 1000, trip_after * 1000)
        return ("%.0f ms, %.1f s into the run, during: %s; owner: %s; load %.1f; cause: %s%s"
                % (wait * 1000, sent - RUN_START, phase, who, load, cause, where))

    longest = max(every, key=lambda e: e[0][1] - e[0][0])
    lines = ["- the probe over the whole run (%d requests over %.0f s, the stretches between timed steps included:"
             " app starts and ends, peers, waits): longest wait %s." % (len(every), time.monotonic() - RUN_START,
                                                                        said(longest))]
    apps = [e for e in every if e[0][2].startswith("the app")]
    if apps:
        app_longest = max(apps, key=lambda e: e[0][1] - e[0][0])
        if app_longest is not longest:
            lines.append("- the longest wait while the app owned the clipboard: %s." % said(app_longest))
    return lines


def main_frames(stacks, count=14):
    """The function names of the main thread's frames in gdb's stacks of
    every thread, innermost first, joined by " < "."""
    import re
    frames, inside = [], False
    for line in stacks.splitlines():
        if line.startswith("Thread "):
            inside = bool(re.match(r"Thread 1 ", line))
        elif inside and line.startswith("#"):
            found = re.search(r"(?: in |^#\d+\s+)([A-Za-z_][\w:<>~, ]*?)\s*\(", line)
            frames.append(found.group(1) if found else line.split()[-1])
    return " < ".join(frames[:count]) or "not found"


def answer_rating_prompt(home, build):
    """Stores in the home's settings the activation count of a user who has
    answered the rating prompt of this version (rated: the version's number
    less 6), so that no prompt comes up over a round however often the app
    starts in the home or comes back to the front. Other settings stay."""
    info = os.path.join(build, "share", "tarnvel", "Info.plist")
    if not os.path.exists(info):
        info = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "resources", "Info.plist")
    with open(info, "rb") as f:
        version = float(plistlib.load(f)["CFBundleVersion"])
    path = os.path.join(home, "Documents", "global.plist")
    settings = {}
    if os.path.exists(path):
        with open(path, "rb") as f:
            settings = plistlib.load(f)
    settings["openNum"] = int(version * 100 + 1e-9) - 6
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".new", "wb") as f:
        plistlib.dump(settings, f, fmt=plistlib.FMT_BINARY)
    os.replace(path + ".new", path)


class App:
    """The real app (build/bin/tarnvel) in the private X server, with a
    fresh home (or the one given) and its test remote: `ask` sends one
    command line of app/CTestControl.h and returns the answer; `window` is
    its painted top-level window. The app takes the clipboard at start, so a
    ClipboardProbe on the same display times its main thread. The home gets
    the rating prompt's answer first (answer_rating_prompt) unless
    rating_answered is False: every click that brings the window back to the
    front after a peer's window counts as an activation."""

    def __init__(self, build, display, x, home, device="pad", language="en-GB", args=(), env=None, timeout=60,
                 rating_answered=True):
        import socket
        if rating_answered:
            answer_rating_prompt(home, build)
        self.display, self.x = display, x
        self.folder = os.path.join(home, ".remote")
        os.makedirs(self.folder, exist_ok=True)
        path = os.path.join(self.folder, "control")
        self.control_path = path
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(path)
        self.server.listen(1)
        self.server.settimeout(timeout)
        environ = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", TARNVEL_HOME=home,
                       TARNVEL_LANGUAGES=language, TARNVEL_TEST_CONTROL=path, QTWEBENGINE_DISABLE_SANDBOX="1")
        environ.pop("WAYLAND_DISPLAY", None)
        environ.update(env or {})
        before = set(x.children(x.root))
        set_phase("the app starting")
        self.owner_name = None
        self.started = time.perf_counter()
        self.proc = subprocess.Popen([os.path.join(os.path.abspath(build), "bin", "tarnvel"), "--device", device,
                                      *args], env=environ, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            self.link, _ = self.server.accept()
            self.link.settimeout(timeout)
            self.reader = self.link.makefile("rb")
            self.window = None
            deadline = time.perf_counter() + timeout
            while self.window is None and time.perf_counter() < deadline:
                self.window = x.painted_window_of(set(descendants(self.proc.pid)), before)
                time.sleep(0.005)
            if self.window is None:
                raise RuntimeError("the app showed no window")
            self.shown = time.perf_counter()
            if self.ask("clipboard") != "ok":
                raise RuntimeError("the app did not take the clipboard")
            self.owner_name = "the app (process %d)" % self.proc.pid
            owner = x.clipboard_owner()
            OWNERS[owner] = self.owner_name
            OWNER_PIDS[owner] = self.proc.pid
            set_phase("the app shown, no timed step")
        except BaseException:
            self.close()
            raise

    def ask(self, line):
        self.link.sendall(line.encode() + b"\n")
        answer = self.reader.readline()
        if not answer:
            raise RuntimeError("the app is gone")
        return answer.decode().rstrip("\n")

    def wait_for(self, line, want="ok", timeout=30, every=0.01):
        """Asks until the answer is `want`; the time it came, or None."""
        deadline = time.perf_counter() + timeout
        while time.perf_counter() < deadline:
            if self.ask(line) == want:
                return time.perf_counter()
            time.sleep(every)
        return None

    def xdotool(self, *words):
        xdotool(self.display, *words)

    def close(self):
        set_phase("the app ending")
        for window in [w for w, name in OWNERS.items() if name == self.owner_name]:
            del OWNERS[window]
            OWNER_PIDS.pop(window, None)
        stop_group(self.proc)
        self.server.close()
        # The home may start another app.
        with contextlib.suppress(OSError):
            os.unlink(self.control_path)


@contextlib.contextmanager
def app_in_window(build, display, x, home, device):
    """The app in its window on `display`, a clipboard probe that owns its
    selection (not yet started) and an XTest pointer; all closed after."""
    app = App(build, display, x, home, device=device)
    probe = ClipboardProbe(display)
    pointer = Pointer(display)
    try:
        probe.wait_owned()
        yield app, probe, pointer
    finally:
        if probe.running:
            probe.stop()
        pointer.close()
        app.close()
        probe.close()


def median_worst(values, digits=0):
    """"median / worst" of the values."""
    return "%.*f / %.*f" % (digits, statistics.median(values), digits, max(values))


def cells(values, fmt):
    """Median, worst and every round of a table row."""
    return "%s | %s | %s" % (fmt % statistics.median(values), fmt % max(values), " ".join(fmt % v for v in values))
