#!/usr/bin/env python3
"""The level generator over a table of seeds and difficulties: every level keeps the rules (the
generator's own check, and the same rules measured here from the file alone), comes out the same
byte for byte, and gets harder with the difficulty; and the check itself refuses levels that
break each rule."""
import copy
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "..", "..", "tools")
sys.path.insert(0, TOOLS)
import level_generator as gen  # noqa: E402

SEEDS = range(8)
DIFFICULTIES = [0, 0.1, 0.25, 0.4, 0.5, 0.6, 0.75, 0.9, 1]


def placed(doc, road):
    """(template, s, x) of every placed thing."""
    for lst in doc["items"]:
        for pose in lst["positions"]:
            s, x = road.frame(pose["position"])
            yield lst["template"], s, x


class EveryGeneratedLevel(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.levels = {(s, d): gen.generate(s, d) for d in DIFFICULTIES for s in SEEDS}

    def test_keeps_the_rules(self):
        for (seed, d), doc in self.levels.items():
            with self.subTest(seed=seed, difficulty=d):
                self.assertEqual(gen.check(doc), [])
                road = gen.road_of(doc)
                finish = road.length - gen.FINISH_BACK
                for t, s, x in placed(doc, road):
                    self.assertLess(s, finish, t)  # nothing past the finish nor on the platform
                    if t in gen.TAGGED:
                        self.assertLessEqual(abs(x), gen.STEER, t)  # within reach
                    if t in gen.OBSTACLES:
                        self.assertGreaterEqual(s, gen.FREE_START, t)

    def test_lasts_thirty_to_sixty_seconds(self):
        for (seed, d), doc in self.levels.items():
            with self.subTest(seed=seed, difficulty=d):
                seconds = gen.road_of(doc).length / gen.SPEED
                self.assertGreaterEqual(seconds, 30)
                self.assertLessEqual(seconds, 60)
                self.assertAlmostEqual(seconds, 30 + 30 * d, delta=1)

    def test_same_seed_same_bytes(self):
        for seed, d in [(0, 0), (3, 0.5), (7, 1), (123456, 0.37)]:
            with self.subTest(seed=seed, difficulty=d):
                self.assertEqual(gen.text(gen.generate(seed, d)), gen.text(gen.generate(seed, d)))
        self.assertNotEqual(gen.text(gen.generate(1, 0.5)), gen.text(gen.generate(2, 0.5)))

    def test_gets_harder(self):
        def mean(d, measure):
            return sum(measure(self.levels[(s, d)]) for s in SEEDS) / len(SEEDS)

        def obstacles_per_100(doc):
            road = gen.road_of(doc)
            return 100 * sum(t in gen.OBSTACLES for t, _, _ in placed(doc, road)) / road.length

        def turns(doc):
            return len(gen.road_of(doc).corners)

        def tighter(doc):  # the narrowest passage past the obstacles, negated to rise
            return -gen.narrowest(doc)

        for measure in (obstacles_per_100, turns, tighter):
            with self.subTest(measure=measure.__name__):
                figures = [mean(d, measure) for d in (0, 0.5, 1)]
                self.assertLess(figures[0], figures[1])
                self.assertLess(figures[1], figures[2])

    def test_the_narrowest_passage(self):
        # Blocks (1.6 wide) on a straight road; the middle keeps 0.45 + 0.3 from each, within 2.3.
        cases = [([(150, 0)], 0.75), ([(150, -1.2)], 1.95), ([(150, 0), (150.5, 1.8)], 0.75),
                 ([(150, -1.8), (150, 1.8)], 0.5), ([(150, -1.8), (190, 1.8)], 2.55)]
        for blocks, want in cases:
            with self.subTest(blocks=blocks):
                doc = gen.generate(0, 0, "grove")
                road = gen.road_of(doc)
                for lst in doc["items"]:
                    if lst["template"] in gen.OBSTACLES:
                        lst["positions"] = []
                lst = next(l for l in doc["items"] if l["template"] == gen.BLOCK)
                lst["positions"] = [{"position": list(road.place(s, x)),
                                     "rotation": [0.0, 0.0, 0.0, 1.0]} for s, x in blocks]
                self.assertAlmostEqual(gen.narrowest(doc), want, delta=0.11)


def obstacle(template, pos):
    return template, {"position": pos, "rotation": [0.0, 0.0, 0.0, 1.0]}


class TheCheck(unittest.TestCase):
    """Each broken rule, made on a straight easy level, is named."""

    def setUp(self):
        self.doc = gen.generate(0, 0, "grove")
        self.road = gen.road_of(self.doc)
        self.assertEqual(self.road.corners, [], "the fixture wants a straight road")
        self.assertEqual(gen.check(self.doc), [])

    def add(self, template, s, x, y=0.05):
        pos = list(self.road.place(s, x))
        pos[1] += y
        lst = next(l for l in self.doc["items"] if l["template"] == template)
        lst["positions"].append({"position": pos, "rotation": [0.0, 0.0, 0.0, 1.0]})

    def problems(self):
        return "\n".join(gen.check(self.doc))

    def test_a_row_across_the_road(self):
        for x in (-1.6, 0, 1.6):
            self.add(gen.BLOCK, 150, x)
        self.assertIn("no free lane at", self.problems())

    def test_a_gap_too_narrow_for_the_character(self):
        self.add(gen.BLOCK, 150, -1.0)
        self.add(gen.BLOCK, 150, 1.0)
        self.assertIn("no free lane at", self.problems())

    def test_a_gap_too_far_to_steer_to(self):
        # A free lane on the right, then four units on one on the left: each row leaves room,
        # but crossing the road takes 16 units at the steering speed.
        for x in (-1.6, 0):
            self.add(gen.BLOCK, 150, x)
        for x in (0, 1.6):
            self.add(gen.BLOCK, 154, x)
        self.assertIn("no free lane at", self.problems())

    def test_things_past_the_finish(self):
        for t in (gen.NATURAL, gen.BREAKABLE, "templates/world/Tree.json"):
            with self.subTest(template=t):
                self.setUp()
                self.add(t, self.road.length - 2, 0 if t != "templates/world/Tree.json" else 5)
                self.assertIn("past the finish line", self.problems())

    def test_an_item_out_of_reach(self):
        self.add(gen.NATURAL, 120, 3.2)
        self.assertIn("out of reach", self.problems())

    def test_an_obstacle_at_the_start(self):
        self.add(gen.BLOCK, 30, 1.6)
        self.assertIn("in the first 60 units", self.problems())

    def test_no_way_to_the_green_band(self):
        lst = next(l for l in self.doc["items"] if l["template"] == gen.NATURAL)
        lst["positions"] = lst["positions"][:0]
        self.assertIn("short of the green band", self.problems())


class TheCommand(unittest.TestCase):
    def run_tool(self, *args):
        return subprocess.run([sys.executable, os.path.join(TOOLS, "level_generator.py")] +
                              list(args), capture_output=True, text=True)

    def test_writes_the_level_and_checks_files(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "L.json")
            r = self.run_tool("--seed", "4", "--difficulty", "0.6", "--out", out)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(out) as f:
                self.assertEqual(f.read(), gen.text(gen.generate(4, 0.6)))
            self.assertEqual(self.run_tool("--check", out).returncode, 0)
            with open(out) as f:
                doc = json.load(f)
            blocks = next(l for l in doc["items"] if l["template"] == gen.BLOCK)
            blocks["positions"].append({"position": [0.0, 0.05, 10.0],
                                        "rotation": [0.0, 0.0, 0.0, 1.0]})
            with open(out, "w") as f:
                json.dump(doc, f)
            r = self.run_tool("--check", out)
            self.assertEqual(r.returncode, 1)
            self.assertIn(out + ": BlockObstacle.json at 10.0 units", r.stderr)

    def test_wrong_arguments(self):
        for args in [("--seed", "1", "--out", "x.json"), ("--seed", "1", "--difficulty", "1.5",
                     "--out", "x.json"), ("--seed", "a", "--difficulty", "1", "--out", "x.json")]:
            with self.subTest(args=args):
                r = self.run_tool(*args)
                self.assertEqual(r.returncode, 2)
                self.assertIn("level_generator.py", r.stderr)
        with tempfile.TemporaryDirectory() as tmp:
            fifo = os.path.join(tmp, "fifo")
            os.mkfifo(fifo)
            files = {"broken.json": '{"kind": "level", "points": [[0, 0', "scene.json": '{"objects": []}',
                     "short.json": '{"kind": "level", "points": [[0, 0, 0]], "items": []}',
                     "diagonal.json": '{"kind": "level", "points": [[0, 0, 0], [3, 0, 4]], "items": []}'}
            for name, body in files.items():
                with open(os.path.join(tmp, name), "w") as f:
                    f.write(body)
            cases = [("--check", "/nonexistent/level.json"), ("--check", tmp), ("--check", fifo),
                     ("--seed", "1", "--difficulty", "0", "--out", tmp)]
            cases += [("--check", os.path.join(tmp, name)) for name in files]
            reasons = ["no such file", "not a regular file", "not a regular file", "not a regular file",
                       "Expecting", "not a level file", "at /points", "four headings"]
            for args, reason in zip(cases, reasons):
                with self.subTest(args=args):
                    r = self.run_tool(*args)
                    self.assertEqual(r.returncode, 2, r.stderr)
                    self.assertIn(args[-1] + ": ", r.stderr)
                    self.assertIn(reason, r.stderr)
                    self.assertNotIn("Traceback", r.stderr)


if __name__ == "__main__":
    unittest.main()
