#!/usr/bin/env python3
"""Load and frame cost of generated levels as they grow: items, props and road length.

Writes straight levels (roads of 20 units, items spread over the lanes) into a temporary folder,
then times `runner sim --level FILE` for a bare start (the level loaded and one frame) and for a
few seconds of autoplay, beside the same run of the empty level of that road: the reference
measured in the same run. Prints a Markdown table.

    python3 bench/scale_levels.py build/bin/runner [--items 0,2000,10000,20000] [--roads 2000]
"""
import argparse
import json
import os
import resource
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
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    start = time.perf_counter()
    done = subprocess.run([runner, "sim"] + args, capture_output=True, text=True)
    wall = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"runner sim {' '.join(args)} failed: {done.stderr.strip()}")
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    return wall, max(peak, before) / 1024.0


def best(runner, args, repeats):
    runs = [run(runner, args) for _ in range(repeats)]
    return min(r[0] for r in runs), max(r[1] for r in runs)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("runner")
    ap.add_argument("--items", default="0,2000,10000,20000")
    ap.add_argument("--roads", default="2000", help="road lengths in units, comma separated")
    ap.add_argument("--seconds", type=float, default=5.0, help="autoplay seconds per level")
    ap.add_argument("--repeats", type=int, default=3)
    a = ap.parse_args()
    print("| road | items | load (level + 1 frame) | minus empty level | per item | "
          f"{a.seconds:g} s autoplay | peak MB |")
    print("|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory(prefix="scale_levels-") as tmp:
        for length in [float(x) for x in a.roads.split(",")]:
            ref = None
            for items in [int(x) for x in a.items.split(",")]:
                path = os.path.join(tmp, f"level-{int(length)}-{items}.json")
                with open(path, "w") as f:
                    json.dump(level(length, items), f)
                load, peak = best(a.runner, ["--level", path, "--seconds", "0.0167"], a.repeats)
                play, peak2 = best(a.runner, ["--level", path, "--autoplay", "--seconds",
                                              str(a.seconds)], 1)
                if ref is None:
                    ref = load
                extra = load - ref
                per = f"{extra / items * 1e6:.1f} µs" if items else "—"
                print(f"| {int(length)} | {items:,} | {load * 1000:.0f} ms | {extra * 1000:.0f} ms "
                      f"| {per} | {play:.2f} s | {max(peak, peak2):.0f} |", flush=True)


if __name__ == "__main__":
    main()
