#!/usr/bin/env python3
"""Writes the level scenes content/scenes/Level1..3.json from the recipes below, and the shell
content/scenes/LevelShell.json that level files are played in.

Each level is a road path laid like a turtle walks (legs of a fixed step, turning and rising by
the recipe's amounts), the road built along it, the character on its path follower, the items
spawned along the road by object controllers (lane offsets within reach of the steering, which
stops 2.3 units either side of the path), the effect pool and the interface. Run again after
changing a recipe; the output is deterministic.
"""
import importlib
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from content_files import num, read, write  # noqa: E402

STEP = 16.0  # units between path points

# Per level: start balance, run speed, the walk (straight steps, then (turn degrees per step,
# rise per step, steps) legs), and the item rows (template, lane offset, from, to, count).
LEVELS = [
    {
        "name": "Level1",
        "balance": 55,
        "speed": 10,
        "walk": [(0, 0, 3), (12, 0.0, 4), (0, 0.8, 3), (-15, 0, 5), (0, -0.6, 3), (10, 0, 3)],
        "rows": [
            ("Natural", 1.5, 0.10, 0.30, 4),
            ("Harmful", -1.5, 0.13, 0.33, 4),
            ("Natural", 0.0, 0.40, 0.58, 5),
            ("Harmful", 1.6, 0.44, 0.70, 4),
            ("Natural", -1.6, 0.68, 0.90, 5),
            ("Harmful", 0.0, 0.74, 0.94, 3),
        ],
    },
    {
        "name": "Level2",
        "balance": 50,
        "speed": 11,
        "walk": [(0, 0, 3), (-14, 0.5, 4), (0, 0, 2), (18, -0.5, 4), (0, 1.0, 3), (-10, 0, 4)],
        "rows": [
            ("Harmful", 0.0, 0.08, 0.25, 4),
            ("Natural", -1.6, 0.10, 0.30, 5),
            ("Natural", 1.6, 0.35, 0.55, 5),
            ("Harmful", -1.4, 0.38, 0.60, 5),
            ("Harmful", 1.5, 0.62, 0.80, 4),
            ("Natural", 0.0, 0.64, 0.95, 6),
        ],
    },
    {
        "name": "Level3",
        "balance": 45,
        "speed": 12,
        "walk": [(0, 0, 3), (16, 0, 3), (-16, 0.7, 5), (0, 0, 2), (14, -0.8, 5), (0, 0.4, 3)],
        "rows": [
            ("Natural", -1.5, 0.08, 0.26, 4),
            ("Harmful", 1.5, 0.10, 0.30, 5),
            ("Harmful", 0.0, 0.34, 0.50, 4),
            ("Natural", 1.6, 0.36, 0.62, 6),
            ("Natural", -1.6, 0.66, 0.92, 6),
            ("Harmful", 0.0, 0.70, 0.96, 4),
        ],
    },
]

# The scene a level file is played in (docs/level-format.md): a level like the shipped ones without
# item rows or obstacles, on a default straight road so that it loads and plays by itself. The
# file's points replace the road, so everything shaped by the road follows the path instead of
# being worked out here, and the file's items go under the spawner.
SHELL = {
    "name": "LevelShell",
    "balance": 50,
    "speed": 10,
    "points": [[0, 0, 0], [0, 0, 100], [0, 0, 200]],
    "rows": [],
    "followsPath": True,
}
SPAWNER = "LevelItems"

ITEM = {"Natural": "templates/items/NaturalItem.json", "Harmful": "templates/items/HarmfulItem.json"}
LOOKS = ["RED2", "RED1", "NORMAL", "GREEN1", "GREEN2"]


def walk_points(walk):
    x = y = z = 0.0
    heading = 0.0
    points = [[0, 0, 0]]
    for turn, rise, steps in walk:
        for _ in range(steps):
            heading += turn
            x += STEP * math.sin(math.radians(heading))
            z += STEP * math.cos(math.radians(heading))
            y += rise * STEP / 4
            points.append([num(x), num(y), num(z)])
    return points


def path_object(points):
    return {
        "name": "Path",
        "behaviours": [
            {
                "type": "Path",
                "fields": {
                    "interpolation": "CatmullRom",
                    "points": [{"position": p, "tangent": p, "tangent2": p} for p in points],
                },
            }
        ],
    }


def items_object(rows):
    controllers = []
    for i, (tag, lane, start, end, count) in enumerate(rows):
        controllers.append({
            "name": f"Row{i}-{tag}",
            "behaviours": [{
                "type": "ObjectController",
                "fields": {
                    "path": "Path",
                    "objects": [ITEM[tag]],
                    "spawnCount": count,
                    "from": start,
                    "to": end,
                    "offset": [lane, 0, 0],
                },
            }],
        })
    return {"name": "Items", "children": controllers}


def character(level):
    looks = []
    for name in LOOKS:
        # One template per look, written by make_looks.py; NORMAL is shown at the start.
        looks.append({"name": name, "template": f"templates/looks/{name}.json", "active": name == "NORMAL"})
    root = "PlayerRoot"
    player = f"{root}/Player"
    return {
        "name": root,
        "behaviours": [{"type": "PathFollower", "fields": {"followSpeed": level["speed"]}}],
        "children": [
            {
                "name": "Player",
                "tag": "Player",
                "behaviours": [
                    {
                        "type": "PlayerMove",
                        "fields": {
                            "balance": level["balance"],
                            "transformation": player,
                            "sensitivity": 0.015,
                            "maxDistance": 2.3,
                            "anim": f"{player}/Looks/NORMAL",
                            "targetObject": f"{root}/Target",
                            "sound": player,
                            "transformationSound": "sounds/transform.wav",
                            "collectRedItemSound": "sounds/collect_red.wav",
                            "collectGreenItemSound": "sounds/collect_green.wav",
                            "neededPoint": 20,
                            "oneObjectPoint": 10,
                            "barGreenColor": "#2e7d32ff",
                            "barRedColor": "#b71c1cff",
                        },
                    },
                    {
                        "type": "PlayerTransformation",
                        "fields": {
                            "animators": [f"{player}/Looks/{n}" for n in LOOKS],
                            "state": "NORMAL",
                            "oldState": "NORMAL",
                            "player": player,
                            "greenEffect": f"{player}/GreenEffect",
                            "redEffect": f"{player}/RedEffect",
                        },
                    },
                    {"type": "RigidBody", "fields": {"isKinematic": True, "useGravity": False}},
                    {
                        "type": "CapsuleCollider",
                        "fields": {"isTrigger": True, "radius": 0.45, "height": 1.8, "center": [0, 0.9, 0]},
                    },
                    {"type": "AudioSource"},
                ],
                "children": [
                    {"name": "Looks", "children": looks},
                    {"name": "GreenEffect", "template": "templates/effects/TransformGreen.json", "active": False},
                    {"name": "RedEffect", "template": "templates/effects/TransformRed.json", "active": False},
                    # A blob on the road under the character, kept there through the stumble
                    # and the jump, shrinking as the look's hips rise.
                    {"name": "Shadow", "template": "templates/effects/Shadow.json", "position": [0, 0.03, 0],
                     "scale": [0.95, 1, 0.8],
                     "behaviours": [{"type": "ContactShadow", "fields": {
                         "ground": root, "bodies": [f"{player}/Looks/{n}/Hips" for n in LOOKS],
                         "lift": 0.03, "fadeHeight": 1.2}}]},
                ],
            },
            {"name": "Target", "position": [0, 0, 1]},
            # The chase view; the finales take it off the character, keeping where it is. In
            # portrait (36 degrees across) the road's 6 units just fill the width at the
            # character's feet, which stand about 73% down the screen, the head at 60%; the road
            # ahead and its items fill the middle, and the horizon sits 15% from the top, under
            # the bar.
            {
                "name": "MainCamera",
                "position": [0, 6, -8],
                "euler": [22, 0, 0],
                "behaviours": [{"type": "Camera", "fields": {"main": True, "fieldOfView": 60}}],
            },
        ],
    }


LEAD_IN = 40.0  # units of road laid behind the start, out past the chase camera
ROAD_MAT = "templates/world/materials/Road.json"


def lead_in_material(level):
    """The lead-in's material: the road's, with the wear the world shows at the level's start
    balance (the NatureController sets the road's own copy to it, and the lead-in's colours follow
    the world through its ChangeMatColor, but the wear it leaves alone)."""
    mat = read(ROAD_MAT)
    mat["floats"]["_Blend"] = num((1 - level["balance"] / 100) * 0.7)
    return f"templates/world/materials/RoadLeadIn{level['name']}.json", mat


def lead_in(level, points):
    """Road behind the start, so the chase view at the start shows road under and behind the
    character rather than bare ground. A road of its own on a path of its own, straight back
    along the first step: the level's path, and every distance along it, stay as they are. It
    comes after the level's road and path, which the game finds as the first of their kinds."""
    world = importlib.import_module("level_world")
    (x0, y0, z0), (x1, y1, z1) = points[0], points[1]
    d = math.dist(points[0], points[1])
    back = [num(x0 - (x1 - x0) / d * LEAD_IN), num(y0), num(z0 - (z1 - z0) / d * LEAD_IN)]
    mid = [num((a + b) / 2) for a, b in zip(back, points[0])]
    path, _ = lead_in_material(level)
    road = world.ROAD
    return {"name": "RoadLeadIn", "behaviours": [
        {"type": "Path", "fields": {"interpolation": "Linear", "points": [
            {"position": p, "tangent": p, "tangent2": p} for p in (back, mid, points[0])]}},
        {"type": "RoadMeshGenerator", "fields": {"path": "RoadLeadIn", "width": 6}},
        {"type": "MeshRenderer", "fields": {"materials": [path]}},
        {"type": "ChangeMatColor", "fields": {
            "myRenderer": "RoadLeadIn",
            "gColor": road["roadColor"], "gHighlightColor": road["roadHighColor"],
            "gShadowColor": road["roadShadowColor"], "bColor": road["badRoadColor"],
            "bHighlightColor": road["badRoadHighColor"], "bShadowColor": road["badRoadShadowColor"],
        }},
    ]}


def lead_in_following(level):
    """The shell's lead-in: a piece of road 40 units long laid straight back from the path's start
    along its first way, wherever the level's road starts and heads (the path's own road mesh is
    in world space, so the piece is a plane of the road's width under a positioner instead)."""
    world = importlib.import_module("level_world")
    path, _ = lead_in_material(level)
    road = world.ROAD
    piece = "RoadLeadIn/Piece"
    return {"name": "RoadLeadIn", "behaviours": [
        {"type": "PathPositioner", "fields": {"path": "Path", "percent": 0}},
    ], "children": [{"name": "Piece", "behaviours": [
        {"type": "MeshGenerator", "fields": {"parts": [
            {"shape": "plane", "size": [6, 1, num(LEAD_IN)], "offset": [0, 0, num(-LEAD_IN / 2)],
             "segments": 8}]}},
        {"type": "MeshRenderer", "fields": {"materials": [path]}},
        {"type": "ChangeMatColor", "fields": {
            "myRenderer": piece,
            "gColor": road["roadColor"], "gHighlightColor": road["roadHighColor"],
            "gShadowColor": road["roadShadowColor"], "bColor": road["badRoadColor"],
            "bHighlightColor": road["badRoadHighColor"], "bShadowColor": road["badRoadShadowColor"],
        }},
    ]}]}


def spawner_object():
    """Where a level file's items go: the assembler adds an ObjectList child per item list and
    names it in the spawner's list; the spawner copies them when the level starts."""
    return {"name": SPAWNER, "behaviours": [
        {"type": "PrefabSpawner", "fields": {"isInGame": True, "spawners": []}}]}


def level_scene(level):
    points = level["points"] if "points" in level else walk_points(level["walk"])
    follows = level.get("followsPath", False)
    return {
        "format": 1,
        "objects": [
            {
                "name": "GameManager",
                "behaviours": [
                    {
                        "type": "GameManager",
                        "fields": {
                            "winPanel": "Canvas/WinPanel",
                            "losePanel": "Canvas/LosePanel",
                            "inGamePanel": "Canvas/InGamePanel",
                            "sound": "GameManager",
                            "winSound": "sounds/win.wav",
                            "loseSound": "sounds/lose.wav",
                            "playText": "Canvas/InGamePanel/PlayText",
                        },
                    },
                    {"type": "AudioSource"},
                ],
            },
            {
                "name": "Pool",
                "behaviours": [{
                    "type": "ObjectPool",
                    "fields": {
                        "objects": [
                            "templates/effects/TreeWither.json",
                            "templates/effects/CollectGreen.json",
                            "templates/effects/CollectRed.json",
                            "templates/effects/TreeHeal.json",
                            "templates/effects/BlockHit.json",
                        ],
                        "amountPool": [60, 3, 3, 60, 2],
                        "leafSpawnerPrefab": "templates/LeafSpawner.json",
                        "leafSpawnerCount": 4,
                        "leafMovePrefab": "templates/Leaf.json",
                        "leafMoveCount": 40,
                    },
                }],
            },
            path_object(points),
            {"name": "Road", "behaviours": [
                {"type": "RoadMeshGenerator", "fields": {"path": "Path", "width": 6}},
                {"type": "MeshRenderer", "fields": {"materials": ["templates/world/materials/Road.json"]}},
            ]},
            lead_in_following(level) if follows else lead_in(level, points),
            spawner_object() if follows else items_object(level["rows"]),
            character(level),
            {"name": "Canvas", "template": "templates/LevelCanvas.json"},
        ]
        + part_objects(level, points),
    }


# Other parts of a level come from their own modules next to this one, each owning its objects:
# level_world.py (the world's mood: materials, props, rain, the NatureController) and level_hazards.py (obstacles, the
# finish line). Each has objects(level, points) returning a list of root objects; a module that is
# not there yet adds nothing.
PARTS = ["level_world", "level_hazards"]


def part_objects(level, points):
    objects = []
    for name in PARTS:
        if os.path.exists(os.path.join(HERE, name + ".py")):
            objects += importlib.import_module(name).objects(level, points)
    return objects


def main():
    for level in LEVELS + [SHELL]:
        path, mat = lead_in_material(level)
        write(path, mat)
        write(f"scenes/{level['name']}.json", level_scene(level))


if __name__ == "__main__":
    main()
