#!/usr/bin/env python3
"""The owner against floods of strangers, and many clients from one address.

Runs in a network namespace of its own (unshare -n) with IPv4 addresses
127.0.0.x and an IPv6 /64 on its loopback, and starts the FTP and HTTP
bench servers listening on every interface. For each flood the owner (from
an address of its own, or from another address of the flooder's /64) logs
in with ftplib (connect, login, PWD, QUIT) and fetches a small file over
HTTP, ten tries each; the times are set against the owner's quiet time.
Then: 20 logged-in ftplib clients from one address transferring at once,
ab with 20, 50 and 100 concurrent web connections, and 50 slow web clients
from one address.

  unshare -n python3 bench/floods_bench.py --build build-bench --out bench/results/floods.md
  (the script re-runs itself under unshare -n when it is not in one)
"""
import argparse
import ftplib
import http.client
import io
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

OWNER4 = '127.0.0.2'
PREFIX6 = 'fd64:64:64:64::'
OWNER6 = PREFIX6 + '2'
ATTACKER6 = PREFIX6 + 'bad'
LOGIN = ('me', 'owner-pw')


def setup_namespace():
    subprocess.run(['ip', 'link', 'set', 'lo', 'up'], check=True)
    for address in (PREFIX6 + '1', OWNER6, ATTACKER6):
        subprocess.run(['ip', '-6', 'addr', 'add', address + '/64', 'dev', 'lo', 'nodad'], check=True)


def start(binary, folder, *args):
    env = dict(os.environ, TARNVEL_BENCH_LISTEN_ANY='1', QT_QPA_PLATFORM='offscreen')
    p = subprocess.Popen([binary, folder, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
    return p, int(p.stdout.readline())


# ---- the owner -----------------------------------------------------------------

def owner_ftp(port, source):
    host = PREFIX6 + '1' if ':' in source else '127.0.0.1'
    t = time.perf_counter()
    f = ftplib.FTP()
    f.connect(host, port, timeout=60, source_address=(source, 0))
    f.login(*LOGIN)
    f.pwd()
    f.quit()
    return time.perf_counter() - t


def owner_http(port, source):
    host = PREFIX6 + '1' if ':' in source else '127.0.0.1'
    t = time.perf_counter()
    c = http.client.HTTPConnection(host, port, timeout=60, source_address=(source, 0))
    c.request('GET', '/small.txt')
    r = c.getresponse()
    body = r.read()
    c.close()
    if r.status != 200 or len(body) != 1024:
        raise RuntimeError('status %d' % r.status)
    return time.perf_counter() - t


def tries(fn, port, source, n=10):
    out = []
    for _ in range(n):
        try:
            out.append(fn(port, source))
        except Exception as e:  # a failed try counts as failed, not as a time
            out.append(None)
            print('  owner failed:', repr(e), file=sys.stderr)
        time.sleep(0.05)
    return out


# ---- the floods ----------------------------------------------------------------

class Flood:
    """Strangers in threads until stopped."""

    def __init__(self):
        self.stop = threading.Event()
        self.threads = []

    def run(self, target, *args):
        t = threading.Thread(target=target, args=args, daemon=True)
        t.start()
        self.threads.append(t)

    def end(self):
        self.stop.set()
        for t in self.threads:
            t.join(timeout=30)


def idle_connections(flood, host, port, source, count):
    """Holds `count` idle connections from `source`, reopening closed ones."""
    held = []
    while not flood.stop.is_set():
        while len(held) < count and not flood.stop.is_set():
            try:
                held.append(socket.create_connection((host, port), timeout=5, source_address=(source, 0)))
            except OSError:
                time.sleep(0.01)
        for s in list(held):
            s.settimeout(0)
            try:
                data = s.recv(4096)
            except BlockingIOError:
                continue
            except OSError:
                data = b''
            if not data or data.startswith((b'421 ', b'HTTP/1.1 503')):
                s.close()
                held.remove(s)
        time.sleep(0.01)
    for s in held:
        s.close()


def guesser(flood, host, port, source):
    """Guesses passwords over and over, reconnecting when closed."""
    while not flood.stop.is_set():
        try:
            s = socket.create_connection((host, port), timeout=30, source_address=(source, 0))
            f = s.makefile('rb')
            if not f.readline().startswith(b'220'):
                s.close()
                time.sleep(0.05)
                continue
            s.sendall(b'USER me\r\n')
            f.readline()
            while not flood.stop.is_set():
                s.sendall(b'PASS wrong\r\n')
                reply = f.readline()
                if not reply.startswith(b'530'):
                    break
            s.close()
        except OSError:
            time.sleep(0.01)


def idle_flood(addresses, ftp, web, per_address=32):
    flood = Flood()
    for a in range(addresses):
        source = '127.0.1.%d' % (a + 1)
        flood.run(idle_connections, flood, '127.0.0.1', ftp, source, per_address)
        flood.run(idle_connections, flood, '127.0.0.1', web, source, per_address)
    return flood


def guessers(count, ftp):
    flood = Flood()
    for a in range(count):
        flood.run(guesser, flood, '127.0.0.1', ftp, '127.0.2.%d' % (a + 1))
    return flood


def ipv6_neighbour(ftp, web):
    flood = Flood()
    host = PREFIX6 + '1'
    flood.run(idle_connections, flood, host, ftp, ATTACKER6, 200)
    flood.run(idle_connections, flood, host, web, ATTACKER6, 300)
    flood.run(guesser, flood, host, ftp, ATTACKER6)
    flood.run(guesser, flood, host, ftp, ATTACKER6)
    return flood


# ---- many clients from one address ---------------------------------------------

def twenty_ftp(port):
    ready = threading.Barrier(20, timeout=60)
    done = []

    def client(n):
        try:
            f = ftplib.FTP()
            f.connect('127.0.0.1', port, timeout=60)
            f.login(*LOGIN)
            ready.wait()
            body = b'%02d' % n * 500000
            f.storbinary('STOR twenty-%d.bin' % n, io.BytesIO(body))
            got = io.BytesIO()
            f.retrbinary('RETR twenty-%d.bin' % n, got.write)
            f.quit()
            done.append(got.getvalue() == body)
        except Exception as e:
            print('  ftp client failed:', repr(e), file=sys.stderr)
            done.append(False)

    threads = [threading.Thread(target=client, args=(n,)) for n in range(20)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return sum(done)


def ab(args, url):
    out = subprocess.run(['ab', *args, url], capture_output=True, text=True).stdout
    fields = {}
    for line in out.splitlines():
        if ':' in line:
            key, _, value = line.partition(':')
            fields[key.strip()] = value.strip()
    return fields.get('Complete requests', '?'), fields.get('Failed requests', '?'), fields.get('Non-2xx responses', '0')


def slow_clients(port, count=50):
    """Each sends its request a piece at a time over about two seconds."""
    served = []
    request = b'GET /small.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n'

    def client():
        try:
            s = socket.create_connection(('127.0.0.1', port), timeout=60)
            for i in range(0, len(request), 6):
                s.sendall(request[i:i + 6])
                time.sleep(0.15)
            data = b''
            while True:
                piece = s.recv(65536)
                if not piece:
                    break
                data += piece
            served.append(data.startswith(b'HTTP/1.1 200') and data.endswith(b'x' * 1024))
        except OSError:
            served.append(False)

    threads = [threading.Thread(target=client) for _ in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return sum(served)


def summary(times, quiet):
    ok = [t for t in times if t is not None]
    if not ok:
        return 'all failed'
    within = sum(1 for t in ok if t <= 2 * quiet)
    return '%d/%d | %.1f | %.1f | %.2fx | %.2fx' % (
        within, len(times), statistics.median(ok) * 1000, max(ok) * 1000,
        statistics.median(ok) / quiet, max(ok) / quiet)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', default='build-bench')
    parser.add_argument('--out')
    options = parser.parse_args()
    if os.environ.get('TARNVEL_FLOODS_NS') != '1':
        os.execvpe('unshare', ['unshare', '-n', sys.executable, *sys.argv], dict(os.environ, TARNVEL_FLOODS_NS='1'))
    setup_namespace()
    folder = tempfile.mkdtemp(prefix='tarnvel-floods-')
    with open(os.path.join(folder, 'small.txt'), 'wb') as f:
        f.write(b'x' * 1024)
    for i in range(40):
        with open(os.path.join(folder, 'entry-%02d.txt' % i), 'wb') as f:
            f.write(b'y' * 100)
    bindir = os.path.join(options.build, 'bin')
    ftp_server, ftp = start(os.path.join(bindir, 'tarnvel-ftp-bench-server'), folder, '%s:%s' % LOGIN)
    web_server, web = start(os.path.join(bindir, 'tarnvel-http-bench-server'), folder)
    lines = []
    say = lambda line='': (lines.append(line), print(line, flush=True))
    try:
        cores = len(os.sched_getaffinity(0))
        say('Cores: %d (%s); load before: %s' % (cores, ','.join(map(str, sorted(os.sched_getaffinity(0)))),
                                               open('/proc/loadavg').read().split()[0]))
        quiet_ftp = statistics.median([t for t in tries(owner_ftp, ftp, OWNER4) if t])
        quiet_web = statistics.median([t for t in tries(owner_http, web, OWNER4) if t])
        quiet_ftp6 = statistics.median([t for t in tries(owner_ftp, ftp, OWNER6) if t])
        quiet_web6 = statistics.median([t for t in tries(owner_http, web, OWNER6) if t])
        say('Quiet: FTP login %.1f ms (IPv6 %.1f), page %.1f ms (IPv6 %.1f)' % (
            quiet_ftp * 1000, quiet_ftp6 * 1000, quiet_web * 1000, quiet_web6 * 1000))
        say()
        say('| flood | service | within 2x quiet | median ms | worst ms | median/quiet | worst/quiet |')
        say('|---|---|---|---|---|---|---|')
        floods = [
            ('idle, 8 addresses x 32 per service', lambda: idle_flood(8, ftp, web), OWNER4),
            ('idle, 40 addresses x 32 per service', lambda: idle_flood(40, ftp, web), OWNER4),
            ('32 guessers, 32 addresses', lambda: guessers(32, ftp), OWNER4),
            ('64 guessers, 64 addresses', lambda: guessers(64, ftp), OWNER4),
            ("one address of the owner's /64 (idle + 2 guessers)", lambda: ipv6_neighbour(ftp, web), OWNER6),
        ]
        for name, make, source in floods:
            flood = make()
            time.sleep(2)  # the flood fills the places
            ftp_times = tries(owner_ftp, ftp, source)
            web_times = tries(owner_http, web, source)
            flood.end()
            six = ':' in source
            say('| %s | FTP login | %s |' % (name, summary(ftp_times, quiet_ftp6 if six else quiet_ftp)))
            say('| %s | web page | %s |' % (name, summary(web_times, quiet_web6 if six else quiet_web)))
            time.sleep(1)
        say()
        say('| one address, at once | completed | failed |')
        say('|---|---|---|')
        done = twenty_ftp(ftp)
        say('| 20 logged-in ftplib clients, STOR + RETR 1 MB each | %d/20 | %d |' % (done, 20 - done))
        base = 'http://127.0.0.1:%d' % web
        for args, path in ((['-k', '-c', '100', '-n', '5000'], '/small.txt'), (['-c', '50', '-n', '5000'], '/small.txt'),
                           (['-k', '-c', '20', '-n', '2000'], '/')):
            complete, failed, non2xx = ab(args, base + path)
            say('| ab %s %s | %s | %s (non-2xx %s) |' % (' '.join(args), path, complete, failed, non2xx))
        served = slow_clients(web)
        say('| 50 slow web clients (request over ~2 s) | %d/50 | %d |' % (served, 50 - served))
        say('Load after: %s' % open('/proc/loadavg').read().split()[0])
    finally:
        for p in (ftp_server, web_server):
            p.stdin.close()
            p.wait(timeout=30)
    if options.out:
        with open(options.out, 'a') as f:
            f.write('\n'.join(lines) + '\n\n')


if __name__ == '__main__':
    main()
