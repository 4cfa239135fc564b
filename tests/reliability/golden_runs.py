#!/usr/bin/env python3
"""Writes golden_runs.json beside it: every shipped level and scripted run, played by the given
runner binary, with a hash of its trace and of its final state. golden_runs_test.cpp plays the
same runs and compares; a change that is meant to alter what the game does regenerates the table
with the new build and says so in its commit.

usage: python3 tests/reliability/golden_runs.py build/bin/runner
       python3 tests/reliability/golden_runs.py --check [--native build/bin/runner] COMMAND...

--check plays every run with another build of the game (COMMAND, e.g. `node build-web/bin/runner.js`)
and compares its hashes with the table, printing one line per run; with --native, a run that differs
is played natively too and the first differing line of its trace and state is shown. Exits 1 if any
run differs.
"""
import concurrent.futures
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


def play(runner, args, folder, keep=""):
    """runner is the command as a list; keep names the files after the run (a prefix in folder)."""
    trace = os.path.join(folder, keep + "trace.jsonl")
    state = os.path.join(folder, keep + "state.json")
    content = os.path.join(ROOT, "content")
    full = runner + ["sim"] + [a.replace("{content}", content) for a in args] + \
        ["--trace", trace, "--dump-state", state]
    subprocess.run(full, check=True, stdout=subprocess.DEVNULL)
    return fnv1a64(open(trace, "rb").read()), fnv1a64(open(state, "rb").read())


def first_difference(a_path, b_path):
    """The first line where two files part, as (line number, a's line, b's line), or None."""
    a = open(a_path, encoding="utf-8", errors="replace").read().split("\n")
    b = open(b_path, encoding="utf-8", errors="replace").read().split("\n")
    for i in range(max(len(a), len(b))):
        la = a[i] if i < len(a) else "<end of file>"
        lb = b[i] if i < len(b) else "<end of file>"
        if la != lb:
            return i + 1, la, lb
    return None


def check(argv):
    native = None
    if argv[:1] == ["--native"]:
        native = [os.path.abspath(argv[1])]
        argv = argv[2:]
    if not argv:
        sys.exit("golden_runs.py --check: name the command that runs the game")
    command = argv
    table = json.load(open(os.path.join(HERE, "golden_runs.json")))["runs"]
    differing = 0
    with tempfile.TemporaryDirectory() as folder:
        def one(i):
            r = table[i]
            trace, state = play(command, r["args"], folder, "other-%d-" % i)
            lines = []
            same = trace == r["trace"], state == r["state"]
            lines.append("%-24s trace %s  state %s" % (r["name"], "same" if same[0] else "DIFFERS",
                                                       "same" if same[1] else "DIFFERS"))
            if not all(same) and native is not None:
                play(native, r["args"], folder, "native-%d-" % i)
                for kind in ("trace.jsonl", "state.json"):
                    d = first_difference(os.path.join(folder, "native-%d-%s" % (i, kind)),
                                         os.path.join(folder, "other-%d-%s" % (i, kind)))
                    if d:
                        lines.append("  %s line %d\n    native: %s\n    other:  %s" %
                                     (kind, d[0], d[1][:300], d[2][:300]))
            return all(same), lines

        # The runs are independent processes: as many at once as there are cores, printed in order.
        with concurrent.futures.ThreadPoolExecutor(max_workers=workers()) as pool:
            for ok, lines in pool.map(one, range(len(table))):
                print("\n".join(lines), flush=True)
                differing += 0 if ok else 1
    print("golden runs: %d passed, %d failed" % (len(table) - differing, differing))
    sys.exit(1 if differing else 0)


def workers():
    try:
        return max(1, len(os.sched_getaffinity(0)))
    except AttributeError:
        return os.cpu_count() or 1


def main():
    if sys.argv[1:2] == ["--check"]:
        check(sys.argv[2:])
        return
    runner = [os.path.abspath(sys.argv[1])]
    table = runs()
    with tempfile.TemporaryDirectory() as folder:
        def one(i):
            table[i]["trace"], table[i]["state"] = play(runner, table[i]["args"], folder, "%d-" % i)

        with concurrent.futures.ThreadPoolExecutor(max_workers=workers()) as pool:
            list(pool.map(one, range(len(table))))
    with open(os.path.join(HERE, "golden_runs.json"), "w") as f:
        json.dump({"runs": table}, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
