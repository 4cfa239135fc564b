"""Obstacles on the road and the finish line at its end, for make_levels.py.

Each obstacle is a holder placed on the road by a PathPositioner (at a fraction of the road's
length, facing along it) with the obstacle beside the path as its child, at a lateral offset in
the holder's frame. Obstacles sit on the centre lane (0) and the right lane (+1.5), never in the
first 60 units, and never on the left lane (-1.5): a run can always avoid them by steering left.
On each level the first obstacle of the centre lane is a block and the first of the right lane a
breakable one, so a run holding either lane meets that kind first. The finish line stands just
before the road's end, so the character, stopped by the follower at the end, passes through it.
"""
from content_files import road_length

BLOCK = "templates/hazards/BlockObstacle.json"
BREAKABLE = "templates/hazards/BreakableObstacle.json"
FINISH = "templates/hazards/FinishLine.json"
FREE_START = 60.0  # units at the start of every road kept free of obstacles
FINISH_BEFORE_END = 5.0  # units between the finish line and the road's last point

# Per level: (kind, lane offset, distance along the road in units). The scripted runs
# content/inputs/Level<N>*.json steer between these (and the items) to each finale; moving an
# obstacle means checking them again with `runner sim` (tests/apps/hazards_sim_test.cpp does).
OBSTACLES = {
    "Level1": [
        ("Block", 0.0, 90),
        ("Breakable", 1.5, 125),
        ("Breakable", 0.0, 170),
        ("Block", 1.5, 200),
        ("Breakable", 1.5, 270),
    ],
    "Level2": [
        ("Block", 0.0, 95),
        ("Breakable", 1.5, 120),
        ("Block", 1.5, 170),
        ("Breakable", 0.0, 205),
        ("Block", 0.0, 260),
    ],
    "Level3": [
        ("Block", 0.0, 85),
        ("Breakable", 1.5, 110),
        ("Breakable", 0.0, 160),
        ("Block", 1.5, 215),
        ("Breakable", 0.0, 280),
    ],
}


def fraction(distance, length):
    return round(min(max(distance / length, 0.0), 1.0), 4)


def positioned(name, percent, children, from_end=None):
    fields = {"path": "Path", "percent": percent}
    if from_end is not None:
        fields = {"path": "Path", "distanceFromEnd": from_end}
    return {
        "name": name,
        "behaviours": [{"type": "PathPositioner", "fields": fields}],
        "children": children,
    }


def objects(level, points):
    length = road_length(points)
    holders = []
    for i, (kind, lane, distance) in enumerate(OBSTACLES.get(level["name"], [])):
        assert distance >= FREE_START and distance < length - 2 * FINISH_BEFORE_END, (level, distance)
        assert lane > -0.75, "the left lane stays free"
        template = BLOCK if kind == "Block" else BREAKABLE
        holders.append(positioned(f"Obstacle{i}", fraction(distance, length), [
            {"name": kind, "template": template, "position": [lane, 0, 0]},
        ]))
    line = [{"name": "FinishLine", "template": FINISH}]
    if level.get("followsPath"):
        # Whatever road replaces this one, the line stays its distance before the end.
        finish = positioned("Finish", 0, line, from_end=FINISH_BEFORE_END)
    else:
        finish = positioned("Finish", fraction(length - FINISH_BEFORE_END, length), line)
    return [{"name": "Hazards", "children": holders}, finish]
