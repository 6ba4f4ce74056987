#!/usr/bin/env python3
"""includegraph on a small tree of its own, and on the repository as it is.

    tools/includegraph/includegraph_test.py [ROOT]   (ROOT: the repository, by default this one's)
"""
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "includegraph.py")
REPO = os.path.abspath(os.path.join(os.path.dirname(TOOL), "..", ".."))

# The table of the fixture, deliberately not in the order the app's folders were written in:
# home uses booking, booking uses chat, and chat comes after both in no list but the table.
TABLE = {
    "core": "BASE USES platform",
    "shell": "BASE USES core",
    "chat": "USES shell",
    "booking": "USES chat",
    "home": "USES booking",
    "payment": "USES shell",
    "app": "USES home booking chat payment",
}
SOURCES = {
    "platform/Base.h": "",
    "core/Core.h": '#include "platform/Base.h"\n',
    "shell/Shell.h": '#include "core/Core.h"\n',
    "chat/Chat.h": '#include "shell/Shell.h"\n',
    "booking/Booking.h": '#include "chat/Chat.h"\n',
    "home/Home.cpp": '#include "booking/Booking.h"\n#include "Home.h"\n',
    "home/Home.h": "",
    "payment/Pay.h": '#include "shell/Shell.h"\n',
    "app/main.cpp": '#include "home/Home.h"\n#include "payment/Pay.h"\n',
}


def run(root, *args):
    done = subprocess.run([sys.executable, TOOL, "--root", root, *args], capture_output=True, text=True)
    return done.returncode, done.stdout


def pair_line(out, a, b):
    for line in out.splitlines():
        words = line.split()
        if words[:3] == [a, "->", b]:
            return words[3:]
    return None


class Fixture(unittest.TestCase):
    def tree(self, extra=None):
        self.dir = tempfile.TemporaryDirectory()
        root = self.dir.name
        for folder, uses in TABLE.items():
            os.makedirs(os.path.join(root, folder), exist_ok=True)
            with open(os.path.join(root, folder, "CMakeLists.txt"), "w") as f:
                f.write(f"kelo_app_library(NAME {folder} {uses})\n")
        for path, text in {**SOURCES, **(extra or {})}.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        subprocess.run(["git", "init", "-q", root], check=True)
        subprocess.run(["git", "-C", root, "add", "-A"], check=True)
        return root

    def tearDown(self):
        self.dir.cleanup()

    def test_includes_the_table_allows_are_not_upward(self):
        code, out = run(self.tree(), "--table")
        self.assertEqual(code, 0, out)
        self.assertIn("upward (a folder includes one that uses it): 0 in 0 pairs", out)
        self.assertEqual(pair_line(out, "home", "booking"), ["1", "across"])
        self.assertEqual(pair_line(out, "booking", "chat"), ["1", "across"])
        # The composition root is counted, and is no feature.
        self.assertEqual(pair_line(out, "app", "home"), ["1"])
        # Folders are listed after the folders they use.
        lines = [line.split()[0] for line in out.splitlines() if " -> " in line]
        self.assertLess(lines.index("chat"), lines.index("booking"))
        self.assertLess(lines.index("booking"), lines.index("home"))
        self.assertEqual(lines[-1], "app")

    def test_an_include_against_the_table_is_upward_and_refused(self):
        root = self.tree({"chat/Chat.cpp": '#include "home/Home.h"\n'})
        code, out = run(root, "--table", "--detail")
        self.assertEqual(code, 1, out)
        self.assertIn("upward (a folder includes one that uses it): 1 in 1 pairs", out)
        self.assertIn("cycles (strongly connected folders): 1", out)
        self.assertIn("  chat booking home", out)
        self.assertEqual(pair_line(out, "chat", "home"), ["1", "up", "across"])
        self.assertIn("chat/Chat.cpp:1: chat -> home", out)


class Repository(unittest.TestCase):
    def test_the_tree_agrees_with_its_table(self):
        code, out = run(ROOT, "--table")
        self.assertEqual(code, 0, out)
        self.assertIn("upward (a folder includes one that uses it): 0 in 0 pairs", out)
        self.assertIn("cycles (strongly connected folders): 0", out)


if __name__ == "__main__":
    ROOT = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else REPO
    unittest.main()
