#!/usr/bin/env python3
"""The include graph between the app's folders.

Resolves every `#include "..."` of the tracked C/C++ sources against the tree and counts the
includes per pair of top-level folders. An include of a later subsystem's folder is marked
"up"; one from a feature folder into another feature folder is marked "across". The folders'
strongly connected components show the cycles.

    tools/includegraph/includegraph.py [--root DIR] [--detail] [--allowed FILE]

--detail lists every crossing include with its file and line. --allowed reads a table of
permitted folder pairs (one "folder: dep dep ..." per line) and lists the includes it does not
allow; --table does the same with the build's own table (each folder's CMakeLists.txt:
kelo_app_library(NAME folder USES ...), a folder reaching what its uses reach). Exit code 1
when either finds any.
"""
import argparse
import os
import re
import subprocess
import sys
from collections import defaultdict

# Subsystem order: a folder may include the folders before it, never the ones after.
ORDER = ["platform", "core", "ui", "shell", "map", "home", "booking", "matching", "trip",
         "payment", "chat", "ratings", "certification", "profile", "social"]
FEATURES = set(ORDER[5:])
APP = set(ORDER)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def tracked_sources(root):
    out = subprocess.run(["git", "-C", root, "ls-files"], capture_output=True, text=True, check=True)
    exts = (".h", ".hpp", ".cpp", ".cc", ".c", ".cxx")
    return [p for p in out.stdout.splitlines() if p.endswith(exts)]


def folder_of(path):
    return path.split("/", 1)[0]


def resolve(root, source, target):
    # Includes are written from the tree's root; a bare name is beside its includer.
    if os.path.exists(os.path.join(root, target)):
        return target
    beside = os.path.normpath(os.path.join(os.path.dirname(source), target))
    if os.path.exists(os.path.join(root, beside)):
        return beside
    return None


def read_allowed(path):
    allowed = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            name, _, deps = line.partition(":")
            allowed[name.strip()] = set(deps.split())
    return allowed


def read_cmake_table(root):
    # Direct uses, as the layer test reads them: a folder may include the folders it lists and
    # the base folders (BASE, and the platform) that its list reaches.
    declared, base = {}, {"platform"}
    pattern = re.compile(r"kelo_app_library\s*\(\s*NAME\s+(\w+)(\s+BASE)?((?:\s+USES(?:\s+\w+)*)?)\s*\)")
    for folder in sorted(os.listdir(root)):
        path = os.path.join(root, folder, "CMakeLists.txt")
        if not os.path.isfile(path):
            continue
        m = pattern.search(open(path, encoding="utf-8").read())
        if m:
            declared[m.group(1)] = [w for w in m.group(3).split() if w != "USES"]
            if m.group(2):
                base.add(m.group(1))
    allowed = {}
    for folder, uses in declared.items():
        ok, seen, todo = set(uses), set(uses), list(uses)
        while todo:
            for use in declared.get(todo.pop(), []):
                if use in base:
                    ok.add(use)
                if use not in seen:
                    seen.add(use)
                    todo.append(use)
        allowed[folder] = ok
    return allowed


def components(nodes, edges):
    # Tarjan's strongly connected components.
    index, low, stack, on, out = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(edges[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            out.append(sorted(comp, key=ORDER.index))

    sys.setrecursionlimit(10000)
    for v in nodes:
        if v not in index:
            visit(v)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", default=os.path.join(os.path.dirname(__file__), "..", ".."))
    ap.add_argument("--detail", action="store_true")
    ap.add_argument("--allowed")
    ap.add_argument("--table", action="store_true")
    args = ap.parse_args()
    root = os.path.abspath(args.root)

    pairs = defaultdict(list)  # (from, to) -> [file:line]
    for src in tracked_sources(root):
        here = folder_of(src)
        if here not in APP:
            continue
        with open(os.path.join(root, src), encoding="utf-8", errors="replace") as f:
            for n, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = resolve(root, src, m.group(1))
                if not target:
                    continue
                there = folder_of(target)
                if there in APP and there != here:
                    pairs[(here, there)].append(f"{src}:{n}")

    edges = defaultdict(set)
    for (a, b) in pairs:
        edges[a].add(b)
    up = {k: v for k, v in pairs.items() if ORDER.index(k[1]) > ORDER.index(k[0])}
    across = {k: v for k, v in pairs.items() if k[0] in FEATURES and k[1] in FEATURES}
    mutual = sorted({tuple(sorted(k, key=ORDER.index)) for k in pairs if (k[1], k[0]) in pairs})
    cycles = [c for c in components(ORDER, edges) if len(c) > 1]

    total = sum(len(v) for v in pairs.values())
    print(f"includes between folders: {total}")
    print(f"upward (earlier folder includes a later one): {sum(len(v) for v in up.values())} in {len(up)} pairs")
    print(f"across (feature includes another feature): {sum(len(v) for v in across.values())} in {len(across)} pairs")
    print(f"folder pairs that include each other: {len(mutual)}")
    print(f"cycles (strongly connected folders): {len(cycles)}")
    for c in cycles:
        print("  " + " ".join(c))
    print("\nper pair (from -> to: count, marks):")
    for (a, b), where in sorted(pairs.items(), key=lambda kv: (ORDER.index(kv[0][0]), ORDER.index(kv[0][1]))):
        marks = []
        if (a, b) in up:
            marks.append("up")
        if (a, b) in across:
            marks.append("across")
        print(f"  {a:>13} -> {b:<13} {len(where):5d} {' '.join(marks)}")
        if args.detail and marks:
            for w in where:
                print(f"        {w}")

    if args.allowed or args.table:
        allowed = read_allowed(args.allowed) if args.allowed else read_cmake_table(root)
        bad = [(k, w) for k, v in pairs.items() if k[1] not in allowed.get(k[0], set()) for w in v]
        print(f"\nincludes the table does not allow: {len(bad)}")
        for (a, b), w in sorted(bad):
            print(f"  {w}: {a} -> {b}")
        return 1 if bad else 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
