#!/usr/bin/env python3
"""Writes a level file (the editor's format) from a seed and a difficulty, and checks the rules a
shipped level keeps. The same seed and difficulty give the same bytes.

usage: tools/level_generator.py --seed N --difficulty D [--props SET] --out FILE
       tools/level_generator.py --check FILE

Exits 1 naming the broken rule when a level fails its check, 2 on a wrong argument or a file the
check cannot read (not a level, or a road off the editor's four headings).

The difficulty (0 to 1) sets, through `params`:
  seconds        the road's length in seconds of running: 30 + 30 D (the shell runs at 10 units/s)
  legLength      the range of a leg's length between turns or rises: 110-150 units at 0, 40-70 at 1
  turnChance     the chance a leg ends in a turn rather than only a change of slope: 0.35 to 0.9
  maxGrade       the steepest slope of a leg: 0.02 to 0.09 (rise over length)
  obstaclesPer100  obstacle rows per 100 units of road: 1.2 to 5
  doubleRows     the share of rows with two obstacles, leaving a single lane: 0 to 0.8
  room           the clearance the free lane leaves beside the line a good run takes, beyond
                 touching: 1.3 at 0 down to 0.5 at 1 (the demo keeps 0.3)
  harmfulRatio   "Harmful" items per "Natural" one: 0.2 to 1.2
  naturalsPer100 "Natural" items per 100 units: 5.5 to 2
  reach          how far to the side the line (and the items on it) goes: 1.2 to 2.1 (steering
                 stops at 2.3)
  hold           how long the line stays on a lane before it moves: 24-36 units at 0, 10-16 at 1;
                 an obstacle row stands in the middle of a hold, so this bounds the rows' spacing
"""
import argparse
import json
import math
import os
import random
import sys


SPEED = 10.0  # the shell's run speed, units per second
STEER = 2.3  # how far either side of the path the character steers
RADIUS = 0.45  # the character's collider
# The sideways speed a good run may need: the demo's planner assumes 2 units/s, below the 4.5 the
# steering gives for a lane change; the line asks for less so the checks keep a margin.
LINE_SPEED = 1.6
CHECK_SPEED = 2.0
# Clearances the checks demand beyond touching, as the demo keeps them.
OBSTACLE_SIDE = 0.3
OBSTACLE_ALONG = 0.6
FINISH_BACK = 5.0  # the finish line stands this far before the road's end
FREE_START = 60.0  # no obstacle in the first 60 units
CORNER_CLEAR = 4.0  # nothing placed this close to a corner, where the path rounds it
START_BALANCE, POINT, GREEN_BAND = 50, 10, 60

NATURAL = "templates/items/NaturalItem.json"
HARMFUL = "templates/items/HarmfulItem.json"
BLOCK = "templates/hazards/BlockObstacle.json"
SMOG = "templates/items/SmogCloud.json"
BREAKABLE = "templates/hazards/BreakableObstacle.json"
END_PLATFORM = "templates/editor/EndPlatform.json"
# The editor's own items, in its order: it saves every one of these lists, then the lists it
# carried unchanged (the props), so a level written in this order saves back the same.
EDITOR_ITEMS = [NATURAL, HARMFUL, BLOCK, SMOG, BREAKABLE]
SMOG_LIFT = 2.0  # the editor floats the smog cloud this high
END_LIFT = 0.1
ITEM_LIFT = 0.05  # the editor's tiles stand this high over the road
# Sideways and along half-sizes of each thing's trigger (from the templates).
EXTENT = {NATURAL: (0.5, 0.5), HARMFUL: (0.5, 0.5), SMOG: (0.6, 0.6), BLOCK: (0.8, 0.4),
          BREAKABLE: (0.8, 0.3)}
OBSTACLES = (BLOCK, BREAKABLE)
TAGGED = (NATURAL, HARMFUL, SMOG)

# Prop sets beside the road, so levels look apart: the kinds and how densely they stand.
PROP_SETS = [
    ("grove", ["templates/world/Tree.json", "templates/world/Bush.json"]),
    ("meadow", ["templates/world/Flower.json", "templates/world/Bush.json"]),
    ("rocks", ["templates/world/Rock.json", "templates/world/Bush.json"]),
    ("orchard", ["templates/world/BlendTree.json", "templates/world/Flower.json"]),
    ("works", ["templates/world/BarrelProp.json", "templates/world/Rock.json"]),
]

DIRECTION_OF = {(0, 1): "forward", (-1, 0): "left", (1, 0): "right", (0, -1): "backward"}
H = 0.7071068
YAW = {(0, 1): [0.0, 0.0, 0.0, 1.0], (-1, 0): [0.0, -H, 0.0, H], (1, 0): [0.0, H, 0.0, H]}


def lerp(a, b, t):
    return a + (b - a) * t


def params(d):
    """The difficulty's figures (see the module's notes)."""
    return {
        "seconds": 30 + 30 * d,
        "legLength": (round(lerp(110, 40, d)), round(lerp(150, 70, d))),
        "turnChance": lerp(0.35, 0.9, d),
        "maxGrade": lerp(0.02, 0.09, d),
        "obstaclesPer100": lerp(1.2, 5.0, d),
        "doubleRows": lerp(0.0, 0.8, d),
        "room": lerp(1.3, 0.5, d),
        "harmfulRatio": lerp(0.2, 1.2, d),
        "naturalsPer100": lerp(5.5, 2.0, d),
        "reach": lerp(1.2, 2.1, d),
        "hold": (round(lerp(24, 10, d)), round(lerp(36, 16, d))),
    }


def short(v):
    """v with at most six significant digits, so the file reads back from 32-bit floats and the
    editor writes it out again as the same text."""
    digits = max(0, 5 - int(math.floor(math.log10(abs(v))))) if v else 0
    return round(v, min(digits, 4)) + 0.0


def vec(v):
    return [short(c) for c in v]


class Road:
    """Legs joined at corners; distance s along it and offset x to its right give a world place.
    Each corner has points 1 unit either side, so the path rounds it only there and runs straight
    everywhere else."""

    def __init__(self, legs):
        self.legs = []  # (start s, length, start point, direction, grade)
        p, s = (0.0, 0.0, 0.0), 0.0
        for direction, length, rise in legs:
            self.legs.append((s, float(length), p, direction, rise / length))
            p = (p[0] + direction[0] * length, p[1] + rise, p[2] + direction[1] * length)
            s += length
        self.length = s
        self.corners = [leg[0] for leg in self.legs[1:]]

    def leg_at(self, s):
        for leg in reversed(self.legs):
            if s >= leg[0]:
                return leg
        return self.legs[0]

    def place(self, s, x):
        s0, _, p, (dx, dz), grade = self.leg_at(s)
        t = s - s0
        right = (dz, -dx)
        return (p[0] + dx * t + right[0] * x, p[1] + grade * t, p[2] + dz * t + right[1] * x)

    def frame(self, pos):
        """(s, x) of a world position, from the leg it stands beside."""
        best = None
        for s0, length, p, (dx, dz), _ in self.legs:
            rx, rz = pos[0] - p[0], pos[2] - p[2]
            t = rx * dx + rz * dz
            x = rx * dz - rz * dx
            off = max(0.0, -t, t - length)
            if best is None or (off, abs(x)) < best[0]:
                best = ((off, abs(x)), (s0 + min(max(t, 0), length), x))
        return best[1]

    def points(self):
        out = [(0.0, 0.0, 0.0)]
        for i, (s0, length, p, _, _) in enumerate(self.legs):
            last = i == len(self.legs) - 1
            marks = [t for t in range(20, int(length), 20) if 1 < t < length - 1]
            marks = ([1.0] if i > 0 else []) + marks + ([length - 1] if not last else []) + [length]
            for t in marks:
                out.append(self.place(s0 + t, 0.0))
        return out

    def near_corner(self, s, clear=CORNER_CLEAR):
        return any(abs(s - c) < clear for c in self.corners)


def lay_legs(rng, p):
    total = round(SPEED * p["seconds"] / 10) * 10
    lo, hi = p["legLength"]
    legs, heading, s, y = [], (0, 1), 0, 0
    first = max(FREE_START + 20, lo)
    while s < total:
        length = first if not legs else rng.randrange(lo, hi + 1, 10)
        if total - s - length < 50:
            length = total - s  # the last leg holds the finish and the end platform
        elif heading != (0, 1) and rng.random() < 0.5:
            length = min(length, 60)
        grade = 0.0 if not legs or s + length >= total else rng.uniform(-1, 1) * p["maxGrade"]
        rise = round(grade * length)
        # Keep the road above the water and below the sky.
        if not -6 <= y + rise <= 20:
            rise = -rise
        if legs and s + length >= total:
            rise = 0
        if legs:
            turn = rng.random() < p["turnChance"] or heading != (0, 1)
            if turn:
                # Never back: a side leg always turns forward again, so the road never crosses.
                heading = (rng.choice((-1, 1)), 0) if heading == (0, 1) else (0, 1)
        legs.append((heading, length, rise))
        s += length
        y += rise
    return legs


def good_line(rng, road, p, end):
    """The sideways place of a good run at every unit of the road: holds on lanes, moves between
    them no faster than LINE_SPEED."""
    reach = p["reach"]
    lanes = sorted({0.0, -1.5, 1.5, -reach, reach})
    line = [0.0] * (int(end) + 2)
    s, x = 0, 0.0
    holds = []
    while s < end:
        hold = rng.randint(*p["hold"])
        holds.append((s, s + hold, x))
        for i in range(s, min(s + hold, len(line))):
            line[i] = x
        s += hold
        # Mostly to a neighbouring lane: a long move leaves no room for a row.
        i = lanes.index(x)
        near = [lanes[j] for j in (i - 1, i + 1) if 0 <= j < len(lanes)]
        target = rng.choice(near if rng.random() < 0.8 else [l for l in lanes if l != x])
        move = int(math.ceil(abs(target - x) / (LINE_SPEED / SPEED)))
        for i in range(move):
            if s + i < len(line):
                line[s + i] = x + (target - x) * (i + 1) / move
        s += move
        x = target
    for i in range(s, len(line)):
        line[i] = x
    return line, holds


def generate(seed, difficulty, props=None):
    """The level file's document for a seed and a difficulty; the props beside the road are the
    named set of PROP_SETS, or one the seed picks."""
    if not 0 <= difficulty <= 1:
        raise ValueError("the difficulty runs from 0 to 1")
    p = params(difficulty)
    rng = random.Random("%d:%.4f" % (seed, difficulty))
    road = Road(lay_legs(rng, p))
    end = road.length - FINISH_BACK - 4
    line, holds = good_line(rng, road, p, end)
    placed = {t: [] for t in EDITOR_ITEMS}

    def put(template, s, x):
        s0, _, _, direction, _ = road.leg_at(s)
        pos = list(road.place(s, x))
        pos[1] += SMOG_LIFT if template == SMOG else ITEM_LIFT
        placed[template].append((s, x, pos, YAW[direction]))

    # Obstacle rows on the middle of the line's holds, away from corners and the start.
    rows = []
    spacing = 100 / p["obstaclesPer100"]
    next_row = FREE_START + 5
    for h0, h1, x in holds:
        mid = (h0 + h1) / 2
        if mid < next_row or mid > end - 5 or road.near_corner(mid, 7):
            continue
        lanes = [c for c in (-2.2, -1.8, -0.9, 0.0, 0.9, 1.8, 2.2) if abs(c - x) >= 0.8 + RADIUS + p["room"]]
        if not lanes:
            continue
        first = rng.choice(lanes)
        put(rng.choice(OBSTACLES), mid, first)
        others = [c for c in lanes if abs(c - first) >= 1.8]
        if others and rng.random() < p["doubleRows"]:
            put(rng.choice(OBSTACLES), mid, rng.choice(others))
        rows.append(mid)
        next_row = mid + spacing * rng.uniform(0.6, 1.0)

    def clear_of_rows(s, gap=3.0):
        return all(abs(s - r) >= gap for r in rows)

    # "Natural" items on the line; "Harmful" ones beside it, where drifting off it costs.
    step = 100 / p["naturalsPer100"]
    s = 20.0
    while s < end:
        if clear_of_rows(s) and not road.near_corner(s):
            put(NATURAL, s, line[int(s)])
        s += step * rng.uniform(0.7, 1.3)
    s = 25.0
    while s < end:
        i = int(s)
        near = [line[min(max(i + k, 0), len(line) - 1)] for k in range(-2, 3)]
        side = [c for c in (-2.2, -1.5, -0.75, 0.0, 0.75, 1.5, 2.2)
                if all(abs(c - x) >= 1.6 for x in near)]
        if side and clear_of_rows(s) and not road.near_corner(s):
            put(SMOG if rng.random() < 0.3 else HARMFUL, s, rng.choice(side))
        s += step / p["harmfulRatio"] * rng.uniform(0.7, 1.3)

    # Props beside the road, of the level's own kinds.
    picked = PROP_SETS[rng.randrange(len(PROP_SETS))]
    kinds = dict(PROP_SETS)[props] if props else picked[1]
    props = {k: [] for k in kinds}
    s = 8.0
    while s < end:
        if not road.near_corner(s, 8):
            side = rng.choice((-1, 1))
            x = side * rng.uniform(4.5, 7.5)
            s0, _, _, direction, _ = road.leg_at(s)
            props[rng.choice(kinds)].append((road.place(s, x), YAW[direction]))
        s += rng.uniform(9, 16)

    def poses(entries):
        return [{"position": vec(pos), "rotation": rot} for pos, rot in entries]

    items = [{"template": t, "positions": poses((e[2], e[3]) for e in sorted(placed[t]))}
             for t in EDITOR_ITEMS]
    items += [{"template": k, "positions": poses(props[k])} for k in kinds if props[k]]
    legs = road.legs
    points = [vec(pt) for pt in road.points()]
    last = points[-1]
    # The end platform where the editor's Save puts it: over the last point, unturned.
    plat = [last[0], short(float_sum(last[1], END_LIFT)), last[2]]
    return {
        "format": 1,
        "kind": "level",
        "roads": [{"direction": DIRECTION_OF[d], "length": int(length), "rise": int(round(g * length))}
                  for _, length, _, d, g in legs],
        "points": points,
        "endPlatform": {"position": plat, "rotation": [0.0, 0.0, 0.0, 1.0], "template": END_PLATFORM},
        "items": items,
    }


def float_sum(a, b):
    """a + b as 32-bit floats add them, written back shortest."""
    import struct
    f = struct.unpack("f", struct.pack("f", struct.unpack("f", struct.pack("f", a))[0] +
                                       struct.unpack("f", struct.pack("f", b))[0]))[0]
    for digits in range(1, 10):
        r = float("%.*g" % (digits, f))
        if struct.pack("f", r) == struct.pack("f", f):
            return r
    return f


def text(doc):
    """The file's bytes, laid out as the game's writer lays them."""
    return json.dumps(doc, indent=1) + "\n"


# ---- the rules ----

def things(doc, road):
    """Every placed thing as (template, s range, x range)."""
    out = []
    for lst in doc["items"]:
        t = lst["template"]
        ex, ez = EXTENT.get(t, (0.5, 0.5))
        for pose in lst["positions"]:
            s, x = road.frame(pose["position"])
            out.append((t, s - ez, s + ez, x - ex, x + ex))
    return out


class NotALevel(ValueError):
    pass


def shape_of(doc):
    """Refuses what the check cannot read, saying where: the rest it takes on trust, since the
    game's own reader is the judge of a level file."""
    def number(v):
        return isinstance(v, (int, float)) and not isinstance(v, bool) and math.isfinite(v)

    def point(v, where):
        if not (isinstance(v, list) and len(v) == 3 and all(number(c) for c in v)):
            raise NotALevel("at %s: expected [x, y, z]" % where)

    if not isinstance(doc, dict) or doc.get("kind") != "level":
        raise NotALevel("not a level file (no \"kind\": \"level\")")
    pts = doc.get("points")
    if not isinstance(pts, list) or len(pts) < 2:
        raise NotALevel("at /points: expected a list of at least 2 points")
    for i, p in enumerate(pts):
        point(p, "/points/%d" % i)
    items = doc.get("items")
    if not isinstance(items, list):
        raise NotALevel("at /items: expected a list")
    for k, lst in enumerate(items):
        if not isinstance(lst, dict) or not isinstance(lst.get("template"), str) or \
                not isinstance(lst.get("positions"), list):
            raise NotALevel("at /items/%d: expected a template and its positions" % k)
        for i, pose in enumerate(lst["positions"]):
            point(pose.get("position") if isinstance(pose, dict) else None,
                  "/items/%d/positions/%d/position" % (k, i))


def road_of(doc):
    """The legs of a level's points: straight runs between the places its heading turns."""
    shape_of(doc)
    pts = [p for i, p in enumerate(doc["points"])
           if i == 0 or (p[0], p[2]) != (doc["points"][i - 1][0], doc["points"][i - 1][2])]
    if len(pts) < 2:
        raise NotALevel("at /points: the road has no length across the ground")
    merged = [pts[0]]
    for a, b, c in zip(pts, pts[1:], pts[2:]):
        d1 = (b[0] - a[0], b[2] - a[2])
        d2 = (c[0] - b[0], c[2] - b[2])
        if abs(d1[0] * d2[1] - d1[1] * d2[0]) > 1e-6:
            merged.append(b)
    merged.append(pts[-1])
    legs = []
    for i, (a, b) in enumerate(zip(merged, merged[1:])):
        n = math.hypot(b[0] - a[0], b[2] - a[2])
        d = ((b[0] - a[0]) / n, (b[2] - a[2]) / n)
        if min(abs(d[0]), abs(d[1])) > 1e-4:
            raise NotALevel("the road leaves the grid's four headings after %s: the check knows "
                            "only roads the editor's way, forward, left, right and back" % (a,))
        legs.append(((round(d[0]), round(d[1])), n, b[1] - a[1]))
    return Road(legs)


def narrowest(doc):
    """The narrowest passage past the obstacles, in units: at each place an obstacle stands, the
    widest stretch of road the character's middle can take keeping the demo's clearances, and
    of those the least. The smaller, the finer the steering a level asks for."""
    road = road_of(doc)
    dx = 0.05
    xs = [-STEER + i * dx for i in range(int(round(2 * STEER / dx)) + 1)]
    rows = [(s0, s1, x0, x1) for t, s0, s1, x0, x1 in things(doc, road) if t in OBSTACLES]
    least = 2 * STEER
    for s0, s1, _, _ in rows:
        s = (s0 + s1) / 2
        here = [r for r in rows if r[0] - RADIUS - OBSTACLE_ALONG <= s <= r[1] + RADIUS + OBSTACLE_ALONG]
        run = best = 0
        for x in xs:
            blocked = any(x0 - RADIUS - OBSTACLE_SIDE <= x <= x1 + RADIUS + OBSTACLE_SIDE
                          for _, _, x0, x1 in here)
            run = 0 if blocked else run + 1
            best = max(best, run)
        least = min(least, max(0, best - 1) * dx)
    return round(least, 2)


def check(doc):
    """The broken rules of a level document, each a line of text; empty when it keeps them all."""
    problems = []
    road = road_of(doc)
    # The finish stands on the last leg, which is level: 5 units before the end, there too.
    finish = road.length - FINISH_BACK
    all_things = things(doc, road)
    for t, s0, s1, x0, x1 in all_things:
        where = "%s at %.1f units, %.2f to the side" % (os.path.basename(t), (s0 + s1) / 2, (x0 + x1) / 2)
        if s1 > finish - 1:
            problems.append("%s: past the finish line (%.1f)" % (where, finish))
        if t in TAGGED and abs((x0 + x1) / 2) > STEER:
            problems.append("%s: out of reach (steering stops at %.1f)" % (where, STEER))
        if t in OBSTACLES + TAGGED and road.near_corner((s0 + s1) / 2, CORNER_CLEAR - 1):
            problems.append("%s: on a corner, where the path rounds" % where)
        if t in OBSTACLES and s0 < FREE_START:
            problems.append("%s: in the first %d units" % (where, FREE_START))
    # A sweep along the road of every place a run can be, moving sideways at most CHECK_SPEED:
    # some place must stay open to the finish, and the best one must end in the green band.
    ds, dx = 0.25, 0.05
    cells = int(round(2 * STEER / dx)) + 1
    move = max(1, int(CHECK_SPEED / SPEED * ds / dx))
    xs = [-STEER + i * dx for i in range(cells)]
    steps = int(finish / ds)
    obstacles = sorted((s0, s1, x0, x1) for t, s0, s1, x0, x1 in all_things if t in OBSTACLES)
    worth = [(s0, s1, x0, x1, POINT if t == NATURAL else -POINT)
             for t, s0, s1, x0, x1 in all_things if t in TAGGED]
    NONE = -10 ** 9
    best = [NONE] * cells
    best[int(round(STEER / dx))] = START_BALANCE
    taken = {}
    for k in range(1, steps + 1):
        s = k * ds
        blocked = [False] * cells
        for s0, s1, x0, x1 in obstacles:
            if s0 - RADIUS - OBSTACLE_ALONG <= s <= s1 + RADIUS + OBSTACLE_ALONG:
                for i, x in enumerate(xs):
                    if x0 - RADIUS - OBSTACLE_SIDE <= x <= x1 + RADIUS + OBSTACLE_SIDE:
                        blocked[i] = True
        nxt = [NONE] * cells
        for i in range(cells):
            if blocked[i]:
                continue
            lo, hi = max(0, i - move), min(cells, i + move + 1)
            nxt[i] = max(best[lo:hi])
        # An item counts once, at its middle, for a run whose body overlaps it there.
        for j, (s0, s1, x0, x1, w) in enumerate(worth):
            mid = (s0 + s1) / 2
            if s - ds < mid <= s:
                for i, x in enumerate(xs):
                    if nxt[i] != NONE and x0 - RADIUS < x < x1 + RADIUS:
                        nxt[i] = max(0, min(100, nxt[i] + w))
        best = nxt
        if max(best) == NONE:
            problems.append("no free lane at %.1f units: the obstacles close the road there" % s)
            return problems
    top = max(best)
    if top < GREEN_BAND:
        problems.append("the best run ends at a balance of %d, short of the green band (%d)" %
                        (top, GREEN_BAND))
    return problems


def main(argv):
    ap = argparse.ArgumentParser(prog="level_generator.py", description=__doc__.split("\n")[0])
    ap.add_argument("--seed", type=int)
    ap.add_argument("--difficulty", type=float)
    ap.add_argument("--props", choices=[name for name, _ in PROP_SETS])
    ap.add_argument("--out")
    ap.add_argument("--check", metavar="FILE")
    a = ap.parse_args(argv)
    if a.check:
        try:
            if not os.path.isfile(a.check):
                raise OSError("not a regular file" if os.path.exists(a.check) else "no such file")
            with open(a.check) as f:
                doc = json.load(f)
        except (OSError, ValueError) as e:
            print("%s: %s" % (a.check, e), file=sys.stderr)
            return 2
        try:
            problems = check(doc)
        except NotALevel as e:
            print("%s: %s" % (a.check, e), file=sys.stderr)
            return 2
        for line in problems:
            print("%s: %s" % (a.check, line), file=sys.stderr)
        return 1 if problems else 0
    if a.seed is None or a.difficulty is None or not a.out:
        ap.error("give --seed, --difficulty and --out (or --check FILE)")
    if a.seed < 0 or not 0 <= a.difficulty <= 1:
        ap.error("--seed is a whole number from 0, --difficulty from 0 to 1")
    doc = generate(a.seed, a.difficulty, a.props)
    problems = check(doc)
    if problems:
        for line in problems:
            print("seed %d difficulty %g: %s" % (a.seed, a.difficulty, line), file=sys.stderr)
        return 1
    try:
        if os.path.exists(a.out) and not os.path.isfile(a.out):
            raise OSError("not a regular file")
        with open(a.out, "w") as f:
            f.write(text(doc))
    except OSError as e:
        print("%s: %s" % (a.out, e.strerror or e), file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
