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
    lines = list(lines) + ["- made by: `%s`" % " ".join([script] + sys.argv[1:]),
                           "- machine load (1, 5, 15 min) at the end: %s"
                           % " ".join("%.1f" % v for v in os.getloadavg())]
    text = "\n".join(lines) + "\n"
    print(text)
    if out:
        with open(out, "w") as f:
            f.write(text)
    return 0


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


class ClipboardProbe:
    """Asks the clipboard owner for TARGETS every 5 ms on a thread of its
    own; keeps (sent, answered) monotonic times of every request."""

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
        if not self.dpy:
            raise RuntimeError("cannot open display " + display)
        root = x.XDefaultRootWindow(self.dpy)
        self.window = x.XCreateSimpleWindow(self.dpy, root, 0, 0, 1, 1, 0, 0, 0)
        self.clipboard = x.XInternAtom(self.dpy, b"CLIPBOARD", 0)
        self.targets = x.XInternAtom(self.dpy, b"TARGETS", 0)
        self.prop = x.XInternAtom(self.dpy, b"TARNVEL_PROBE", 0)
        self.fd = x.XConnectionNumber(self.dpy)
        self.samples = []
        self.running = False
        self.thread = None

    def owned(self):
        return self.x.XGetSelectionOwner(self.dpy, self.clipboard) != 0

    def wait_owned(self, timeout=2.0):
        """Waits until the program owns the clipboard (it takes it as it
        starts)."""
        deadline = time.perf_counter() + timeout
        while not self.owned() and time.perf_counter() < deadline:
            time.sleep(0.01)

    def start(self):
        self.samples = []
        self.running = True
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def stop(self):
        self.running = False
        self.thread.join()

    def _run(self):
        event = (ctypes.c_long * 24)()
        while self.running:
            sent = time.monotonic()
            self.x.XConvertSelection(self.dpy, self.clipboard, self.targets, self.prop, self.window, 0)
            self.x.XFlush(self.dpy)
            answered = None
            while self.running and answered is None:
                while self.x.XPending(self.dpy):
                    self.x.XNextEvent(self.dpy, event)
                    if ctypes.cast(event, ctypes.POINTER(ctypes.c_int))[0] == SELECTION_NOTIFY:
                        answered = time.monotonic()
                if answered is None:
                    select.select([self.fd], [], [], 0.05)
            # A request still waiting when the probe stops answers now.
            self.samples.append((sent, answered if answered is not None else time.monotonic()))
            rest = sent + 0.005 - time.monotonic()
            if rest > 0:
                time.sleep(rest)

    def longest_ms(self, begin, end):
        """The longest wait of a request that was waiting within [begin, end]:
        the part of it inside the step."""
        worst = 0.0
        for sent, answered in self.samples:
            if answered < begin or sent > end:
                continue
            worst = max(worst, min(answered, end) - max(sent, begin))
        return worst * 1000.0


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
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(path)
        self.server.listen(1)
        self.server.settimeout(timeout)
        environ = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", TARNVEL_HOME=home,
                       TARNVEL_LANGUAGES=language, TARNVEL_TEST_CONTROL=path, QTWEBENGINE_DISABLE_SANDBOX="1")
        environ.pop("WAYLAND_DISPLAY", None)
        environ.update(env or {})
        before = set(x.children(x.root))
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
        stop_group(self.proc)
        self.server.close()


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


def median_worst(values, digits=0):
    """"median / worst" of the values."""
    return "%.*f / %.*f" % (digits, statistics.median(values), digits, max(values))


def cells(values, fmt):
    """Median, worst and every round of a table row."""
    return "%s | %s | %s" % (fmt % statistics.median(values), fmt % max(values), " ".join(fmt % v for v in values))
