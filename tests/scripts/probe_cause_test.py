#!/usr/bin/env python3
"""The window benchmarks' probe: what a main thread's /proc syscall text
says it is doing, and the cause named for a run's longest wait from what
was seen while it waited."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'bench'))
import xwindow  # noqa: E402

APP = 'the app (process 1)'


class Probe:
    def __init__(self, samples):
        self.samples = samples


def longest_line(wait, who=APP, spent=None, looks=None, server=None):
    """The report's line for one request that waited `wait` seconds."""
    sent = xwindow.RUN_START + 1.0
    sample = (sent, sent + wait, who, 0.001, 'a timed step', 1.0, spent, looks or {}, server)
    after = (sent + wait + 0.005, sent + wait + 0.006, who, 0.001, 'a timed step', 1.0, None, {}, None)
    xwindow.PROBES[:] = [Probe([sample, after])]
    try:
        return xwindow.run_probe_lines()[0]
    finally:
        xwindow.PROBES[:] = []


class ProbeCauseTest(unittest.TestCase):
    def test_syscall_texts(self):
        cases = [
            ('running', 'running'),
            ('7 0x55f9 0x6 0xa 0x0 0x0 0x0 0x7ffc 0x7f35', 'events'),
            ('202 0x7f35 0x80 0x0 0x0 0x0 0x0 0x7ffc 0x7f35', 'lock'),
            ('-1 0x7ffc48ce1630 0x7f359b3a1e35', 'fault'),
            ('75 0xa 0x0 0x0 0x0 0x0 0x0 0x7ffc 0x7f35', 'other fdatasync'),
            ('999 0x0', 'other 999'),
            ('', None),
        ]
        for text, kind in cases:
            with self.subTest(text=text):
                self.assertEqual(xwindow.call_kind(text), kind)

    def test_causes(self):
        cases = [
            ('main thread ran', dict(spent=(0.18, 0.01), looks={'running': 30}, server=(0.001, 0.0)),
             "cause: the app's main thread: it ran 180 ms"),
            ('waiting for a processor', dict(spent=(0.02, 0.15), looks={'running': 30}),
             "cause: not the app's work: its main thread waited 150 ms of it for a processor"),
            ('its own disk writes', dict(spent=(0.01, 0.0), looks={'other fdatasync': 25, 'running': 2}),
             "cause: the app's main thread, blocked in its own system calls (fdatasync 25)"),
            ('page faults', dict(spent=(0.01, 0.0), looks={'fault': 20, 'events': 2}),
             "cause: not the app's work: its main thread ran 10 ms of it, waited 0 ms for a processor and was"
             " blocked in page faults"),
            ('another of its threads', dict(spent=(0.002, 0.0), looks={'lock': 20, 'events': 1}),
             "cause: the app: its main thread ran 2 ms of it"),
            ('the X server', dict(spent=(0.002, 0.0), looks={'events': 20}, server=(0.15, 0.0)),
             "cause: the X server: it ran 150 ms of it"),
            ('the X server waiting', dict(spent=(0.002, 0.0), looks={'events': 20}, server=(0.01, 0.15)),
             "cause: not the app: the X server waited 150 ms of it for a processor"),
            ('a peer', dict(who='a peer (idle)'), "cause: not the app: a peer (idle) owned the clipboard"),
        ]
        for name, seen, cause in cases:
            with self.subTest(name):
                line = longest_line(0.2, **seen)
                self.assertIn(cause, line)
                self.assertIn('longest wait 200 ms', line)


if __name__ == '__main__':
    unittest.main()
