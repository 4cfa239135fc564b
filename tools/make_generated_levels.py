#!/usr/bin/env python3
"""Makes the shipped generated levels and the build list: forty levels in rising difficulty, the
hand-made ones first, the lawn every tenth level, and between them levels of the generator
(tools/level_generator.py) each proved by the demo (tools/level_proof.py) before it ships.

For each generated place the difficulty rises evenly from 0 to 1; the seed is the place's first
that keeps the generator's rules and that the demo wins without touching an obstacle (and, on the
easier half of the list, with the green finale). A seed that fails is reported with its reason
and the next one is tried. The levels are proved side by side.

Writes content/levels/Level<N>.json (N is the level's place in the list), the lawn's copies
content/levels/Lawn<N>.json (a scene may stand only once in the list), content/build.json, the
record tools/generated_levels.json (each level's seed and difficulty, which tests make again and
compare, and its figures), and prints the figures table of docs/levels.md.

usage: tools/make_generated_levels.py [build/bin/runner]
"""
import concurrent.futures
import json
import os
import shutil
import sys
import time

import level_generator as gen
import level_proof
from content_files import CONTENT, write

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
LEVELS = 40
HAND_MADE = ["scenes/Level1.json", "scenes/Level2.json", "scenes/Level3.json",
             "levels/Level4.json", "levels/Level5.json"]
LAWN = "scenes/Lawn.json"
LAWN_EVERY = 10
EASIER_HALF = LEVELS // 2  # up to here the demo must reach the green finale
TRIES = 20


def layout():
    """The list of levels 1 to LEVELS: a path, or the generator's difficulty for its place."""
    places = {}
    for n in range(1, LEVELS + 1):
        if n <= len(HAND_MADE):
            places[n] = HAND_MADE[n - 1]
        elif n % LAWN_EVERY == 0:
            places[n] = LAWN if n == LAWN_EVERY else "levels/Lawn%d.json" % n
    generated = [n for n in range(1, LEVELS + 1) if n not in places]
    for i, n in enumerate(generated):
        places[n] = round(i / (len(generated) - 1), 4)
    return places


def make(runner, n, difficulty, props):
    """The first seed of place n that keeps the rules and the demo proves, with its figures and
    the seeds turned down on the way, each with its reason."""
    rejected = []
    out = os.path.join(CONTENT, "levels", "Level%d.json" % n)
    for attempt in range(TRIES):
        seed = 1000 * n + attempt
        start = time.monotonic()
        doc = gen.generate(seed, difficulty, props)
        problems = gen.check(doc)
        made = time.monotonic() - start
        if problems:
            rejected.append((seed, "rules: " + problems[0]))
            continue
        tmp = out + ".tmp"
        with open(tmp, "w") as f:
            f.write(gen.text(doc))
        failure, figures = level_proof.prove(runner, tmp, n <= EASIER_HALF)
        if failure:
            os.remove(tmp)
            rejected.append((seed, "demo: " + failure))
            continue
        os.replace(tmp, out)
        road = gen.road_of(doc)
        figures.update(seed=seed, generate=made, length=road.length, turns=len(road.corners),
                       narrowest=gen.narrowest(doc),
                       obstacles=sum(len(l["positions"]) for l in doc["items"]
                                     if l["template"] in gen.OBSTACLES))
        return figures, rejected
    raise SystemExit("Level%d (difficulty %g): no seed of %d proved: %s" % (
        n, difficulty, TRIES, "; ".join("%d %s" % r for r in rejected)))


def main():
    runner = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                             os.path.join(ROOT, "build", "bin", "runner"))
    places = layout()
    lawn = os.path.join(CONTENT, LAWN)
    for n, p in places.items():
        if isinstance(p, str) and p.startswith("levels/Lawn"):
            shutil.copyfile(lawn, os.path.join(CONTENT, p))
    jobs = {n: d for n, d in places.items() if not isinstance(d, str)}
    # The prop sets take turns, so neighbouring levels look apart.
    props = {n: gen.PROP_SETS[i % len(gen.PROP_SETS)][0] for i, n in enumerate(jobs)}
    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
        done = {n: pool.submit(make, runner, n, d, props[n]) for n, d in jobs.items()}
        results = {n: f.result() for n, f in done.items()}
    scenes = ["scenes/Boot.json"] + [
        places[n] if isinstance(places[n], str) else "levels/Level%d.json" % n
        for n in range(1, LEVELS + 1)]
    # Generation timed again one level at a time: the threads above share one interpreter.
    for n, d in jobs.items():
        start = time.monotonic()
        gen.check(gen.generate(results[n][0]["seed"], d, props[n]))
        results[n][0]["generate"] = time.monotonic() - start
    write("build.json", {"scenes": scenes})
    record = [{"level": n, "file": "levels/Level%d.json" % n, "seed": results[n][0]["seed"],
               "difficulty": d, "props": props[n]} for n, d in jobs.items()]
    with open(os.path.join(HERE, "generated_levels.json"), "w") as f:
        json.dump({"levels": record}, f, indent=1)
        f.write("\n")
    print("| level | difficulty | seed | props | length (units) | turns | obstacles | per 100 units "
          "| narrowest passage "
          "| generation and check (ms) | proof (ms) | play (s) | finale | best balance |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for n, d in jobs.items():
        f, rejected = results[n]
        print("| %d | %.3f | %d | %s | %d | %d | %d | %.1f | %.2f | %.0f | %.0f | %.1f | %s | %d |" % (
            n, d, f["seed"], props[n], f["length"], f["turns"], f["obstacles"],
            100 * f["obstacles"] / f["length"], f["narrowest"], 1000 * f["generate"], 1000 * f["proof"],
            f["seconds"], f["finale"], f["balance"]))
        for seed, why in rejected:
            print("  Level%d: seed %d turned down: %s" % (n, seed, why), file=sys.stderr)


if __name__ == "__main__":
    main()
