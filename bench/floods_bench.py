#!/usr/bin/env python3
"""The owner against floods of strangers, and many clients from one address.

Runs in a network namespace of its own (unshare -n) with IPv4 addresses
127.0.0.x and an IPv6 /64 on its loopback, and starts the FTP and HTTP
bench servers listening on every interface. The attackers stand for other
machines: they run in processes of their own, on cores apart from the
servers' and the owner's (--server-cores, --owner-cores, --attacker-cores). For each flood the owner (from
an address of its own, from another address of the flooder's /64, or, for a
first login, from a new address of another /64 each try) logs
in with ftplib (connect, login, PWD, QUIT) and fetches a small file over
HTTP, ten tries each (--tries); the times are set against the owner's quiet time.
With --peer, each page try is paired with the same try against nginx (one
worker on the servers' cores, never attacked): a peer that shows how much
of a page's few milliseconds the machine's own scheduling takes.
Then: 20 logged-in ftplib clients from one address transferring at once,
ab with 20, 50 and 100 concurrent web connections, and 50 slow web clients
from one address.

  taskset -c 4-7 python3 bench/floods_bench.py --build build-bench --out bench/results/floods.md
  (the script re-runs itself under unshare -n when it is not in one; on four
  or more cores given, the servers take the last two, the owner the one
  before, the attackers the rest, unless --server-cores, --owner-cores and
  --attacker-cores say otherwise)
"""
import argparse
import ftplib
import http.client
import io
import multiprocessing
import os
import selectors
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
# Two more /64s, every address of which is the namespace's own: guessers
# that take a new address of one for each guess, and the owner's first
# logins, each from a new address of the other.
GUESSERS6 = 'fd64:64:64:66:'
FIRST6 = 'fd64:64:64:65:'
LOGIN = ('me', 'owner-pw')


def setup_namespace():
    subprocess.run(['ip', 'link', 'set', 'lo', 'up'], check=True)
    for address in (PREFIX6 + '1', OWNER6, ATTACKER6):
        subprocess.run(['ip', '-6', 'addr', 'add', address + '/64', 'dev', 'lo', 'nodad'], check=True)
    for prefix in (GUESSERS6, FIRST6):
        subprocess.run(['ip', '-6', 'route', 'add', 'local', prefix + ':/64', 'dev', 'lo'], check=True)
    subprocess.run(['sysctl', '-qw', 'net.ipv6.ip_nonlocal_bind=1'], check=True)


def new_address(prefix):
    """A random address of the /64 `prefix` (four groups and a colon)."""
    import random
    return prefix + ':'.join('%x' % random.randrange(1, 0x10000) for _ in range(4))


def first_login6():
    """The owner's source for a first login: a new address each try."""
    return new_address(FIRST6)


def cores(text):
    """'4-7' or '4,6' -> {4, 5, 6, 7} / {4, 6}; empty -> None."""
    if not text:
        return None
    out = set()
    for part in text.split(','):
        first, _, last = part.partition('-')
        out.update(range(int(first), int(last or first) + 1))
    return out


SERVER_CORES = None  # set from --server-cores


def start(binary, folder, *args):
    env = dict(os.environ, TARNVEL_BENCH_LISTEN_ANY='1', QT_QPA_PLATFORM='offscreen')
    pin = (lambda: os.sched_setaffinity(0, SERVER_CORES)) if SERVER_CORES else None
    p = subprocess.Popen([binary, folder, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env,
                         preexec_fn=pin)
    return p, int(p.stdout.readline())


NGINX_CONF = """
daemon off;
master_process on;
worker_processes 1;
user root;
pid %(dir)s/nginx.pid;
error_log %(dir)s/nginx-error.log;
events { worker_connections 1024; }
http {
    access_log off;
    server {
        listen 127.0.0.1:%(port)d;
        listen [::]:%(port)d;
        root %(root)s;
    }
}
"""


def start_peer(folder):
    """nginx serving `folder`, on the servers' cores; returns it and its port."""
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        port = s.getsockname()[1]
    work = tempfile.mkdtemp(prefix='tarnvel-floods-nginx-')
    conf = os.path.join(work, 'nginx.conf')
    with open(conf, 'w') as f:
        f.write(NGINX_CONF % {'dir': work, 'port': port, 'root': folder})
    pin = (lambda: os.sched_setaffinity(0, SERVER_CORES)) if SERVER_CORES else None
    p = subprocess.Popen(['nginx', '-p', work, '-c', conf], preexec_fn=pin)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        try:
            socket.create_connection(('127.0.0.1', port), timeout=1).close()
            return p, port
        except OSError:
            time.sleep(0.05)
    p.kill()
    raise RuntimeError('nginx did not start')


# ---- the owner -----------------------------------------------------------------

PHASES = []  # (service, flood, phase times) of the owner's tries, for --phases


def owner_ftp(port, source):
    source = source() if callable(source) else source
    host = PREFIX6 + '1' if ':' in source else '127.0.0.1'
    t = time.perf_counter()
    f = ftplib.FTP()
    f.connect(host, port, timeout=60, source_address=(source, 0))
    greeted = time.perf_counter()
    f.login(*LOGIN)
    logged = time.perf_counter()
    f.pwd()
    f.quit()
    end = time.perf_counter()
    PHASES.append(('ftp', greeted - t, logged - greeted, end - logged))
    return end - t


def owner_http(port, source):
    source = source() if callable(source) else source
    host = PREFIX6 + '1' if ':' in source else '127.0.0.1'
    t = time.perf_counter()
    c = http.client.HTTPConnection(host, port, timeout=60, source_address=(source, 0))
    c.connect()
    connected = time.perf_counter()
    c.request('GET', '/small.txt')
    r = c.getresponse()
    body = r.read()
    c.close()
    end = time.perf_counter()
    if r.status != 200 or len(body) != 1024:
        raise RuntimeError('status %d' % r.status)
    PHASES.append(('web', connected - t, end - connected, 0.0))
    return end - t


QUEUES = None  # set with --phases: the listeners' accept queues before each try


def accept_queue(port):
    out = subprocess.run(['ss', '-ltnH', 'sport = :%d' % port], capture_output=True, text=True).stdout.split()
    return int(out[1]) if len(out) > 1 else -1


def one_try(fn, port, source):
    try:
        return fn(port, source)
    except Exception as e:  # a failed try counts as failed, not as a time
        print('  owner failed:', repr(e), file=sys.stderr)
        return None


TRIES = 10  # set from --tries


def tries(fn, port, source, n=None, peer=None):
    """The owner's tries; with `peer` (a port), each followed by the same
    try against it, whose times are returned second."""
    out, beside = [], []
    for _ in range(n or TRIES):
        if QUEUES is not None:
            QUEUES.append(accept_queue(port))
        out.append(one_try(fn, port, source))
        if peer:
            phases = len(PHASES)
            beside.append(one_try(fn, peer, source))
            del PHASES[phases:]
        time.sleep(0.05)
    return (out, beside) if peer else out


# ---- the floods ----------------------------------------------------------------

ATTACKER_CORES = None  # set from --attacker-cores


class Flood:
    """Strangers in processes of their own, on the attackers' cores, until stopped."""

    def __init__(self):
        self.stop = multiprocessing.get_context('fork').Event()
        self.processes = []

    def run(self, target, *args):
        p = multiprocessing.get_context('fork').Process(target=attacker, args=(target, self.stop, *args), daemon=True)
        p.start()
        self.processes.append(p)

    def end(self):
        self.stop.set()
        for p in self.processes:
            p.join(timeout=30)
            if p.is_alive():
                p.kill()


def attacker(target, stop, *args):
    if ATTACKER_CORES:
        os.sched_setaffinity(0, ATTACKER_CORES)
    target(stop, *args)


def idle_connections(stop, host, port, sources, count):
    """Holds `count` idle connections from each address in `sources`,
    reopening each one at once when it is closed or refused."""
    family = socket.AF_INET6 if ':' in host else socket.AF_INET
    sel = selectors.DefaultSelector()
    held = dict.fromkeys(sources, 0)

    def open_one(source):
        s = socket.socket(family, socket.SOCK_STREAM)
        s.setblocking(False)
        try:
            s.bind((source, 0))
            s.connect_ex((host, port))
        except OSError:
            s.close()
            return False
        sel.register(s, selectors.EVENT_READ, source)
        held[source] += 1
        return True

    while not stop.is_set():
        for source in sources:
            while held[source] < count and open_one(source):
                pass
        for key, _ in sel.select(timeout=0.05):
            s = key.fileobj
            try:
                data = s.recv(4096)
            except BlockingIOError:
                continue
            except OSError:
                data = b''
            if not data or data.startswith((b'421 ', b'HTTP/1.1 503')):
                sel.unregister(s)
                s.close()
                held[key.data] -= 1
    for key in list(sel.get_map().values()):
        key.fileobj.close()


def guessers_from(stop, host, port, sources):
    """One guesser per address in `sources`, each in a thread."""
    threads = [threading.Thread(target=guesser, args=(stop, host, port, source), daemon=True) for source in sources]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def guesser(stop, host, port, source):
    """Guesses passwords over and over, reconnecting at once when closed."""
    while not stop.is_set():
        try:
            s = socket.create_connection((host, port), timeout=30, source_address=(source, 0))
            f = s.makefile('rb')
            if not f.readline().startswith(b'220'):
                s.close()
                continue
            s.sendall(b'USER me\r\n')
            f.readline()
            while not stop.is_set():
                s.sendall(b'PASS wrong\r\n')
                reply = f.readline()
                if not reply.startswith(b'530'):
                    break
            s.close()
        except OSError:
            time.sleep(0.01)


def new_address_guesser(stop, host, port, prefix):
    """Guesses one password per connection, each from a new address of `prefix`."""
    while not stop.is_set():
        try:
            s = socket.create_connection((host, port), timeout=30, source_address=(new_address(prefix), 0))
            f = s.makefile('rb')
            if f.readline().startswith(b'220'):
                s.sendall(b'USER me\r\n')
                f.readline()
                s.sendall(b'PASS wrong\r\n')
                f.readline()
            s.close()
        except OSError:
            time.sleep(0.01)


def new_address_guessers_from(stop, host, port, prefix, count):
    threads = [threading.Thread(target=new_address_guesser, args=(stop, host, port, prefix), daemon=True)
               for _ in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def new_address_guessers(count, ftp, processes=4):
    flood = Flood()
    for _ in range(processes):
        flood.run(new_address_guessers_from, PREFIX6 + '1', ftp, GUESSERS6, count // processes)
    return flood


def idle_flood(addresses, ftp, web, per_address=32):
    flood = Flood()
    sources = ['127.0.1.%d' % (a + 1) for a in range(addresses)]
    for part in range(0, len(sources), 8):
        flood.run(idle_connections, '127.0.0.1', ftp, sources[part:part + 8], per_address)
        flood.run(idle_connections, '127.0.0.1', web, sources[part:part + 8], per_address)
    return flood


def guessers(count, ftp):
    flood = Flood()
    flood.run(guessers_from, '127.0.0.1', ftp, ['127.0.2.%d' % (a + 1) for a in range(count)])
    return flood


def ipv6_neighbour(ftp, web):
    flood = Flood()
    host = PREFIX6 + '1'
    flood.run(idle_connections, host, ftp, [ATTACKER6], 200)
    flood.run(idle_connections, host, web, [ATTACKER6], 300)
    flood.run(guessers_from, host, ftp, [ATTACKER6, ATTACKER6])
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
    """Complete and failed requests, the kinds of failure (ab's own words:
    Connect, Receive, Length, Exceptions) and non-2xx replies."""
    out = subprocess.run(['ab', *args, url], capture_output=True, text=True).stdout
    fields = {}
    kinds = ''
    for line in out.splitlines():
        if line.strip().startswith('(Connect:'):
            kinds = line.strip()
        elif ':' in line:
            key, _, value = line.partition(':')
            fields[key.strip()] = value.strip()
    failed = fields.get('Failed requests', '?')
    if kinds:
        failed += ' ' + kinds
    return fields.get('Complete requests', '?'), failed, fields.get('Non-2xx responses', '0')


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
    parser.add_argument('--server-cores', help='cores of the two servers, e.g. 6-7 (default: as started)')
    parser.add_argument('--owner-cores', help="cores of the owner's clients (default: as started)")
    parser.add_argument('--attacker-cores', help="cores of the attackers' processes (default: as started)")
    parser.add_argument('--phases', action='store_true', help="print where each owner's try spent its time")
    parser.add_argument('--only', help='run only the floods whose name holds this text, and no clients after')
    parser.add_argument('--peer', action='store_true', help='pair each page try with one against nginx')
    parser.add_argument('--tries', type=int, default=10, help="the owner's tries per flood and service")
    parser.add_argument('--hold', type=float, default=0, help='seconds more that each flood runs before the tries')
    options = parser.parse_args()
    global SERVER_CORES, ATTACKER_CORES, QUEUES, TRIES
    given = sorted(os.sched_getaffinity(0))
    if not (options.server_cores or options.owner_cores or options.attacker_cores) and len(given) >= 4:
        # By default on the cores given: the servers on the last two, the
        # owner on the one before, the attackers on the rest.
        options.server_cores = ','.join(map(str, given[-2:]))
        options.owner_cores = str(given[-3])
        options.attacker_cores = ','.join(map(str, given[:-3]))
    TRIES = options.tries
    SERVER_CORES = cores(options.server_cores)
    ATTACKER_CORES = cores(options.attacker_cores)
    if options.owner_cores:
        os.sched_setaffinity(0, cores(options.owner_cores))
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
    peer_server, peer = start_peer(folder) if options.peer else (None, None)
    lines = []
    say = lambda line='': (lines.append(line), print(line, flush=True))
    try:
        listed = lambda cs: ','.join(map(str, sorted(cs)))
        server_cores = SERVER_CORES or os.sched_getaffinity(0)
        say('Cores: servers %d (%s), owner %s, attackers %s; load before: %s' % (
            len(server_cores), listed(server_cores), listed(os.sched_getaffinity(0)),
            listed(ATTACKER_CORES or os.sched_getaffinity(0)), open('/proc/loadavg').read().split()[0]))
        quiet_ftp = statistics.median([t for t in tries(owner_ftp, ftp, OWNER4) if t])
        def web_tries(source):
            if not peer:
                return tries(owner_http, web, source), None
            return tries(owner_http, web, source, peer=peer)

        median = lambda times: statistics.median([t for t in times if t])
        quiet_web, quiet_peer = web_tries(OWNER4)
        quiet_ftp6 = statistics.median([t for t in tries(owner_ftp, ftp, OWNER6) if t])
        quiet_web6, quiet_peer6 = web_tries(OWNER6)
        quiet_web, quiet_web6 = median(quiet_web), median(quiet_web6)
        say('Quiet: FTP login %.1f ms (IPv6 %.1f), page %.1f ms (IPv6 %.1f)' % (
            quiet_ftp * 1000, quiet_ftp6 * 1000, quiet_web * 1000, quiet_web6 * 1000))
        if peer:
            quiet_peer, quiet_peer6 = median(quiet_peer), median(quiet_peer6)
            say('Quiet, the peer (nginx): page %.1f ms (IPv6 %.1f)' % (quiet_peer * 1000, quiet_peer6 * 1000))
        say()
        say('| flood | service | within 2x quiet | median ms | worst ms | median/quiet | worst/quiet |')
        say('|---|---|---|---|---|---|---|')
        floods = [
            ('idle, 8 addresses x 32 per service', lambda: idle_flood(8, ftp, web), OWNER4),
            ('idle, 40 addresses x 32 per service', lambda: idle_flood(40, ftp, web), OWNER4),
            ('32 guessers, 32 addresses', lambda: guessers(32, ftp), OWNER4),
            ('64 guessers, 64 addresses', lambda: guessers(64, ftp), OWNER4),
            ("one address of the owner's /64 (idle + 2 guessers)", lambda: ipv6_neighbour(ftp, web), OWNER6),
            ("100 guessers, a new address of one /64 each guess; the owner's first login from another /64",
             lambda: new_address_guessers(100, ftp), first_login6),
        ]
        floods = [f for f in floods if not options.only or options.only in f[0]]
        for name, make, source in floods:
            flood = make()
            time.sleep(2 + options.hold)  # the flood fills the places
            del PHASES[:]
            if options.phases:
                QUEUES = []
            ftp_times = tries(owner_ftp, ftp, source)
            web_times, peer_times = web_tries(source)
            flood.end()
            if options.phases:
                for (service, *parts), queue in zip(PHASES, QUEUES):
                    print('  %s %s: %s ms (accept queue %d)' % (
                        name, service, ' / '.join('%.1f' % (x * 1000) for x in parts), queue), file=sys.stderr)
            six = callable(source) or ':' in source
            say('| %s | FTP login | %s |' % (name, summary(ftp_times, quiet_ftp6 if six else quiet_ftp)))
            say('| %s | web page | %s |' % (name, summary(web_times, quiet_web6 if six else quiet_web)))
            if peer:
                say('| %s | peer page (nginx, not attacked) | %s |' % (
                    name, summary(peer_times, quiet_peer6 if six else quiet_peer)))
            time.sleep(1)
        if options.only:
            return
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
        if peer_server:
            peer_server.terminate()
            peer_server.wait(timeout=30)
    if options.out:
        with open(options.out, 'a') as f:
            f.write('\n'.join(lines) + '\n\n')


if __name__ == '__main__':
    main()
