#!/usr/bin/env python3
"""Makes the shipped level files content/levels/<Name>.json the way a designer does: a scripted
editing session in the editor's design scene (`runner sim --edit`), typed roads, height keys,
build mode, item selection with the wheel and left clicks on placement tiles, then Save.

The session of each level is written to content/inputs/Edit<Name>.json and replayed to make the
file; tests replay it again and compare, so the shipped file is always what the session makes.

Clicks are real pixel positions: for each build-mode visit the session so far is run once with a
state dump, the tile nearest to each wanted spot is looked up, and its position is projected
through the editor camera into the screen. Usage: tools/make_edited_levels.py [build/bin/runner]
"""
import json
import math
import os
import subprocess
import sys
import tempfile

from content_files import CONTENT, read, write

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
SCREEN = (1280, 720)
FRAME = 1.0 / 60
STEP = 0.02  # the fixed physics step, in which the fly camera moves

ITEMS = ["NaturalItem", "HarmfulItem", "BlockObstacle", "SmogCloud", "BreakableObstacle"]

# Per level: phases of road keys ("w" forward, "a" left, "d" right, "s" backward, "^N" the last
# point raised by N tenths with the up arrow, "v N" lowered, "_" Space: the next road starts
# from the raised point), each followed by a visit to build mode placing items on the roads just
# laid: (item, distance back from the road's end, lane offset). The editor takes no item past
# the finish line, 5 units before the end as the road stands when it is placed.
LEVELS = [
    {
        "name": "Level4",
        "phases": [
            {"roads": "ww", "place": [("NaturalItem", 30, 1.5), ("NaturalItem", 24, 1.5),
                                      ("HarmfulItem", 18, -1.5), ("NaturalItem", 10, 0)]},
            {"roads": "dw", "place": [("BlockObstacle", 14, 0), ("NaturalItem", 14, -1.5),
                                      ("HarmfulItem", 6, 1.5)]},
            {"roads": "aw^20_", "place": [("SmogCloud", 24, 0), ("NaturalItem", 16, 1.5),
                                          ("BreakableObstacle", 8, -1.5)]},
            {"roads": "ww", "place": [("NaturalItem", 34, 0), ("HarmfulItem", 26, -1.5),
                                      ("NaturalItem", 18, 1.5), ("BlockObstacle", 12, 1.5)]},
        ],
    },
    {
        "name": "Level5",
        "phases": [
            {"roads": "ww", "place": [("HarmfulItem", 30, 0), ("NaturalItem", 24, -1.5),
                                      ("NaturalItem", 16, 1.5)]},
            {"roads": "aw", "place": [("BreakableObstacle", 16, 1.5), ("NaturalItem", 10, 0),
                                      ("SmogCloud", 8, -1.5)]},
            {"roads": "ww", "place": [("NaturalItem", 32, 1.5), ("BlockObstacle", 24, 0),
                                      ("HarmfulItem", 16, -1.5), ("NaturalItem", 8, 0)]},
            {"roads": "dwv15_", "place": [("NaturalItem", 24, 0), ("HarmfulItem", 16, 1.5),
                                          ("BreakableObstacle", 10, 0), ("NaturalItem", 7, -1.5)]},
            {"roads": "w", "place": [("NaturalItem", 14, 1.5), ("NaturalItem", 8, 1.5)]},
        ],
    },
]

DIRS = {"w": (0, 0, 1), "a": (-1, 0, 0), "d": (1, 0, 0), "s": (0, 0, -1)}


class Road:
    """The editor's road geometry, to know where each road lies (straight legs; the path's
    corners are rounded, which the tile look-up allows for)."""

    def __init__(self):
        self.points = [(0.0, 0.0, 0.0), (0.0, 0.0, 20.0)]  # the start-up road
        self.start = self.points[-1]
        self.last_dir = DIRS["w"]

    def add(self, key):
        d = DIRS[key]
        s = self.start
        if d != self.last_dir:
            s = tuple(a + b * 20 for a, b in zip(s, self.last_dir))
            self.points.append(s)
            s = tuple(a + b * 20 for a, b in zip(s, d))
            self.points.append(s)
        s = tuple(a + b * 20 for a, b in zip(s, d))
        self.points.append(s)
        self.start, self.last_dir = s, d

    def raise_last(self, dy):
        x, y, z = self.points[-1]
        self.points[-1] = (x, y + dy, z)

    def back_from_end(self, distance, lane):
        """The point `distance` units back along the road from its end, `lane` units to the
        right of it."""
        pts = self.points
        for a, b in zip(reversed(pts[:-1]), reversed(pts[1:])):
            leg = math.dist(a, b)
            if distance <= leg:
                t = 1 - distance / leg
                p = [a[i] + (b[i] - a[i]) * t for i in range(3)]
                f = [(b[i] - a[i]) / leg for i in range(3)]
                right = (f[2], 0, -f[0])  # y up, z forward, x right
                return (p[0] + right[0] * lane, p[1], p[2] + right[2] * lane)
            distance -= leg
        raise ValueError("past the road's start")


class Session:
    def __init__(self):
        self.events = []
        self.t = 0.5
        self.selected = 0

    def wait(self, seconds):
        self.t = round(self.t + seconds, 4)

    def key(self, name, frames=3):
        self.events.append({"t": self.t, "key": name, "action": "down"})
        self.events.append({"t": round(self.t + frames * FRAME, 4), "key": name, "action": "up"})
        self.wait(frames * FRAME + 0.1)

    def hold(self, name, seconds):
        self.events.append({"t": self.t, "key": name, "action": "down"})
        self.events.append({"t": round(self.t + seconds, 4), "key": name, "action": "up"})
        self.wait(seconds + 0.1)

    def fly(self, camera, target):
        """Flies the build-mode camera (0.5 units per physics step along its own axes) so that
        `target` is about the middle of the screen: sideways with D and A, and along its up
        axis, which a camera pitched down points mostly forward, with E and Q."""
        pos, rot, _ = camera
        up = rotate(rot, (0, 1, 0))
        forward = rotate(rot, (0, 0, 1))
        # Where the view's centre meets the ground, ahead of the camera.
        ahead = (pos[1] - target[1]) * forward[2] / -forward[1]
        dx = target[0] - pos[0]
        dz = (target[2] - ahead) - pos[2]
        if abs(dx) > 1:
            self.hold("d" if dx > 0 else "a", abs(dx) / 0.5 * STEP)
        if abs(dz) > 1:
            self.hold("e" if dz > 0 else "q", abs(dz) / (0.5 * up[2]) * STEP)

    def select(self, item):
        want = ITEMS.index(item)
        while self.selected != want:
            self.events.append({"t": self.t, "scroll": 0.1})
            self.selected = (self.selected + 1) % len(ITEMS)
            self.wait(0.05)

    def click(self, x, y):
        self.events.append({"t": self.t, "pointer": "down", "x": x, "y": y})
        self.events.append({"t": round(self.t + 0.05, 4), "pointer": "up"})
        self.wait(0.15)

    def timeline(self, extra=()):
        return {"screen": list(SCREEN), "events": self.events + list(extra)}


def run(runner, timeline, seconds=None, dump=None, out=None):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "t.json")
        with open(path, "w") as f:
            json.dump(timeline, f)
        cmd = [runner, "sim", "--edit", "--input", path, "--out", out or os.path.join(tmp, "l.json")]
        if seconds is not None:
            cmd += ["--seconds", str(seconds)]
        if dump:
            cmd += ["--dump-state", dump]
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)


def rotate(q, v):
    x, y, z, w = q
    # v' = q v q*, expanded.
    tx, ty, tz = 2 * (y * v[2] - z * v[1]), 2 * (z * v[0] - x * v[2]), 2 * (x * v[1] - y * v[0])
    return (v[0] + w * tx + y * tz - z * ty, v[1] + w * ty + z * tx - x * tz,
            v[2] + w * tz + x * ty - y * tx)


def project(camera, point):
    pos, rot, fov = camera
    inv = (-rot[0], -rot[1], -rot[2], rot[3])
    p = rotate(inv, tuple(a - b for a, b in zip(point, pos)))
    if p[2] <= 0.5:
        return None
    tan_v = math.tan(math.radians(fov) / 2)
    aspect = SCREEN[0] / SCREEN[1]
    nx, ny = p[0] / p[2] / (tan_v * aspect), p[1] / p[2] / tan_v
    return ((nx + 1) / 2 * SCREEN[0], (1 - ny) / 2 * SCREEN[1])


def state(dump_file):
    with open(dump_file) as f:
        objects = json.load(f)["objects"]
    tiles, camera = [], None
    for o in objects:
        if o["tag"] == "Tile" and o["activeInScene"]:
            tiles.append(tuple(o["position"]))
        for b in o["behaviours"]:
            if b["type"] == "CameraController":
                cam = next(c for c in o["behaviours"] if c["type"] == "Camera")
                camera = (tuple(o["position"]), tuple(o["rotation"]), cam["fields"]["fieldOfView"])
    return tiles, camera


def dump_state(runner, s):
    with tempfile.TemporaryDirectory() as tmp:
        dump = os.path.join(tmp, "state.json")
        run(runner, s.timeline(), seconds=s.t, dump=dump)
        return state(dump)


def session_for(level, runner):
    road, s = Road(), Session()
    for phase in level["phases"]:
        keys = phase["roads"]
        i = 0
        while i < len(keys):
            k = keys[i]
            if k in DIRS:
                road.add(k)
                s.key(k)
                i += 1
            elif k in "^v":
                j = i + 1
                while j < len(keys) and keys[j].isdigit():
                    j += 1
                n = int(keys[i + 1:j])
                # Held for n frames: a tenth of a unit each.
                s.key("up" if k == "^" else "down", frames=n)
                road.raise_last((n if k == "^" else -n) / 10)
                i = j
            elif k == "_":
                s.key("space")
                road.start = road.points[-1]
                i += 1
            else:
                raise ValueError(k)
        s.key("tab")
        wants = [road.back_from_end(back, lane) for _, back, lane in phase["place"]]
        centre = [sum(w[i] for w in wants) / len(wants) for i in range(3)]
        s.fly(dump_state(runner, s)[1], centre)
        tiles, camera = dump_state(runner, s)
        used = set()
        for (item, _, _), want in zip(phase["place"], wants):
            best = min((t for t in tiles if t not in used), key=lambda t: math.dist(t, want))
            if math.dist(best, want) > 2.5:
                raise SystemExit(f"{level['name']}: no tile near {want} (nearest {best})")
            used.add(best)
            at = project(camera, best)
            if not at or not (40 < at[0] < SCREEN[0] - 40 and 90 < at[1] < SCREEN[1] - 90):
                raise SystemExit(f"{level['name']}: the tile at {best} is off screen ({at})")
            s.select(item)
            s.click(round(at[0], 1), round(at[1], 1))
        s.key("tab")
    s.events.append({"t": s.t, "call": "SplineTest.Save"})
    return s.timeline()


def main():
    runner = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bin", "runner")
    os.makedirs(os.path.join(CONTENT, "levels"), exist_ok=True)
    for level in LEVELS:
        timeline = session_for(level, runner)
        write(f"inputs/Edit{level['name']}.json", timeline)
        rel = f"levels/{level['name']}.json"
        out = os.path.join(CONTENT, rel)
        run(runner, timeline, out=out)
        saved = read(rel)
        placed = sum(len(lst["positions"]) for lst in saved["items"])
        wanted = sum(len(p["place"]) for p in level["phases"])
        if placed != wanted:
            raise SystemExit(f"{level['name']}: {placed} items saved, {wanted} placed")
        print(f"{out}: {len(saved['roads'])} roads, {placed} items")


if __name__ == "__main__":
    main()
