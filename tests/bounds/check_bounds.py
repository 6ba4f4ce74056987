#!/usr/bin/env python3
"""Every test's time bound widens with KELO_TEST_TIME_SCALE, and only with a valid one.

A bound set straight with TIMEOUT instead of kelo_test_bound() would stay as it is under
scripts/stress-tests and fail there as a hang; this finds it by name.
"""
import json
import os
import subprocess
import sys


def bounds(build, scale):
    env = dict(os.environ)
    env.pop("KELO_TEST_TIME_SCALE", None)
    if scale is not None:
        env["KELO_TEST_TIME_SCALE"] = scale
    out = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, env=env, check=True,
                         capture_output=True, text=True).stdout
    found = {}
    for test in json.loads(out)["tests"]:
        values = [p["value"] for p in test.get("properties", []) if p["name"] == "TIMEOUT"]
        found[test["name"]] = values[0] if values else None
    return found


def main():
    build = sys.argv[1]
    plain = bounds(build, None)
    problems = []
    for scale, factor in (("3", 3), ("20", 20), ("0", 1), ("21", 1), ("2x", 1), ("", 1)):
        scaled = bounds(build, scale)
        for name, seconds in plain.items():
            if name == "test_bounds":
                continue
            if seconds is None:
                problems.append(f"{name}: no time bound (give it one with kelo_test_bound)")
            elif scaled[name] != seconds * factor:
                problems.append(f"{name}: KELO_TEST_TIME_SCALE={scale!r} gives {scaled[name]} s, "
                                f"expected {seconds * factor} s")
    for line in sorted(set(problems)):
        print(line)
    print(f"{len(plain)} tests checked" if not problems else f"{len(set(problems))} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
