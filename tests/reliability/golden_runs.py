#!/usr/bin/env python3
"""Writes golden_runs.json beside it: every shipped level and scripted run, played by the given
runner binary, with a hash of its trace and of its final state. golden_runs_test.cpp plays the
same runs and compares; a change that is meant to alter what the game does regenerates the table
with the new build and says so in its commit.

usage: python3 tests/reliability/golden_runs.py build/bin/runner
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def fnv1a64(data):
    h = 0xCBF29CE484222325
    for b in data:
        h ^= b
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % h


def runs():
    out = []
    build = json.load(open(os.path.join(ROOT, "content", "build.json")))
    for path in build["scenes"][1:]:
        scene = os.path.splitext(os.path.basename(path))[0]
        out.append({"name": scene + " autoplay", "args": ["--autoplay", "--scene", scene]})
    out.append({"name": "boot autoplay", "args": ["--autoplay", "--seconds", "240"]})
    scripted = [("Level1", "Level1Run", 36), ("Level1", "Level1Red", 40), ("Level1", "Level1Normal", 40),
                ("Level1", "HoldLeft", 40), ("Level2", "Level2Red", 40), ("Level2", "Level2Green", 40),
                ("Level2", "HoldLeft", 40), ("Level3", "Level3Red", 40), ("Level3", "Level3Normal", 40),
                ("Level3", "HoldLeft", 40), ("Level4", "HoldCentre", 40), ("Level5", "HoldRight", 40)]
    for scene, inputs, seconds in scripted:
        out.append({"name": scene + " " + inputs,
                    "args": ["--scene", scene, "--input", "{content}/inputs/" + inputs + ".json",
                             "--seconds", str(seconds)]})
    return out


def play(runner, args, folder):
    trace = os.path.join(folder, "trace.jsonl")
    state = os.path.join(folder, "state.json")
    content = os.path.join(ROOT, "content")
    full = [runner, "sim"] + [a.replace("{content}", content) for a in args] + \
        ["--trace", trace, "--dump-state", state]
    subprocess.run(full, check=True, stdout=subprocess.DEVNULL)
    return fnv1a64(open(trace, "rb").read()), fnv1a64(open(state, "rb").read())


def main():
    runner = os.path.abspath(sys.argv[1])
    table = []
    with tempfile.TemporaryDirectory() as folder:
        for r in runs():
            r["trace"], r["state"] = play(runner, r["args"], folder)
            table.append(r)
    with open(os.path.join(HERE, "golden_runs.json"), "w") as f:
        json.dump({"runs": table}, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
