#!/usr/bin/env python3
"""Writes the lawn level, content/scenes/Lawn.json, and its grass material: a level like the
others (make_levels.py builds its road, character, world and finish line) where the road is
covered by a lawn and the character mows it as it runs. The mown share shows in a bar; above
95 % the next scene of the build list loads at once, and a run that mows less ends at the
finish line as any level does.

The numbers that make 95 % reachable only by weaving: the lawn is 2 x HALF_WIDTH across, the
character's steering reaches 2.3 either side of the path and marks RADIUS around it, so a run
held straight mows RADIUS / HALF_WIDTH of it (68 %), and at SPEED units a second a weave from
edge to edge, turning back a little before each edge, covers it all, as does a hand swinging
the finger across and back once in a second and a half; a slow swing that lingers at the
sides, every 3 s, stays near 85 % (tests/game/effects plays them). Deterministic: run again after changing a number.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import content_files  # noqa: E402
import level_hazards  # noqa: E402
import make_levels  # noqa: E402

NAME = "Lawn"
SPEED = 3.5
HALF_WIDTH = 2.8
RADIUS = 1.9
MASK = (64, 1024)  # texels across and along
DENSITY = 30  # blades per square unit
FIELD_LENGTH = 10  # units of lawn per grass object, so the ones out of view are not drawn
GRASS_MAT = "templates/lawn/Grass.json"
LAWN_ITEM = "templates/items/LawnNaturalItem.json"  # written by make_props.py: a blossom over the blades
CANVAS = "LawnCanvas"

LEVEL = {
    "name": NAME,
    "balance": 55,
    "speed": SPEED,
    "walk": [(0, 0, 3), (8, 0, 3), (0, 0.3, 2), (-9, 0, 2)],
    # Clover on alternate sides, the rhythm of a good weave (and enough for the green finale).
    "rows": [
        ("Natural", -1.6, 0.10, 0.82, 5),
        ("Natural", 1.6, 0.16, 0.88, 5),
    ],
}

GRASS = {
    "shader": "Grass",
    "colors": {"_Color": "#4caf3a", "_HColor": "#b4e86a", "_SColor": "#1f5a1e",
               "_CutColor": "#9fcf62"},
    "floats": {"_BladeHeight": 0.5},
}


def lawn_objects(length):
    # The lawn ends at the finish line: what lies beyond it cannot be mown.
    end = round(length - level_hazards.FINISH_BEFORE_END, 3)
    fields = []
    start, k = 0.0, 0
    while start < end:
        stop = min(end, start + FIELD_LENGTH)
        fields.append({"name": f"Field{k}", "behaviours": [
            {"type": "GrassField", "fields": {
                "path": "Path", "from": round(start, 3), "to": round(stop, 3), "lawnFrom": 0,
                "lawnTo": end, "halfWidth": HALF_WIDTH, "density": DENSITY, "seed": k + 1}},
            {"type": "MeshRenderer", "fields": {"materials": [GRASS_MAT]}},
        ]})
        start, k = stop, k + 1
    lawn = {"name": "Lawn", "children": fields, "behaviours": [
        {"type": "LawnMower", "fields": {
            "material": GRASS_MAT, "textureName": "_NoGrassTex", "width": MASK[0],
            "height": MASK[1], "follower": "PlayerRoot", "character": "PlayerRoot/Player",
            "from": 0, "to": end, "halfWidth": HALF_WIDTH, "radius": RADIUS}},
        {"type": "PercentageChecker", "fields": {
            "_cs": "shaders/coverage.comp", "_meshRenderer": "Lawn/Field0", "_matIndex": 0,
            "_mainTexName": "_NoGrassTex", "_filledSlider": f"{CANVAS}/Bar/Fill"}},
    ]}
    return [lawn, canvas()]


def canvas():
    """The mown share under the balance bar: a label, a dark track and the fill."""
    return {"name": CANVAS, "children": [
        {"name": "Label", "behaviours": [
            {"type": "UiRect", "fields": {"anchorMin": [0.15, 0.095], "anchorMax": [0.72, 0.095],
                                          "offsetMin": [0, 0], "offsetMax": [0, 26]}},
            {"type": "TextLabel", "fields": {"text": "Mow the lawn", "color": "#ffffffff",
                                             "fontSize": 22, "raycastTarget": False}}]},
        {"name": "Bar", "behaviours": [
            {"type": "UiRect", "fields": {"anchorMin": [0.15, 0.095], "anchorMax": [0.72, 0.095],
                                          "offsetMin": [0, 28], "offsetMax": [0, 44]}},
            {"type": "Image", "fields": {"color": "#00000066", "raycastTarget": False}}],
         "children": [{"name": "Fill", "behaviours": [
             {"type": "Image", "fields": {"color": "#c6ff00ff", "fillAmount": 0,
                                          "raycastTarget": False}}]}]},
    ]}


def main():
    path, mat = make_levels.lead_in_material(LEVEL)
    content_files.write(path, mat)
    content_files.write(GRASS_MAT, GRASS)
    points = make_levels.walk_points(LEVEL["walk"])
    length = content_files.road_length(points)
    scene = make_levels.level_scene(LEVEL)
    for o in scene["objects"]:
        if o["name"] == "Items":
            for row in o["children"]:
                fields = row["behaviours"][0]["fields"]
                fields["objects"] = [LAWN_ITEM if t == make_levels.ITEM["Natural"] else t
                                     for t in fields["objects"]]
    scene["objects"] += lawn_objects(length)
    content_files.write(f"scenes/{NAME}.json", scene)


if __name__ == "__main__":
    main()
