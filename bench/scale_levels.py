#!/usr/bin/env python3
"""Load and frame cost of generated levels as they grow: items, props and road length.

Writes straight levels (roads of 20 units, items spread over the lanes) into a temporary folder,
then times `runner sim --level FILE` for a bare start (the level loaded and one frame) and for a
few seconds of autoplay, beside the same run of the empty level of that road: the reference
measured in the same run. Prints a Markdown table.

    python3 bench/scale_levels.py build/bin/runner [--items 0,2000,10000,20000]
        [--roads 500,5000,50000] [--props 1,10,100] [--content DIR]

--props multiplies the props the level shell places beside the road (its ObjectControllers'
copiesPer100Units), in a copy of the content folder.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

TEMPLATES = ["templates/items/NaturalItem.json", "templates/items/HarmfulItem.json",
             "templates/hazards/BlockObstacle.json"]
LANES = [-1.5, 0.0, 1.5]


def level(length, items):
    roads = max(1, int(length // 20))
    points = [[0.0, 0.0, 10.0 * k] for k in range(2 * roads)]
    end = points[-1][2]
    kinds = {t: [] for t in TEMPLATES}
    for i in range(items):
        z = 30.0 + (end - 40.0) * i / max(1, items)
        kinds[TEMPLATES[i % len(TEMPLATES)]].append(
            {"position": [LANES[i % 3], 0.05, round(z, 4)], "rotation": [0.0, 0.0, 0.0, 1.0]})
    return {
        "format": 1, "kind": "level",
        "roads": [{"direction": "forward", "length": 20, "rise": 0}] * roads,
        "points": points,
        "endPlatform": {"position": [0.0, 0.05, end], "rotation": [0.0, 0.0, 0.0, 1.0],
                        "template": "templates/editor/EndPlatform.json"},
        "items": [{"template": t, "positions": p} for t, p in kinds.items() if p],
    }


def run(runner, args):
    """Wall seconds and peak resident MB of one run of the runner."""
    start = time.perf_counter()
    child = subprocess.Popen([runner, "sim"] + args, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"runner sim {' '.join(args)} failed: {child.stderr.read().strip()}")
    return wall, usage.ru_maxrss / 1024.0


def scaled_content(source, factor, into):
    """A copy of the content folder whose level shell places `factor` times the props."""
    shutil.copytree(source, into)
    shell = os.path.join(into, "scenes", "LevelShell.json")
    with open(shell) as f:
        scene = json.load(f)

    def scale(objects):
        for o in objects:
            for b in o.get("behaviours", []):
                fields = b.get("fields", {})
                if b.get("type") == "ObjectController" and "copiesPer100Units" in fields:
                    fields["copiesPer100Units"] *= factor
            scale(o.get("children", []))

    scale(scene["objects"])
    with open(shell, "w") as f:
        json.dump(scene, f)
    return into


def best(runner, args, repeats):
    runs = [run(runner, args) for _ in range(repeats)]
    return min(r[0] for r in runs), max(r[1] for r in runs)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("runner")
    ap.add_argument("--items", default="0,2000,10000,20000")
    ap.add_argument("--roads", default="500,5000,50000", help="road lengths in units")
    ap.add_argument("--props", default="1,10,100", help="factors of the shell's props")
    ap.add_argument("--content", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                       "..", "content"))
    ap.add_argument("--seconds", type=float, default=5.0, help="autoplay seconds per level")
    ap.add_argument("--repeats", type=int, default=3)
    a = ap.parse_args()
    print("| road | props | items | load (level + 1 frame) | minus empty level | per item | "
          f"{a.seconds:g} s autoplay | frame cost | peak MB |")
    print("|---|---|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory(prefix="scale_levels-") as tmp:
        for factor in [float(x) for x in a.props.split(",")]:
            content = scaled_content(a.content, factor, os.path.join(tmp, f"content-{factor:g}"))
            for length in [float(x) for x in a.roads.split(",")]:
                ref = None
                for items in [int(x) for x in a.items.split(",")]:
                    path = os.path.join(tmp, f"level-{int(length)}-{items}.json")
                    with open(path, "w") as f:
                        json.dump(level(length, items), f)
                    common = ["--content", content, "--level", path]
                    load, peak = best(a.runner, common + ["--seconds", "0.0167"], a.repeats)
                    play, peak2 = best(a.runner, common + ["--autoplay", "--seconds",
                                                           str(a.seconds)], 1)
                    if ref is None:
                        ref = load
                    extra = load - ref
                    per = f"{extra / items * 1e6:.1f} µs" if items else "—"
                    # A frame of the running level: the autoplay's time beyond the load, per frame.
                    frame = max(0.0, play - load) / (a.seconds * 60) * 1e6
                    print(f"| {int(length):,} | ×{factor:g} | {items:,} | {load * 1000:.0f} ms | "
                          f"{extra * 1000:.0f} ms | {per} | {play:.2f} s | {frame:.0f} µs | "
                          f"{max(peak, peak2):.0f} |", flush=True)


if __name__ == "__main__":
    main()
