#!/usr/bin/python3
"""Wi-Fi transfer HTTP benchmark, in one run on 127.0.0.1:
our server (tarnvel-http-bench-server) against `python3 -m http.server` and
nginx serving the same folder.

- download of a large file (default 1 GiB) with curl, N runs (default 9), median and worst;
- upload of a 200 MB file with `curl -F name=... -F file=@...` to ours, and
  the same file with `curl -T` to nginx (a WebDAV PUT location: nginx keeps
  the body in a file of its own and moves it into place), each copy checked
  with sha256, taking turns with `dd` writing the same bytes to the same disk;
- 100 downloads of a 10 MB file, 16 at a time (curl --parallel; the app
  admits 16 connections from one address at once and closes the rest), every
  copy checked with sha256.

usage: bench/http_bench.py [--build build] [--size-mb 1024] [--runs 9] [--at-once 16]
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


def start_nginx(folder, work):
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
""".format(p=prefix, port=port, root=folder))
    os.makedirs(os.path.join(prefix, "put"), exist_ok=True)
    os.chmod(os.path.join(prefix, "put"), 0o777)  # nginx's workers write as another user
    proc = subprocess.Popen(["nginx", "-c", conf, "-p", prefix], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_port(port)
    return proc, port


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
    parser.add_argument("--out", default=os.path.join(HERE, "results", "http.md"))
    args = parser.parse_args()
    load_at_start = os.getloadavg()[0]

    work = tempfile.mkdtemp(prefix="tarnvel-http-bench-")
    served = os.path.join(work, "served")
    os.makedirs(served)
    os.chmod(work, 0o755)  # nginx's workers read as another user
    big = os.path.join(served, "big.bin")
    small = os.path.join(served, "ten.bin")
    upload = os.path.join(work, "upload.bin")
    write_file(big, args.size_mb << 20, "big")
    write_file(small, args.concurrent_mb << 20, "small")
    write_file(upload, args.upload_mb * 1000 * 1000, "upload")
    big_sha, small_sha, upload_sha = sha256_file(big), sha256_file(small), sha256_file(upload)

    servers = {}
    pids = {}
    procs = []
    try:
        for name, starter in (("tarnvel", lambda: start_ours(args.build, served)),
                              ("python http.server", lambda: start_python(served)),
                              ("nginx", lambda: start_nginx(served, work))):
            proc, port = starter()
            procs.append(proc)
            pids[name] = proc.pid
            servers[name] = "http://127.0.0.1:%d" % port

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
                                                           os.cpu_count(), load_at_start, args.runs),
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
    text = "\n".join(lines) + "\n"
    with open(args.out, "w") as f:
        f.write(text)
    print(text)
    ok = big_ok and up_ok and nginx_up_ok and rows["tarnvel"]["good"] == args.concurrent
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
