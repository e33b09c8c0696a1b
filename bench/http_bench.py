#!/usr/bin/python3
"""Wi-Fi transfer HTTP benchmark, in one run on this machine:
our server (tarnvel-http-bench-server, the transfer library in a process of
its own) against `python3 -m http.server` and nginx serving the same folder,
then the app itself against nginx.

- download of a large file (default 1 GiB) with curl, N runs (default 9), median and worst;
- upload of a 200 MB file with `curl -F name=... -F file=@...` to ours, and
  the same file with `curl -T` to nginx (a WebDAV PUT location: nginx keeps
  the body in a file of its own and moves it into place), each copy checked
  with sha256, taking turns with `dd` writing the same bytes to the same disk;
- 100 downloads of a 10 MB file, 16 at a time (curl --parallel; the app
  admits 16 connections from one address at once and closes the rest), every
  copy checked with sha256;
- the app (build/bin/tarnvel) in its window under a private Xvfb, its
  Wi-Fi transfer turned on as a user does (the file manager's "Other Files",
  then its Wi-Fi button), reached on port 8080 at the machine's own address
  (the one its screen shows): a 200 MiB upload with `curl -F` (the form the
  transfer page sends) and a 200 MiB download with curl, taking turns round
  by round with the same upload (`curl -T`, a WebDAV PUT) and download from
  nginx at the same address; each upload checked with sha256 and removed,
  a sync before each step, the processor time of the app and of nginx
  (its workers included) taken for each. Both download one file (a hard
  link in nginx's folder), so both read the same page cache.

Before the timed uploads each server takes one untimed upload of the same
file, so what it does once (its first temporary file) stays out of them.

usage: bench/http_bench.py [--build build] [--size-mb 1024] [--runs 9] [--at-once 16] [--app-rounds 7]
                           [--only-app]
Writes the results to bench/results/http.md (and prints them).
"""
import argparse
import hashlib
import os
import platform
import statistics
import shutil
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
APP_PORT = 8080


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def wait_port(port, timeout=15):
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), 0.5).close()
            return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError("nothing listens on port %d" % port)


def write_file(path, size, seed):
    block = hashlib.sha256(seed.encode()).digest() * (1 << 15)  # 1 MiB
    block = bytes(block)
    with open(path, "wb") as f:
        for i in range(size // len(block)):
            f.write(i.to_bytes(8, "little") + block[8:])
        f.write(block[: size % len(block)])


def sha256_file(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        while True:
            chunk = f.read(1 << 20)
            if not chunk:
                return h.hexdigest()
            h.update(chunk)


def curl(args):
    out = subprocess.run(["curl", "-s", "--max-time", "600"] + args, check=True, capture_output=True, text=True)
    return out.stdout


def download_seconds(url):
    text = curl(["-o", "/dev/null", "-w", "%{time_total} %{http_code}", url])
    seconds, code = text.split()
    if code != "200":
        raise RuntimeError("%s answered %s" % (url, code))
    return float(seconds)


def raw_download_seconds(url):
    """The same GET from a client that reads in 8 MiB pieces: curl itself
    tops out near the loopback's speed, this one shows the servers."""
    host, port = url.split("//")[1].split("/")[0].split(":")
    path = "/" + url.split("//")[1].split("/", 1)[1]
    s = socket.create_connection((host, int(port)))
    s.sendall(b"GET " + path.encode() + b" HTTP/1.1\r\nHost: " + host.encode() + b"\r\nConnection: close\r\n\r\n")
    buffer = memoryview(bytearray(8 << 20))
    start = time.time()
    total = 0
    while True:
        n = s.recv_into(buffer)
        if not n:
            break
        total += n
    seconds = time.time() - start
    s.close()
    return seconds


def download_sha(url):
    p1 = subprocess.Popen(["curl", "-s", url], stdout=subprocess.PIPE)
    h = hashlib.sha256()
    while True:
        chunk = p1.stdout.read(1 << 20)
        if not chunk:
            break
        h.update(chunk)
    p1.wait()
    return h.hexdigest()


def concurrent(url, count, at_once, work, expected):
    # The copies go to memory when it can hold them, so the disk stays out of it.
    shm = "/dev/shm"
    if os.path.isdir(shm) and shutil.disk_usage(shm).free > 4 << 30:
        work = shm
    folder = tempfile.mkdtemp(dir=work, prefix="tarnvel-http-bench-")
    args = ["--parallel", "--parallel-max", str(at_once), "--parallel-immediate"]
    for i in range(count):
        args += ["-o", os.path.join(folder, "copy%d" % i), url]
    start = time.time()
    subprocess.run(["curl", "-s", "--max-time", "600"] + args, check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seconds = time.time() - start
    good = sum(1 for i in range(count)
               if os.path.exists(os.path.join(folder, "copy%d" % i))
               and sha256_file(os.path.join(folder, "copy%d" % i)) == expected)
    shutil.rmtree(folder)
    return seconds, good


def upload_once(curl_args, codes, kept, sha):
    """Seconds an upload took, and whether the file it left has the right
    bytes; the file is removed at once, so the disk holds one copy at a time."""
    text = curl(["-o", "/dev/null", "-w", "%{time_total} %{http_code}"] + curl_args)
    seconds, code = text.split()
    if code not in codes:
        raise RuntimeError("upload answered " + code)
    good = sha256_file(kept) == sha
    os.remove(kept)
    return float(seconds), good


def start_ours(build, folder):
    binary = os.path.join(build, "bin", "tarnvel-http-bench-server")
    proc = subprocess.Popen([binary, folder], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    port = int(proc.stdout.readline())
    wait_port(port)
    return proc, port


def start_python(folder):
    port = free_port()
    proc = subprocess.Popen(["/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", folder, str(port)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_port(port)
    return proc, port


def start_nginx(folder, work, also=None):
    """nginx on 127.0.0.1 (and on the address `also` when given)."""
    port = free_port()
    prefix = os.path.join(work, "nginx")
    os.makedirs(os.path.join(prefix, "logs"), exist_ok=True)
    conf = os.path.join(prefix, "nginx.conf")
    with open(conf, "w") as f:
        f.write("""
worker_processes auto;
daemon off;
pid {p}/nginx.pid;
error_log {p}/logs/error.log;
events {{ worker_connections 1024; }}
http {{
    access_log off;
    sendfile on;
    tcp_nopush on;
    client_body_temp_path {p}/body;
    proxy_temp_path {p}/proxy;
    fastcgi_temp_path {p}/fastcgi;
    uwsgi_temp_path {p}/uwsgi;
    scgi_temp_path {p}/scgi;
    default_type application/octet-stream;
    server {{
        listen 127.0.0.1:{port};
        {also}
        root {root};
        location / {{ }}
        location /put/ {{
            root {p};
            dav_methods PUT;
            client_max_body_size 0;
            client_body_buffer_size 1m;
        }}
    }}
}}
""".format(p=prefix, port=port, root=folder, also="listen %s:%d;" % (also, port) if also else ""))
    os.makedirs(os.path.join(prefix, "put"), exist_ok=True)
    os.chmod(os.path.join(prefix, "put"), 0o777)  # nginx's workers write as another user
    proc = subprocess.Popen(["nginx", "-c", conf, "-p", prefix], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_port(port)
    return proc, port


def machine_address():
    """The IPv4 address of the interface of the default route: the one the
    app's transfer screen shows and a user's client reaches."""
    route = subprocess.run(["ip", "-4", "route", "show", "default"], capture_output=True, text=True).stdout.split()
    if "dev" not in route:
        raise RuntimeError("no default route: the app's transfer server would not start")
    dev = route[route.index("dev") + 1]
    text = subprocess.run(["ip", "-4", "-o", "addr", "show", "dev", dev], capture_output=True, text=True).stdout.split()
    return text[text.index("inet") + 1].split("/")[0]


def port_taken(address, port):
    try:
        socket.create_connection((address, port), 0.5).close()
        return True
    except OSError:
        return False


def start_app_transfer(args, display, x, home, address):
    """The app in its window with its Wi-Fi transfer turned on as a user
    does: "Other Files" opened, then the file manager's Wi-Fi button; the
    app (and its pieces) once its server answers at the address."""
    from xwindow import app_in_window, resting_place, settle, wait_place
    ctx = app_in_window(args.build, display, x, home, "pad")
    app, probe, pointer = ctx.__enter__()
    try:
        settle(app)
        pointer.move(*wait_place(app, "Other Files"))
        pointer.click()
        deadline = time.monotonic() + 30
        where = None
        while where is None:
            if time.monotonic() > deadline:
                raise RuntimeError("the file manager shows no Wi-Fi button: " + app.ask("labels")[:400])
            time.sleep(0.05)
            where = resting_place(app, "wifi.png")
        pointer.move(*where)
        pointer.click()
        link = "http://%s:%d" % (address, APP_PORT)
        deadline = time.monotonic() + 30
        while not port_taken(address, APP_PORT):
            if time.monotonic() > deadline:
                raise RuntimeError("nothing answers at %s after the Wi-Fi button: %s" % (link, app.ask("labels")[:400]))
            time.sleep(0.05)
        settle(app)
    except BaseException:
        ctx.__exit__(*sys.exc_info())
        raise
    return ctx, app, probe


def app_rounds(args, work, nginx_base, nginx_root, nginx_put, address, nginx_pid):
    """Upload and download of the same 200 MiB file through the app's own
    server and through nginx, taking turns round by round; the times, the
    processor time of the app and of nginx (its workers included) and the
    longest main-thread freeze of each step."""
    from xwindow import start_xvfb
    size = args.app_mb << 20
    upload = os.path.join(work, "app-upload.bin")
    write_file(upload, size, "app-upload")
    upload_sha = sha256_file(upload)
    out = {k: [] for k in ("app_up", "nginx_up", "app_down", "nginx_down", "app_up_cpu", "app_down_cpu",
                           "nginx_up_cpu", "nginx_down_cpu", "app_up_freeze", "app_down_freeze")}
    good = {"app": True, "nginx": True}
    xvfb, display, x = start_xvfb()
    ctx = None
    try:
        home = tempfile.mkdtemp(dir=work, prefix="home-")
        served = os.path.join(home, "Documents", "KeepData", "otherfiles")
        os.makedirs(served)
        down_name = "down%d.bin" % args.app_mb
        # One file for both, linked into nginx's folder: the same bytes in
        # the same page cache. Two copies can lie in the cache in pieces of
        # different sizes (as each was written, as memory was then), and
        # that alone moves a server's download time by up to half again.
        shutil.copyfile(upload, os.path.join(served, down_name))
        os.link(os.path.join(served, down_name), os.path.join(nginx_root, down_name))
        ctx, app, probe = start_app_transfer(args, display, x, home, address)
        pid = app.proc.pid
        probe.start()
        app_base = "http://%s:%d" % (address, APP_PORT)
        # Both copies in the page cache before the first round.
        download_seconds(app_base + "/" + down_name)
        download_seconds(nginx_base + "/" + down_name)
        if download_sha(app_base + "/" + down_name) != upload_sha:
            good["app"] = False
        # One upload to each, untimed: what a server does once (its first
        # temporary file, a first write to the folder) stays out of the rounds.
        os.sync()
        good["app"] = upload_once(["-F", "name=warm.bin", "-F", "file=@" + upload, app_base + "/"], ("200",),
                                  os.path.join(served, "warm.bin"), upload_sha)[1] and good["app"]
        os.sync()
        good["nginx"] = upload_once(["-T", upload, nginx_base + "/put/warm.bin"], ("201", "204"),
                                    os.path.join(nginx_put, "warm.bin"), upload_sha)[1] and good["nginx"]
        for i in range(args.app_rounds):
            steps = ["app up", "nginx up", "app down", "nginx down"]
            for step in in_turns(steps, i):
                os.sync()
                who, what = step.split()
                server_pid = pid if who == "app" else nginx_pid
                cpu = cpu_seconds(server_pid)
                began = time.monotonic()
                if step == "app up":
                    seconds, ok = upload_once(["-F", "name=app%d.bin" % i, "-F", "file=@" + upload, app_base + "/"],
                                              ("200",), os.path.join(served, "app%d.bin" % i), upload_sha)
                    good["app"] = good["app"] and ok
                elif step == "nginx up":
                    seconds, ok = upload_once(["-T", upload, nginx_base + "/put/app%d.bin" % i], ("201", "204"),
                                              os.path.join(nginx_put, "app%d.bin" % i), upload_sha)
                    good["nginx"] = good["nginx"] and ok
                else:
                    seconds = download_seconds((app_base if who == "app" else nginx_base) + "/" + down_name)
                ended = time.monotonic()
                key = "%s_%s" % (who, what)
                out[key].append(seconds)
                out[key + "_cpu"].append(cpu_seconds(server_pid) - cpu)
                if who == "app":
                    out[key + "_freeze"].append(probe.longest_ms(began, ended))
            print("  round %d: upload app %.3f s / nginx %.3f s, download app %.3f s / nginx %.3f s, load %.1f" % (
                i + 1, out["app_up"][-1], out["nginx_up"][-1], out["app_down"][-1], out["nginx_down"][-1],
                os.getloadavg()[0]), file=sys.stderr, flush=True)
    finally:
        if ctx is not None:
            ctx.__exit__(None, None, None)
        xvfb.terminate()
        xvfb.wait()
    return out, good


def app_lines(args, out, good, address, cores):
    med = statistics.median
    up = [a / n for a, n in zip(out["app_up"], out["nginx_up"])]
    down = [a / n for a, n in zip(out["app_down"], out["nginx_down"])]
    mib = args.app_mb

    def mw(values, fmt="%.3f"):
        return (fmt + " / " + fmt) % (med(values), max(values))
    return [
        "",
        "## The app itself against nginx, %d MiB, on %d cores" % (mib, cores),
        "",
        "The app (build/bin/tarnvel) on a pad in its window under a private Xvfb, its Wi-Fi transfer turned on as a"
        " user does (\"Other Files\", then the file manager's Wi-Fi button, through the X server); curl reaches its"
        " server at http://%s:%d, the address its screen shows, and nginx at the same address. Upload: `curl -F"
        " name=... -F file=@...` (the transfer page's form) to the app, `curl -T` (WebDAV PUT, the raw body) to"
        " nginx; download: `curl -o /dev/null` of one file that both serve (a hard link). %d rounds, the four steps in an order that turns round by round, a"
        " sync before each; every upload checked with sha256 and removed; median / worst." % (
            address, APP_PORT, args.app_rounds),
        "",
        "| step | app (s) | nginx (s) | app / nginx, round by round | app's processor time (ms) | nginx's processor time (ms) | longest freeze of the app's main thread (ms) |",
        "|---|---|---|---|---|---|---|",
        "| upload %d MiB | %s | %s | %s | %s | %s | %s |" % (mib, mw(out["app_up"]), mw(out["nginx_up"]), mw(up, "%.2f"),
                                                          mw([1000 * c for c in out["app_up_cpu"]], "%.0f"),
                                                          mw([1000 * c for c in out["nginx_up_cpu"]], "%.0f"),
                                                          mw(out["app_up_freeze"], "%.0f")),
        "| download %d MiB | %s | %s | %s | %s | %s | %s |" % (mib, mw(out["app_down"]), mw(out["nginx_down"]),
                                                            mw(down, "%.2f"),
                                                            mw([1000 * c for c in out["app_down_cpu"]], "%.0f"),
                                                            mw([1000 * c for c in out["nginx_down_cpu"]], "%.0f"),
                                                            mw(out["app_down_freeze"], "%.0f")),
        "",
        "Every round, app / nginx (s): upload " + ", ".join("%.3f/%.3f" % v for v in zip(out["app_up"], out["nginx_up"]))
        + "; download " + ", ".join("%.3f/%.3f" % v for v in zip(out["app_down"], out["nginx_down"]))
        + ". nginx's processor time in its upload rounds (ms): "
        + ", ".join("%.0f" % (1000 * c) for c in out["nginx_up_cpu"]),
        "",
        "- goal: app / nginx at most 1.0 for upload and download: upload %s (median %.2fx, worst %.2fx), download %s"
        " (median %.2fx, worst %.2fx)" % ("met" if max(up) <= 1.0 else ("met in the median" if med(up) <= 1.0 else "missed"),
                                         med(up), max(up),
                                         "met" if max(down) <= 1.0 else ("met in the median" if med(down) <= 1.0 else "missed"),
                                         med(down), max(down)),
        "- copies with the right bytes: app %s, nginx %s" % ("ok" if good["app"] else "WRONG",
                                                             "ok" if good["nginx"] else "WRONG"),
    ]


def cpu_seconds(pid):
    """User and system time of a process and its children that still run
    (nginx's workers), from /proc."""
    tick = os.sysconf("SC_CLK_TCK")
    total = 0
    pids = [pid]
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/children" % (pid, task)) as f:
                pids += [int(c) for c in f.read().split()]
    except OSError:
        pass
    for p in pids:
        try:
            with open("/proc/%d/stat" % p) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / tick


def in_turns(names, round_index):
    """The servers in the order of this round: each takes each place in turn,
    so none always follows the same one."""
    k = round_index % len(names)
    return names[k:] + names[:k]


def stop(proc):
    if proc.stdin:
        proc.stdin.close()
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--size-mb", type=int, default=1024)
    parser.add_argument("--upload-mb", type=int, default=200)
    parser.add_argument("--concurrent", type=int, default=100)
    parser.add_argument("--concurrent-mb", type=int, default=10)
    parser.add_argument("--at-once", type=int, default=16)
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--app-mb", type=int, default=200)
    parser.add_argument("--app-rounds", type=int, default=7)
    parser.add_argument("--only-app", action="store_true", help="the app against nginx alone")
    parser.add_argument("--out")
    args = parser.parse_args()
    load_at_start = os.getloadavg()[0]
    cores = len(os.sched_getaffinity(0))
    address = machine_address()
    if port_taken(address, APP_PORT):
        raise RuntimeError("something already listens on %s:%d, where the app's transfer server goes"
                           % (address, APP_PORT))

    work = tempfile.mkdtemp(prefix="tarnvel-http-bench-")
    served = os.path.join(work, "served")
    os.makedirs(served)
    os.chmod(work, 0o755)  # nginx's workers read as another user
    big = os.path.join(served, "big.bin")
    small = os.path.join(served, "ten.bin")
    upload = os.path.join(work, "upload.bin")
    if not args.only_app:
        write_file(big, args.size_mb << 20, "big")
        write_file(small, args.concurrent_mb << 20, "small")
        write_file(upload, args.upload_mb * 1000 * 1000, "upload")
        big_sha, small_sha, upload_sha = sha256_file(big), sha256_file(small), sha256_file(upload)

    servers = {}
    pids = {}
    procs = []
    try:
        starters = [("tarnvel", lambda: start_ours(args.build, served)),
                    ("python http.server", lambda: start_python(served)),
                    ("nginx", lambda: start_nginx(served, work, also=address))]
        for name, starter in starters[2:] if args.only_app else starters:
            proc, port = starter()
            procs.append(proc)
            pids[name] = proc.pid
            servers[name] = "http://127.0.0.1:%d" % port
        nginx_port = int(servers["nginx"].rsplit(":", 1)[1])
        if args.only_app:
            app_out, app_good = app_rounds(args, work, "http://%s:%d" % (address, nginx_port), served,
                                           os.path.join(work, "nginx", "put"), address, pids["nginx"])
            return app_report(args, app_out, app_good, address, cores, load_at_start)

        rows = {name: {"download": [], "raw": [], "cpu": [], "concurrent": [], "good": args.concurrent} for name in servers}
        os.sync()  # nothing dirty waits for the disk while the servers are measured
        for base in servers.values():
            download_seconds(base + "/big.bin")  # the file in the page cache
        # The servers take turns, in an order that turns round by round, so a
        # change in the machine's load falls on all of them.
        for run in range(args.runs):
            for name in in_turns(list(servers), run):
                base = servers[name]
                cpu = cpu_seconds(pids[name])
                rows[name]["download"].append(download_seconds(base + "/big.bin"))
                rows[name]["cpu"].append(cpu_seconds(pids[name]) - cpu)
                rows[name]["raw"].append(raw_download_seconds(base + "/big.bin"))
        for run in range(5):
            for name in in_turns(list(servers), run):
                # python http.server takes minutes for one round of it.
                if name == "python http.server" and run > 0:
                    continue
                base = servers[name]
                seconds, good = concurrent(base + "/ten.bin", args.concurrent, args.at_once, work, small_sha)
                rows[name]["concurrent"].append(seconds)
                rows[name]["good"] = min(rows[name]["good"], good)
        ours = servers["tarnvel"]
        big_ok = download_sha(ours + "/big.bin") == big_sha

        up_times = []
        nginx_up_times = []
        disk_times = []
        nginx_put = os.path.join(work, "nginx", "put")
        up_ok = nginx_up_ok = True
        # One upload to each, untimed, as in the app's rounds.
        os.sync()
        up_ok = upload_once(["-F", "name=warm.bin", "-F", "file=@" + upload, ours + "/"], ("200",),
                            os.path.join(served, "warm.bin"), upload_sha)[1]
        os.sync()
        nginx_up_ok = upload_once(["-T", upload, servers["nginx"] + "/put/warm.bin"], ("201", "204"),
                                  os.path.join(nginx_put, "warm.bin"), upload_sha)[1]
        for i in range(args.runs):
            # The disk bounds an upload: the same bytes written by dd, to ours
            # and to nginx, in an order that turns, each starting with nothing
            # dirty.
            for writer in in_turns(["dd", "tarnvel", "nginx"], i):
                os.sync()
                if writer == "dd":
                    start = time.time()
                    subprocess.run(["dd", "if=" + upload, "of=" + os.path.join(work, "dd.bin"), "bs=1M"],
                                   check=True, capture_output=True)
                    disk_times.append(time.time() - start)
                    os.remove(os.path.join(work, "dd.bin"))
                elif writer == "tarnvel":
                    seconds, good = upload_once(["-F", "name=up%d.bin" % i, "-F", "file=@" + upload, ours + "/"],
                                                ("200",), os.path.join(served, "up%d.bin" % i), upload_sha)
                    up_times.append(seconds)
                    up_ok = up_ok and good
                else:
                    seconds, good = upload_once(["-T", upload, servers["nginx"] + "/put/up%d.bin" % i],
                                                ("201", "204"), os.path.join(nginx_put, "up%d.bin" % i), upload_sha)
                    nginx_up_times.append(seconds)
                    nginx_up_ok = nginx_up_ok and good
        # The other servers stop: the app meets nginx alone.
        for proc in procs[:2]:
            stop(proc)
        app_out, app_good = app_rounds(args, work, "http://%s:%d" % (address, nginx_port), served, nginx_put, address,
                                       pids["nginx"])
    finally:
        for proc in procs:
            stop(proc)
        shutil.rmtree(work, ignore_errors=True)

    mb = args.size_mb * 1.048576
    med = statistics.median

    def mw(values):
        return "%.3f / %.3f" % (med(values), max(values))

    def ratio_runs(key, peer):
        return [t / p for t, p in zip(rows["tarnvel"][key], rows[peer][key])]

    upload_speed = args.upload_mb / med(up_times)
    disk_speed = args.upload_mb / med(disk_times)
    lines = [
        "# HTTP transfer benchmark",
        "",
        "Run: %s, %s, %d cores, load %.1f at the start. Loopback, curl as the client; %d runs, the servers taking "
        "turns run by run in an order that turns; median / worst of the runs." % (time.strftime("%Y-%m-%d %H:%M"), platform.platform(),
                                                           cores, load_at_start, args.runs),
        "The concurrent test runs 5 times for tarnvel and nginx, once for python http.server (which takes minutes for"
        " it), its copies in memory.",
        "",
        "| server | download %d MiB with curl (s) | MB/s (median) | same with a client reading 8 MiB pieces (s) | MB/s (median) | server CPU per curl download (ms, median / worst) | %d x %d MiB, %d at a time (s) | copies with the right sha256 |"
        % (args.size_mb, args.concurrent, args.concurrent_mb, args.at_once),
        "|---|---|---|---|---|---|---|---|",
    ]
    for name, r in rows.items():
        lines.append("| %s | %s | %.0f | %s | %.0f | %.0f / %.0f | %s | %d/%d |"
                     % (name, mw(r["download"]), mb / med(r["download"]), mw(r["raw"]), mb / med(r["raw"]),
                        1000 * med(r["cpu"]), 1000 * max(r["cpu"]), mw(r["concurrent"]), r["good"], args.concurrent))
    d_nginx = ratio_runs("download", "nginx")
    worst = d_nginx.index(max(d_nginx))
    raw_nginx = ratio_runs("raw", "nginx")
    d_py = ratio_runs("download", "python http.server")
    c_nginx = ratio_runs("concurrent", "nginx")
    lines += [
        "",
        "- download with curl, tarnvel time against nginx, run by run: median %.2fx, worst %.2fx (goal: at most 1.0x)"
        % (med(d_nginx), max(d_nginx)),
        "- the worst of those rounds: tarnvel %.3f s using %.0f ms of processor (%.0f ms in its median round), nginx"
        " %.3f s using %.0f ms: a worst round whose processor time is near the median one waited (for a core or for"
        " the client) rather than worked" % (rows["tarnvel"]["download"][worst], 1000 * rows["tarnvel"]["cpu"][worst],
                                              1000 * med(rows["tarnvel"]["cpu"]), rows["nginx"]["download"][worst],
                                              1000 * rows["nginx"]["cpu"][worst]),
        "- download with the 8 MiB client, tarnvel time against nginx: median %.2fx, worst %.2fx (goal: at most 1.0x)"
        % (med(raw_nginx), max(raw_nginx)),
        "- download with curl, tarnvel time against python http.server: median %.2fx, worst %.2fx"
        % (med(d_py), max(d_py)),
        "- %d downloads, %d at a time, tarnvel time against nginx: median %.2fx, worst %.2fx"
        % (args.concurrent, args.at_once, med(c_nginx), max(c_nginx)),
        "- download checksum from tarnvel: %s" % ("ok" if big_ok else "WRONG"),
        "- upload of %d MB with curl -F to tarnvel: %.0f MB/s median, %.0f MB/s worst (target: at least 300), sha256 %s"
        % (args.upload_mb, upload_speed, args.upload_mb / max(up_times), "ok" if up_ok else "WRONG"),
        "- the same upload to nginx (curl -T to a WebDAV PUT location): %.0f MB/s median, %.0f MB/s worst, sha256 %s;"
        " tarnvel time against nginx's, run by run: median %.2fx, worst %.2fx"
        % (args.upload_mb / med(nginx_up_times), args.upload_mb / max(nginx_up_times), "ok" if nginx_up_ok else "WRONG",
           med([u / n for u, n in zip(up_times, nginx_up_times)]), max(u / n for u, n in zip(up_times, nginx_up_times))),
        "- the same bytes written to the same disk with dd, taking turns with the upload: %.0f MB/s median, %.0f MB/s"
        " worst; the upload reaches %.0f%% of it (median), upload time against dd's, run by run: median %.2fx, worst"
        " %.2fx" % (disk_speed, args.upload_mb / max(disk_times), 100 * upload_speed / disk_speed,
                    med([u / d for u, d in zip(up_times, disk_times)]),
                    max(u / d for u, d in zip(up_times, disk_times))),
        "- machine load (1, 5, 15 min) at the end: %.1f %.1f %.1f" % os.getloadavg(),
    ]
    lines += app_lines(args, app_out, app_good, address, cores)
    lines += made_by_lines(load_at_start, cores)
    text = "\n".join(lines) + "\n"
    if args.out:
        with open(args.out, "w") as f:
            f.write(text)
    print(text)
    ok = big_ok and up_ok and nginx_up_ok and rows["tarnvel"]["good"] == args.concurrent and all(app_good.values())
    return 0 if ok else 1


def made_by_lines(load_at_start, cores):
    return ["- made by: `%s` on %d of the machine's %d cores (the servers, the app, its X server and curl all on"
            " them); load (1 min) %.1f at the start; load (1, 5, 15 min) at the end: %s"
            % (" ".join(["taskset -c %s" % ",".join(map(str, sorted(os.sched_getaffinity(0)))), "python3",
                         os.path.relpath(os.path.abspath(sys.argv[0]), ROOT)] + sys.argv[1:]),
               cores, os.cpu_count(), load_at_start, " ".join("%.1f" % v for v in os.getloadavg()))]


def app_report(args, out, good, address, cores, load_at_start):
    lines = ["# HTTP transfer through the app", ""] + app_lines(args, out, good, address, cores)[1:] \
        + made_by_lines(load_at_start, cores)
    text = "\n".join(lines) + "\n"
    if args.out:
        with open(args.out, "w") as f:
            f.write(text)
    print(text)
    return 0 if all(good.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
