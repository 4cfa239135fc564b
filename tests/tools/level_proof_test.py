#!/usr/bin/env python3
"""The demo's proof turns down a level it cannot win and names the first failing event: an
obstacle touched, a finale that is not the green one, a file the game refuses.

usage: level_proof_test.py RUNNER"""
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import level_generator as gen  # noqa: E402
import level_proof  # noqa: E402

RUNNER = None


class TheProof(unittest.TestCase):
    def prove(self, doc, green):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "Proved.json")
            with open(path, "w") as f:
                f.write(doc if isinstance(doc, str) else gen.text(doc))
            return level_proof.prove(RUNNER, path, green)

    def level(self, edit):
        doc = gen.generate(0, 0)
        road = gen.road_of(doc)
        edit(doc, road)
        return doc

    def test_a_generated_level_is_proved(self):
        failure, figures = self.prove(gen.generate(0, 0), True)
        self.assertIsNone(failure)
        self.assertEqual(figures["finale"], "green")
        self.assertGreaterEqual(figures["balance"], 60)
        self.assertAlmostEqual(figures["seconds"], 29.5, delta=1.5)

    def test_a_closed_road_fails_on_the_obstacle(self):
        def close(doc, road):
            blocks = next(l for l in doc["items"] if l["template"] == gen.BLOCK)
            for x in (-2.2, -0.8, 0.8, 2.2):
                pos = list(road.place(100, x))
                blocks["positions"].append({"position": pos, "rotation": [0.0, 0.0, 0.0, 1.0]})
        failure, _ = self.prove(self.level(close), False)
        self.assertRegex(failure, r"^at 1\d\.\d\d s the character touched an obstacle: .*Falling")

    def test_no_green_items_means_no_green_finale(self):
        def strip(doc, road):
            for l in doc["items"]:
                if l["template"] == gen.NATURAL:
                    l["positions"] = []
        doc = self.level(strip)
        self.assertIsNone(self.prove(doc, False)[0])  # won all the same
        failure, figures = self.prove(doc, True)
        self.assertRegex(failure, r"the (normal|red) finale, not the green one")
        self.assertNotEqual(figures["finale"], "green")

    def test_a_refused_file(self):
        failure, _ = self.prove('{"format": 1, "kind": "level"}', False)
        self.assertRegex(failure, r"^the run failed \(exit \d+\): .*Proved.json")


if __name__ == "__main__":
    RUNNER = sys.argv.pop(1)
    unittest.main()
