#!/usr/bin/env python3
"""Every test's time bound widens with KELO_TEST_TIME_SCALE, and only with a valid one;
without one (or with an invalid one) the build's own factor holds. The test sees the factor
that widened its bound, so that its own waits widen with it.

A bound set straight with TIMEOUT instead of kelo_test_bound() would stay as it is under
scripts/stress-tests and fail there as a hang; this finds it by name.

    check_bounds.py BUILD_DIR BUILD_FACTOR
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
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        found[test["name"]] = (properties.get("TIMEOUT"), properties.get("ENVIRONMENT_MODIFICATION"))
    return found


def main():
    build, own = sys.argv[1], int(sys.argv[2])
    plain = bounds(build, None)
    problems = []
    for scale, factor in ((None, own), ("3", 3), ("20", 20), ("0", own), ("21", own), ("2x", own), ("", own)):
        scaled = bounds(build, scale)
        for name, (seconds, _) in plain.items():
            if name == "test_bounds":
                continue
            if seconds is None:
                problems.append(f"{name}: no time bound (give it one with kelo_test_bound)")
                continue
            bound, environment = scaled[name]
            if bound != seconds // own * factor:
                problems.append(f"{name}: KELO_TEST_TIME_SCALE={scale!r} gives {bound} s, "
                                f"expected {seconds // own * factor} s")
            if environment != [f"KELO_TEST_TIME_SCALE=set:{factor}"]:
                problems.append(f"{name}: KELO_TEST_TIME_SCALE={scale!r} gives the test {environment!r}, "
                                f"expected the factor {factor}")
    for line in sorted(set(problems)):
        print(line)
    print(f"{len(plain)} tests checked" if not problems else f"{len(set(problems))} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
