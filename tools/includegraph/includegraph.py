#!/usr/bin/env python3
"""The include graph between the app's folders.

Resolves every `#include "..."` of the tracked C/C++ sources against the tree and counts the
includes per pair of top-level folders. The folders and their order come from the build's own
table (each folder's CMakeLists.txt: kelo_app_library(NAME folder [BASE] USES ...)): an include
of a folder that uses the includer, directly or through others, runs against the table and is
marked "up"; one from a feature folder (neither the platform, nor a base folder, nor the
composition root that no folder uses) into another feature folder is marked "across". The
folders' strongly connected components show the cycles.

    tools/includegraph/includegraph.py [--root DIR] [--detail] [--allowed FILE | --table]

--detail lists every crossing include with its file and line. --allowed reads a table of
permitted folder pairs (one "folder: dep dep ..." per line) and lists the includes it does not
allow; --table does the same with the build's own table (each folder's CMakeLists.txt:
a folder includes what it lists and the base folders its list reaches). Exit code 1 when
either finds any. includegraph_test.py checks the tool (ctest: includegraph).
"""
import argparse
import os
import re
import subprocess
import sys
from collections import defaultdict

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


def read_declared(root):
    """The table as the folders declare it: folder -> its direct uses, and the base folders."""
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
    return declared, base


def read_cmake_table(root):
    # Direct uses, as the layer test reads them: a folder may include the folders it lists and
    # the base folders (BASE, and the platform) that its list reaches.
    declared, base = read_declared(root)
    allowed = {}
    for folder, uses in declared.items():
        ok = set(uses)
        for use in reach(declared, folder):
            if use in base:
                ok.add(use)
        allowed[folder] = ok
    return allowed


def reach(declared, folder):
    """Every folder the folder uses, directly or through others."""
    seen, todo = set(), list(declared.get(folder, []))
    while todo:
        use = todo.pop()
        if use not in seen:
            seen.add(use)
            todo.extend(declared.get(use, []))
    return seen


def table_order(declared):
    """The folders, each after every folder it uses (by depth, then by name): the platform
    first, the composition root last."""
    depth = {}

    def depth_of(folder, path=()):
        if folder not in depth:
            if folder in path:  # a cycle in the table: the layer test reports it
                return 0
            uses = declared.get(folder, [])
            depth[folder] = 1 + max((depth_of(u, path + (folder,)) for u in uses), default=-1)
        return depth[folder]

    folders = set(declared) | {u for uses in declared.values() for u in uses}
    return sorted(folders, key=lambda f: (depth_of(f), f))


def components(nodes, edges, order):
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
            out.append(sorted(comp, key=order.index))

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
    declared, base = read_declared(root)
    order = table_order(declared)
    used = {u for uses in declared.values() for u in uses}
    features = {f for f in declared if f not in base and f in used}
    reaches = {f: reach(declared, f) for f in order}

    pairs = defaultdict(list)  # (from, to) -> [file:line]
    for src in tracked_sources(root):
        here = folder_of(src)
        if here not in reaches:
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
                if there in reaches and there != here:
                    pairs[(here, there)].append(f"{src}:{n}")

    edges = defaultdict(set)
    for (a, b) in pairs:
        edges[a].add(b)
    up = {k: v for k, v in pairs.items() if k[0] in reaches[k[1]]}
    across = {k: v for k, v in pairs.items() if k[0] in features and k[1] in features}
    mutual = sorted({tuple(sorted(k, key=order.index)) for k in pairs if (k[1], k[0]) in pairs})
    cycles = [c for c in components(order, edges, order) if len(c) > 1]

    total = sum(len(v) for v in pairs.values())
    print(f"includes between folders: {total}")
    print(f"upward (a folder includes one that uses it): {sum(len(v) for v in up.values())} in {len(up)} pairs")
    print(f"across (feature includes another feature): {sum(len(v) for v in across.values())} in {len(across)} pairs")
    print(f"folder pairs that include each other: {len(mutual)}")
    print(f"cycles (strongly connected folders): {len(cycles)}")
    for c in cycles:
        print("  " + " ".join(c))
    print("\nper pair (from -> to: count, marks):")
    for (a, b), where in sorted(pairs.items(), key=lambda kv: (order.index(kv[0][0]), order.index(kv[0][1]))):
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
