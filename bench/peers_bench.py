#!/usr/bin/python3
"""Nearby-device transfer benchmark, in one run on 127.0.0.1: one file
(default 1 GiB) sent between two separate peer processes with their own
homes (tarnvel-peer-bench) against what a user would do without the app:
curl fetching the same file from nginx serving its folder, into the same folder.
Both write the file to disk; the runs take turns, N runs (default 5), median and worst. The received
copy is checked with sha256.

usage: bench/peers_bench.py [--build build] [--size-mb 1024] [--runs 5] [--out FILE]
"""
import argparse
import os
import platform
import statistics
import shutil
import subprocess
import sys
import tempfile
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from http_bench import write_file, sha256_file, start_nginx, stop  # noqa: E402
from xwindow import report  # noqa: E402


def run_peers(build, src, work):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", TARNVEL_PEER_LOOPBACK=str(uuid.uuid4()))
    homes = [os.path.join(work, "recv"), os.path.join(work, "send")]
    for h in homes:
        shutil.rmtree(h, ignore_errors=True)
        os.makedirs(h)
    peer = os.path.join(build, "bin", "tarnvel-peer-bench")
    recv = subprocess.Popen([peer, "receive", homes[0]], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    assert recv.stdout.readline().strip() == "ready"
    out = subprocess.run([peer, "send", homes[1], src], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         text=True, timeout=600).stdout.strip()
    stored = recv.stdout.readline().strip()
    recv.wait(timeout=60)
    if not out.startswith("sent ") or not stored.startswith("stored "):
        raise RuntimeError("peer transfer failed: %r %r" % (out, stored))
    return float(out.split()[1]), stored[len("stored "):]


def run_curl(port, name, work):
    dest = os.path.join(work, "curl.bin")
    t0 = time.perf_counter()
    subprocess.run(["curl", "-s", "-f", "-o", dest, "http://127.0.0.1:%d/%s" % (port, name)], check=True, timeout=600)
    return time.perf_counter() - t0, dest


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--size-mb", type=int, default=1024)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--out")
    args = ap.parse_args()
    load_at_start = os.getloadavg()[0]
    build = os.path.abspath(args.build)
    size = args.size_mb << 20
    with tempfile.TemporaryDirectory(dir=os.path.join(build)) as work:
        folder = os.path.join(work, "served")
        os.makedirs(folder)
        src = os.path.join(folder, "big.bin")
        write_file(src, size, "peers")
        want = sha256_file(src)
        os.chmod(work, 0o755)  # nginx's workers read as another user
        os.chmod(folder, 0o755)
        os.chmod(src, 0o644)
        nginx, port = start_nginx(folder, work)
        peers, curls, ok = [], [], True
        def peer_turn():
            seconds, stored = run_peers(build, src, work)
            peers.append(seconds)
            good = sha256_file(stored) == want
            os.remove(stored)
            return good

        def curl_turn():
            seconds, dest = run_curl(port, "big.bin", work)
            curls.append(seconds)
            good = sha256_file(dest) == want
            os.remove(dest)
            return good

        for i in range(args.runs):
            # The two take turns at going first.
            for turn in (peer_turn, curl_turn) if i % 2 == 0 else (curl_turn, peer_turn):
                ok = turn() and ok
        stop(nginx)
    p, c = statistics.median(peers), statistics.median(curls)
    ratios = [a / b for a, b in zip(peers, curls)]
    mb = size / 1e6
    lines = [
        "# Nearby-device transfer benchmark",
        "",
        "Run: %s, %s, %d cores, load %.1f at the start. Loopback; %d runs, taking turns at going first; median and"
        " worst; both write"
        " the file to the same disk." % (time.strftime("%Y-%m-%d %H:%M"), platform.platform(), os.cpu_count(),
                                          load_at_start, args.runs),
        "",
        "| transfer of %d MiB | median / worst (s) | MB/s (median) | all runs (s) |" % args.size_mb,
        "|---|---|---|---|",
        "| two peer processes (tarnvel-peer-bench) | %.3f / %.3f | %.0f | %s |"
        % (p, max(peers), mb / p, " ".join("%.2f" % x for x in peers)),
        "| curl from nginx | %.3f / %.3f | %.0f | %s |"
        % (c, max(curls), mb / c, " ".join("%.2f" % x for x in curls)),
        "",
        "- peer time against curl from nginx, run by run: median %.2fx, worst %.2fx (target: within 1.5x)"
        % (statistics.median(ratios), max(ratios)),
        "- received copies with the right sha256: %s" % ("all" if ok else "NOT ALL"),
    ]
    report(lines, args.out)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
