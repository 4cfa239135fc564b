#!/usr/bin/env python3
"""Plays a level headless with the demo mode and says whether it proves the level: a win, no
obstacle touched and, when asked, the green finale. On a failure it names the first failing event
of the trace.

usage: tools/level_proof.py RUNNER LEVEL_FILE [--green]
       tools/level_proof.py RUNNER --place N
The second form proves level N (from 1) of content/build.json, as the shipped list wants it: the
green finale on the easier half of the list (N up to half its length).
"""
import json
import os
import subprocess
import sys
import tempfile
import time

GREEN_LOOKS = ("GREEN1", "GREEN2")
FALLS = ("Falling", "Falling2")  # what the character does on touching an obstacle


def prove(runner, level, green, max_seconds=120, scene=False):
    """(failure or None, figures): figures are the run's length in seconds of play, the best
    balance reached, the finale's look and the wall time of the proof."""
    start = time.monotonic()
    with tempfile.TemporaryDirectory() as tmp:
        trace = os.path.join(tmp, "trace.jsonl")
        try:
            run = subprocess.run([runner, "sim", "--autoplay", "--scene" if scene else "--level",
                                  level, "--max-seconds", str(max_seconds), "--trace", trace],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        except OSError as e:
            return "%s: cannot run it: %s" % (runner, e.strerror or e), {
                "seconds": None, "balance": None, "finale": None, "proof": 0}
        events = []
        if os.path.exists(trace):
            with open(trace) as f:
                events = [json.loads(line) for line in f if line.strip()]
    figures = {"seconds": None, "balance": None, "finale": None,
               "proof": time.monotonic() - start}
    if run.returncode != 0:
        return "the run failed (exit %d): %s" % (run.returncode, run.stdout.strip()[-400:]), figures
    best, started, finale = 50, None, None
    for e in events:
        if e.get("event") == "nature":
            best = max(best, e["balance"])
        elif e.get("event") == "trigger" and e.get("set") and e.get("name") == "Starting":
            started = started if started is not None else e["time"]
        elif e.get("event") == "trigger" and e.get("set") and e.get("name") in FALLS:
            return "at %.2f s the character touched an obstacle: %s" % (e["time"], json.dumps(e)), figures
        elif e.get("event") == "trigger" and e.get("name") == "isWin" and finale is None:
            finale = e["animator"].split("/")[2]  # Finish/FinishLine/<Red|Green>Fans/...
            figures["seconds"] = round(e["time"] - (started or 0), 1)
        elif e.get("event") == "state" and e.get("state") == "Dance" and finale is None:
            finale = "Normal"
            figures["seconds"] = round(e["time"] - (started or 0), 1)
        elif e.get("event") == "analytics" and e.get("report") == "level_finished":
            figures["balance"] = max(best, int(e["score"]))
            figures["finale"] = {"GreenFans": "green", "RedFans": "red"}.get(finale, "normal")
            if not e["won"]:
                return "at %.2f s the level was lost: %s" % (e["time"], json.dumps(e)), figures
            if green and figures["finale"] != "green":
                return "at %.2f s the %s finale, not the green one (balance %d): %s" % (
                    e["time"], figures["finale"], int(e["score"]), json.dumps(e)), figures
            return None, figures
    return "the level did not finish: the last event is %s" % (
        json.dumps(events[-1]) if events else "none"), figures


def main(argv):
    if len(argv) == 3 and argv[1] == "--place":
        build = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "build.json")
        with open(build) as f:
            scenes = json.load(f)["scenes"][1:]
        if not argv[2].isdigit() or not 1 <= int(argv[2]) <= len(scenes):
            print("level_proof.py: --place %s: expected a level from 1 to %d" % (argv[2], len(scenes)),
                  file=sys.stderr)
            return 2
        n = int(argv[2])
        what = os.path.splitext(os.path.basename(scenes[n - 1]))[0]
        failure, figures = prove(argv[0], what, n <= len(scenes) // 2, scene=True)
    elif len(argv) in (2, 3) and (len(argv) == 2 or argv[2] == "--green"):
        what = argv[1]
        failure, figures = prove(argv[0], what, len(argv) == 3)
    else:
        print(__doc__, file=sys.stderr)
        return 2
    if failure:
        print("%s: not proved: %s" % (what, failure), file=sys.stderr)
        return 1
    print("%s: proved: won in %.1f s of play, %s finale, best balance %d (proof %.2f s)" % (
        what, figures["seconds"], figures["finale"], figures["balance"], figures["proof"]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
