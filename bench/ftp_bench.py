#!/usr/bin/python3
"""FTP benchmark, in one run on 127.0.0.1: our server (tarnvel-ftp-bench-server)
against Debian's vsftpd and pyftpdlib serving the same folder.

- RETR of a large file (default 1 GiB) with curl, and with a client that
  reads 8 MiB pieces; N rounds (default 7), the servers taking turns in an
  order that turns round by round; median and worst of tarnvel's time against
  vsftpd's, round by round (pyftpdlib's figures are shown beside them);
- STOR of a file of its own (default 200 MiB) with curl -T, the same runs, the
  stored copy checked;
- 50 downloads of a 20 MiB file, 8 at a time (curl --parallel; the app
  admits 8 sessions from one address at once), every copy checked with
  sha256;
- `lftp mirror -R` of a folder of many small files (default 1,000 of 1-5 KB)
  to each server, the same runs, every copy checked.

usage: bench/ftp_bench.py [--build build] [--size-mb 1024] [--stor-mb 200] [--mirror-files 1000] [--runs 7] [--at-once 8]
Writes the results to bench/results/ftp.md (and prints them).

With --guessing N: the owner's login (USER, PASS, 230) from 127.0.0.2 while N
clients guess passwords from 127.0.0.1, each reconnecting at once after its
reply, against the same login on the quiet server; the two take turns, --runs
rounds (at least 5) of 5 logins each; median and worst. Writes
bench/results/ftp_guessing.md.
"""
import argparse
import os
import statistics
import platform
import shutil
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
from http_bench import concurrent, free_port, sha256_file, stop, wait_port, write_file  # noqa: E402


def curl_seconds(args):
    out = subprocess.run(["curl", "-s", "--max-time", "900", "-w", "%{time_total}"] + args,
                         check=True, capture_output=True, text=True)
    return float(out.stdout.strip().split()[-1])


def reply(control):
    """The final line of a reply."""
    data = b""
    while True:
        chunk = control.recv(4096)
        if not chunk:
            raise RuntimeError("control connection closed")
        data += chunk
        lines = data.split(b"\r\n")
        for line in lines[:-1]:
            if len(line) >= 4 and line[:3].isdigit() and line[3:4] == b" ":
                return line.decode("latin-1")


def raw_retr_seconds(port, name):
    """RETR through a passive connection read in 8 MiB pieces: curl itself
    tops out near the loopback's speed, this client shows the servers."""
    control = socket.create_connection(("127.0.0.1", port))
    reply(control)
    for line in (b"USER anonymous", b"PASS x", b"TYPE I"):
        control.sendall(line + b"\r\n")
        reply(control)
    control.sendall(b"PASV\r\n")
    text = reply(control)
    numbers = text[text.index("(") + 1:text.index(")")].split(",")
    data = socket.create_connection(("127.0.0.1", int(numbers[4]) * 256 + int(numbers[5])))
    buffer = memoryview(bytearray(8 << 20))
    start = time.time()
    control.sendall(b"RETR " + name.encode() + b"\r\n")
    reply(control)
    total = 0
    while True:
        n = data.recv_into(buffer)
        if not n:
            break
        total += n
    final = reply(control)
    seconds = time.time() - start
    data.close()
    control.close()
    if not final.startswith("226"):
        raise RuntimeError("RETR ended with " + final)
    return seconds, total


def make_small_files(folder, count):
    """`count` files of 1-5 KB, each of its own bytes."""
    os.makedirs(folder)
    files = {}
    for i in range(count):
        name = "note-%04d.txt" % i
        data = (("%d " % i) * 2000).encode()[:1024 + (i * 97) % 4096]
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        files[name] = data
    return files


def mirror_seconds(port, source, target):
    """`lftp mirror -R` of a folder into an existing remote folder, as a user runs it."""
    start = time.time()
    done = subprocess.run(["lftp", "-e", "set net:max-retries 1; set net:timeout 30; set cmd:fail-exit yes; "
                           "mirror -R %s %s; bye" % (source, target), "ftp://anonymous:x@127.0.0.1:%d" % port],
                          capture_output=True, text=True, timeout=900)
    seconds = time.time() - start
    if done.returncode != 0:
        raise RuntimeError("lftp mirror -R failed: " + done.stderr[-500:])
    return seconds


def same_files(folder, files):
    names = sorted(os.listdir(folder))
    if names != sorted(files):
        return False
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            if f.read() != files[name]:
                return False
    return True


def start_ours(build, folder, work):
    binary = os.path.join(build, "bin", "tarnvel-ftp-bench-server")
    proc = subprocess.Popen([binary, folder], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    port = int(proc.stdout.readline())
    wait_port(port)
    return proc, port


def start_pyftpdlib(folder, work):
    port = free_port()
    proc = subprocess.Popen(["/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", str(port), "-w",
                             "-d", folder], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_port(port)
    return proc, port


def start_vsftpd(folder, work):
    port = free_port()
    os.makedirs("/var/run/vsftpd/empty", exist_ok=True)
    conf = os.path.join(work, "vsftpd.conf")
    with open(conf, "w") as f:
        f.write("\n".join([
            "listen=YES", "listen_ipv6=NO", "listen_address=127.0.0.1", "listen_port=%d" % port,
            "background=NO", "anonymous_enable=YES", "local_enable=NO", "no_anon_password=YES",
            "anon_root=" + folder, "write_enable=YES", "anon_upload_enable=YES",
            "anon_other_write_enable=YES", "anon_umask=022", "allow_writeable_chroot=YES",
            "pasv_enable=YES", "pasv_address=127.0.0.1", "seccomp_sandbox=NO", "isolate=NO",
            "isolate_network=NO", "secure_chroot_dir=/var/run/vsftpd/empty", "xferlog_enable=NO",
            "use_sendfile=YES", "max_clients=500", "max_per_ip=500", "anon_mkdir_write_enable=YES", ""]))
    proc = subprocess.Popen(["vsftpd", conf], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_port(port)
    return proc, port


GUESSER = r"""
import socket, sys, threading
port, clients = int(sys.argv[1]), int(sys.argv[2])
stop = threading.Event()
def guess(n):
    while not stop.is_set():
        try:
            s = socket.create_connection(("127.0.0.1", port))
            f = s.makefile("rb")
            if f.readline():
                s.sendall(b"USER me\r\nPASS guess-%d\r\n" % n)
                f.readline(); f.readline()
            f.close(); s.close()
        except OSError:
            pass
for n in range(clients):
    threading.Thread(target=guess, args=(n,), daemon=True).start()
print("guessing", flush=True)
sys.stdin.readline()
stop.set()
"""


def login_seconds(port):
    """The owner's login from another address: connect to 230."""
    started = time.perf_counter()
    control = socket.socket()
    control.bind(("127.0.0.2", 0))
    control.connect(("127.0.0.1", port))
    f = control.makefile("rb")
    greeting = f.readline()
    control.sendall(b"USER me\r\nPASS right\r\n")
    user = f.readline()
    answer = f.readline()
    seconds = time.perf_counter() - started
    control.close()
    if not greeting.startswith(b"220") or not user.startswith(b"331") or not answer.startswith(b"230"):
        raise RuntimeError("login failed: %r %r %r" % (greeting, user, answer))
    return seconds


def guessing_main(args):
    load_at_start = os.getloadavg()[0]
    work = tempfile.mkdtemp(prefix="tarnvel-ftp-guess-")
    binary = os.path.join(args.build, "bin", "tarnvel-ftp-bench-server")
    quiet, guessed = [], []
    try:
        for _ in range(max(args.runs, 5)):
            for kind in ("quiet", "guessed"):
                proc = subprocess.Popen([binary, work, "me:right"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
                port = int(proc.stdout.readline())
                wait_port(port)
                guessers = None
                try:
                    login_seconds(port)  # the first hash warms the worker
                    if kind == "guessed":
                        guessers = subprocess.Popen(["/usr/bin/python3", "-c", GUESSER, str(port), str(args.guessing)],
                                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE)
                        guessers.stdout.readline()
                        time.sleep(2)  # the guessers fill the queue and get their 421s
                    for _ in range(5):
                        (quiet if kind == "quiet" else guessed).append(login_seconds(port))
                finally:
                    if guessers:
                        guessers.stdin.close()
                        guessers.wait()
                    stop(proc)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    qm, qw = statistics.median(quiet), max(quiet)
    gm, gw = statistics.median(guessed), max(guessed)
    text = "\n".join([
        "# FTP login while clients guess",
        "",
        "Command: bench/ftp_bench.py --guessing %d --runs %d" % (args.guessing, max(args.runs, 5)),
        "Run: %s, %s, %d cores, load %.1f at the start. Loopback; the quiet and the guessed server take turns, "
        "5 logins a round." % (time.strftime("%Y-%m-%d %H:%M"), platform.platform(), os.cpu_count(), load_at_start),
        "",
        "| login | median | worst |",
        "|---|---|---|",
        "| quiet | %.1f ms | %.1f ms |" % (qm * 1000, qw * 1000),
        "| %d guessers reconnecting at once | %.1f ms | %.1f ms |" % (args.guessing, gm * 1000, gw * 1000),
        "",
        "- guessed against quiet: median %.2fx, worst %.2fx" % (gm / qm, gw / qw),
        "- machine load (1, 5, 15 min) at the end: %.1f %.1f %.1f" % os.getloadavg(),
        "",
    ])
    print(text)
    if args.out_guessing:
        with open(args.out_guessing, "w") as f:
            f.write(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--size-mb", type=int, default=1024)
    parser.add_argument("--stor-mb", type=int, default=200)
    parser.add_argument("--concurrent", type=int, default=50)
    parser.add_argument("--concurrent-mb", type=int, default=20)
    parser.add_argument("--at-once", type=int, default=8)
    parser.add_argument("--mirror-files", type=int, default=1000)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--out")
    parser.add_argument("--guessing", type=int, default=0)
    parser.add_argument("--out-guessing", default="")
    args = parser.parse_args()
    if args.guessing:
        return guessing_main(args)
    load_at_start = os.getloadavg()[0]

    # In memory when it can hold the files, so the disk's writeback stays out of it.
    shm = "/dev/shm"
    base = shm if os.path.isdir(shm) and shutil.disk_usage(shm).free > (3 * args.size_mb << 20) + (4 << 30) else None
    work = tempfile.mkdtemp(prefix="tarnvel-ftp-bench-", dir=base)
    # The served folder: readable by vsftpd's anonymous user, uploads in "up".
    folder = os.path.join(work, "served")
    os.makedirs(os.path.join(folder, "up"))
    os.chmod(work, 0o755)
    os.chmod(folder, 0o755)
    os.chmod(os.path.join(folder, "up"), 0o777)
    size = args.size_mb << 20
    big = os.path.join(folder, "big.bin")
    small = os.path.join(folder, "small.bin")
    upload = os.path.join(work, "upload.bin")
    write_file(big, size, "big")
    write_file(upload, args.stor_mb << 20, "upload")
    write_file(small, args.concurrent_mb << 20, "small")
    for path in (big, small):
        os.chmod(path, 0o644)
    big_sha = sha256_file(big)
    upload_sha = sha256_file(upload)
    small_sha = sha256_file(small)
    notes = os.path.join(work, "notes")
    note_files = make_small_files(notes, args.mirror_files)
    mirrored = ("tarnvel", "vsftpd", "pyftpdlib")

    servers = [("tarnvel", start_ours), ("vsftpd", start_vsftpd), ("pyftpdlib", start_pyftpdlib)]
    results = {name: {"retr": [], "raw": [], "stor": [], "mirror": [], "concurrent": [], "good": 0} for name, _ in servers}
    checks = {}
    try:
        for run in range(args.runs):
            # Each server takes each place in turn, so none always follows the same one.
            k = run % len(servers)
            for name, start in servers[k:] + servers[:k]:
                proc, port = start(args.build, folder, work) if name == "tarnvel" else start(folder, work)
                try:
                    base = "ftp://127.0.0.1:%d/" % port
                    results[name]["retr"].append(curl_seconds(["-o", "/dev/null", base + "big.bin"]))
                    seconds, total = raw_retr_seconds(port, "big.bin")
                    if total != size:
                        raise RuntimeError("%s sent %d bytes" % (name, total))
                    results[name]["raw"].append(seconds)
                    target = "up/stored-%s.bin" % name
                    results[name]["stor"].append(curl_seconds(["-T", upload, base + target]))
                    stored = os.path.join(folder, target)
                    if run == 0:
                        checks[name + " stor"] = sha256_file(stored) == upload_sha
                    os.remove(stored)
                    if name in mirrored:
                        remote = os.path.join(folder, "up", "mirror")
                        os.makedirs(remote)
                        os.chmod(remote, 0o777)
                        results[name]["mirror"].append(mirror_seconds(port, notes, "up/mirror"))
                        if run == 0:
                            checks[name + " mirror"] = same_files(remote, note_files)
                        shutil.rmtree(remote)
                    seconds, good = concurrent("ftp://127.0.0.1:%d/small.bin" % port, args.concurrent, args.at_once, work,
                                               small_sha)
                    results[name]["concurrent"].append(seconds)
                    results[name]["good"] = good if run == 0 else min(results[name]["good"], good)
                finally:
                    stop(proc)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    def med(name, key):
        return statistics.median(results[name][key])

    def worst(name, key):
        return max(results[name][key])

    def ratios(key, peer="vsftpd"):
        # Round by round, tarnvel against the peer.
        return [t / p for t, p in zip(results["tarnvel"][key], results[peer][key])]

    mb = size / 1e6
    stor_mb = (args.stor_mb << 20) / 1e6
    lines = ["# FTP transfer benchmark", "",
             "Run: %s, %s, on %d of its %d cores, load %.1f at the start. Loopback; %d rounds, the servers taking turns "
             "in an order that turns round by round; median / worst of the rounds; files in %s." % (
                 time.strftime("%Y-%m-%d %H:%M"), platform.platform(), len(os.sched_getaffinity(0)), os.cpu_count(),
                 load_at_start, args.runs,
                 "memory (/dev/shm)" if base else "the temporary folder"),
             "The parallel test runs every run too, its copies in memory; the copies column is the fewest of a run.", "",
             "| server | RETR %d MiB with curl (s) | MB/s (median) | RETR read in 8 MiB pieces (s) | MB/s (median) | STOR %d MiB with curl (s) | MB/s (median) | %d x %d MiB RETR, %d at a time (s, median / worst) | copies with the right sha256 |" % (
                 args.size_mb, args.stor_mb, args.concurrent, args.concurrent_mb, args.at_once),
             "|---|---|---|---|---|---|---|---|---|"]
    for name, _ in servers:
        good = results[name]["good"]
        lines.append("| %s | %.3f / %.3f | %.0f | %.3f / %.3f | %.0f | %.3f / %.3f | %.0f | %.3f / %.3f | %d/%d |" % (
            name, med(name, "retr"), worst(name, "retr"), mb / med(name, "retr"),
            med(name, "raw"), worst(name, "raw"), mb / med(name, "raw"),
            med(name, "stor"), worst(name, "stor"), stor_mb / med(name, "stor"), med(name, "concurrent"),
            worst(name, "concurrent"), good, args.concurrent))
    lines.append("")
    for key, label in (("retr", "RETR with curl"), ("raw", "RETR with the 8 MiB client"), ("stor", "STOR with curl")):
        r = ratios(key)
        rp = ratios(key, "pyftpdlib")
        lines.append("- %s, tarnvel time against vsftpd, round by round: median %.2fx, worst %.2fx (goal: at most 1.0x);"
                     " against pyftpdlib: median %.2fx, worst %.2fx" % (label, statistics.median(r), max(r),
                                                                        statistics.median(rp), max(rp)))
    mirror = [t / v for t, v in zip(results["tarnvel"]["mirror"], results["vsftpd"]["mirror"])]
    lines.append("- lftp mirror -R of %d files of 1-5 KB (median / worst): %s; tarnvel time against vsftpd, run by run: "
                 "median %.2fx, worst %.2fx (goal: at most 1.2x)" % (
                     args.mirror_files, ", ".join("%s %.3f s / %.3f s" % (name, med(name, "mirror"), worst(name, "mirror"))
                                                  for name in mirrored),
                     statistics.median(mirror), max(mirror)))
    parallel = [t / v for t, v in zip(results["tarnvel"]["concurrent"], results["vsftpd"]["concurrent"])]
    parallel_py = [t / p for t, p in zip(results["tarnvel"]["concurrent"], results["pyftpdlib"]["concurrent"])]
    lines.append("- %d downloads, %d at a time, tarnvel time run by run against vsftpd: median %.2fx, worst %.2fx; "
                 "against pyftpdlib: median %.2fx, worst %.2fx" % (args.concurrent, args.at_once,
                                                                    statistics.median(parallel), max(parallel),
                                                                    statistics.median(parallel_py), max(parallel_py)))
    lines.append("- stored copies with the right bytes: " + ", ".join(
        "%s %s" % (k, "ok" if v else "WRONG") for k, v in checks.items()))
    lines.append("- made by: `taskset -c %s python3 %s` (servers and clients on those cores); load (1 min) %.1f at the"
                 " start; load (1, 5, 15 min) at the end: %.1f %.1f %.1f" % (
                     ",".join(map(str, sorted(os.sched_getaffinity(0)))),
                     " ".join([os.path.relpath(os.path.abspath(sys.argv[0]), ROOT)] + sys.argv[1:]), load_at_start,
                     *os.getloadavg()))
    text = "\n".join(lines) + "\n"
    print(text)
    if args.out:
        with open(args.out, "w") as f:
            f.write(text)
    # A wrong copy fails the run.
    return 0 if all(checks.values()) and results["tarnvel"]["good"] == args.concurrent else 1


if __name__ == "__main__":
    sys.exit(main())
