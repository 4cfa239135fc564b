#!/usr/bin/env python3
"""The shipped build list: forty levels, the generated ones exactly what the generator makes from
their recorded seed and difficulty, in rising difficulty, and each opened in the editor and saved
back unchanged; the lawn's copies the lawn itself; and a stored level counter landing where the
level flow's rule puts it.

usage: build_list_test.py RUNNER"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools"))
import level_generator as gen  # noqa: E402

CONTENT = os.path.join(ROOT, "content")
RUNNER = None


def content(path, mode="r"):
    with open(os.path.join(CONTENT, path), mode) as f:
        return f.read()


class TheBuildList(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scenes = json.loads(content("build.json"))["scenes"]
        with open(os.path.join(ROOT, "tools", "generated_levels.json")) as f:
            cls.generated = json.load(f)["levels"]

    def test_forty_levels_after_the_boot_scene(self):
        self.assertEqual(self.scenes[0], "scenes/Boot.json")
        self.assertEqual(len(self.scenes) - 1, 40)

    def test_generated_levels_are_what_the_generator_makes(self):
        for g in self.generated:
            with self.subTest(level=g["level"]):
                self.assertEqual(self.scenes[g["level"]], g["file"])
                self.assertEqual(content(g["file"]),
                                 gen.text(gen.generate(g["seed"], g["difficulty"], g["props"])),
                                 "%s is not what seed %d at difficulty %g makes: run "
                                 "tools/make_generated_levels.py, or take it off "
                                 "tools/generated_levels.json if a designer changed it" %
                                 (g["file"], g["seed"], g["difficulty"]))

    def test_generated_levels_open_in_the_editor_and_save_back_the_same(self):
        with tempfile.TemporaryDirectory() as tmp:
            save = os.path.join(tmp, "save.json")
            with open(save, "w") as f:
                json.dump({"screen": [1280, 720],
                           "events": [{"t": 1.0, "call": "SplineTest.Save"}]}, f)
            for g in self.generated:
                with self.subTest(level=g["level"]):
                    out = os.path.join(tmp, "saved.json")
                    run = subprocess.run([RUNNER, "sim", "--edit", "--level",
                                          os.path.join(CONTENT, g["file"]), "--input", save,
                                          "--out", out], capture_output=True, text=True)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    self.assertIn("level saved to", run.stdout)
                    with open(out) as f:
                        self.assertEqual(f.read(), content(g["file"]))

    def test_rising_difficulty(self):
        levels = [g["difficulty"] for g in sorted(self.generated, key=lambda g: g["level"])]
        self.assertEqual(levels, sorted(levels))
        self.assertEqual((levels[0], levels[-1]), (0, 1))

    def test_the_lawn_comes_back_every_tenth_level(self):
        lawn = content("scenes/Lawn.json", "rb")
        for n in (10, 20, 30, 40):
            with self.subTest(level=n):
                self.assertIn("Lawn", self.scenes[n])
                self.assertEqual(content(self.scenes[n], "rb"), lawn,
                                 "%s is not a copy of the lawn: run tools/make_generated_levels.py"
                                 % self.scenes[n])

    def test_a_stored_counter_lands_on_its_level(self):
        # Counter c plays entry (c - 1) mod 40 of the levels: 7 and 47 the seventh, 40 the last.
        for counter, place in [(7, 7), (47, 7), (1, 1), (40, 40), (41, 1)]:
            with self.subTest(counter=counter):
                with tempfile.TemporaryDirectory() as tmp:
                    settings = os.path.join(tmp, "settings.json")
                    trace = os.path.join(tmp, "trace.jsonl")
                    with open(settings, "w") as f:
                        json.dump({"PlayerLevel": counter}, f)
                    subprocess.run([RUNNER, "sim", "--settings", settings, "--seconds", "0.1",
                                    "--trace", trace], check=True, stdout=subprocess.DEVNULL)
                    with open(trace) as f:
                        loaded = [json.loads(l) for l in f if '"scene"' in l]
                want = os.path.splitext(os.path.basename(self.scenes[place]))[0]
                self.assertEqual([(e["name"], e["index"]) for e in loaded],
                                 [("Boot", 0), (want, place)])


if __name__ == "__main__":
    RUNNER = sys.argv.pop(1)
    unittest.main()
