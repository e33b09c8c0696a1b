#!/usr/bin/env python3
"""scripts/check-layers on small trees: a clean stack passes; an include
across a forbidden edge fails and is named, and so does an engine that sees
widgets."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'check-layers')

# low/ holds two libraries (core and shell); up/ one library on top of the shell.
TREE = {
    'low/Core.h': '#pragma once\n#include <QString>\n',
    'low/Core.cpp': '#include "low/Core.h"\n',
    'low/Shared.h': '#pragma once\n',
    'low/Shell.h': '#pragma once\n#include "low/Core.h"\n',
    'low/Shell.cpp': '#include "low/Shell.h"\n',
    'up/Screen.h': '#pragma once\n#include "low/Shell.h"\n',
    'up/Screen.cpp': '#include "up/Screen.h"\n#include "Helper.h"\n',
    'up/Helper.h': '#pragma once\n',
}


def layers(root, shell_links_core='interface core', core_extra=''):
    return f'''root {root}
widgets {root}/qt/QtWidgets
target core
engine
{core_extra}sources {root}/low/Core.cpp
headers {root}/low/Shared.h
target shell
sources {root}/low/Shell.cpp
links core
{shell_links_core}
target helper
links Qt6::Widgets
target up
sources {root}/up/Screen.cpp
links shell
interface shell
'''


class CheckLayersTest(unittest.TestCase):
    def run_check(self, changes=None, shell_links_core='interface core', core_extra=''):
        with tempfile.TemporaryDirectory() as root:
            widgets = {'qt/QtWidgets/QWidget': '', 'qt/QtWidgets/QLabel': ''}
            for name, text in {**TREE, **widgets, **(changes or {})}.items():
                os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
                with open(os.path.join(root, name), 'w') as f:
                    f.write(text)
            manifest = os.path.join(root, 'layers.txt')
            with open(manifest, 'w') as f:
                f.write(layers(root, shell_links_core, core_extra))
            r = subprocess.run([sys.executable, CHECK, manifest], capture_output=True, text=True)
            return r.returncode, r.stdout + r.stderr

    def test_clean_stack_passes(self):
        code, out = self.run_check()
        self.assertEqual(code, 0, out)

    def test_forbidden_includes_fail(self):
        cases = [
            # a source of a lower library includes a header of a higher one
            ({'low/Core.cpp': '#include "low/Core.h"\n#include "up/Screen.h"\n'},
             'interface core', 'low/Core.cpp (core) includes up/Screen.h of up'),
            # the same from a header, even when only a higher library includes it
            ({'low/Shared.h': '#pragma once\n#include "low/Shell.h"\n',
              'up/Screen.cpp': '#include "up/Screen.h"\n#include "low/Shared.h"\n'},
             'interface core', 'low/Shared.h (core) includes low/Shell.h of shell'),
            # a header of the shell exposes the core, which it links privately
            ({}, 'interface $<LINK_ONLY:core>', 'up/Screen.cpp (up) includes low/Core.h of core'),
            # a header with no source in a folder of two libraries, named by neither
            ({'low/Loose.h': '#pragma once\n', 'low/Shell.cpp': '#include "low/Shell.h"\n#include "Loose.h"\n'},
             'interface core', 'low/Loose.h belongs to no target'),
        ]
        for changes, edge, message in cases:
            with self.subTest(message=message):
                code, out = self.run_check(changes, edge)
                self.assertEqual(code, 1, out)
                self.assertIn(message, out)

    def test_engine_that_sees_widgets_fails(self):
        cases = [
            # a widget header by its bare name, in an engine's source
            ({'low/Core.cpp': '#include "low/Core.h"\n#include <QLabel>\n'}, '',
             'low/Core.cpp is seen by the engine core but includes the widget header <QLabel>'),
            # with the module in front, in a header the engine reaches
            ({'low/Shared.h': '#pragma once\n#include <QtWidgets/QWidget>\n',
              'low/Core.h': '#pragma once\n#include "low/Shared.h"\n'}, '',
             'low/Shared.h is seen by the engine core but includes the widget header <QtWidgets/QWidget>, '
             'included by low/Core.cpp'),
            # a widget module linked through a library the engine links
            ({}, 'links helper\n', 'core is an engine but links Qt6::Widgets: core -> helper -> Qt6::Widgets'),
        ]
        for changes, core_extra, message in cases:
            with self.subTest(message=message):
                code, out = self.run_check(changes, core_extra=core_extra)
                self.assertEqual(code, 1, out)
                self.assertIn(message, out)


if __name__ == '__main__':
    unittest.main()
