#!/usr/bin/env python3
"""Writes the level editor's design scene content/scenes/Editor.json, its templates (the placement
tile and the end platform, content/templates/editor/) and the smog cloud item
(content/templates/items/SmogCloud.json), with their materials. Deterministic; run again after a
change.

The scene: an empty path that the editor lays roads on, the road mesh along it, three rows of
placement tiles (the lanes at x -1.5, 0 and +1.5 that steering reaches), the placeable items in
selection order, the lists' parent with its spawner, the editor camera looking down on the road,
and the interface: the selected item's label, the status line, the help panel and the Save
button. The world's ground and sky are the levels' own, so a road laid here reads as it will in
play. The interface is laid out for a landscape 1280x720 window.
"""
from content_files import mesh_behaviours, part, write

EDITOR = "templates/editor/"
EDITOR_MATS = EDITOR + "materials/"
ITEMS = "templates/items/"
ITEM_MATS = ITEMS + "materials/"
WORLD = "templates/world/"

TILE = EDITOR + "Tile.json"
KIND_RING = EDITOR + "KindRing.json"
END_PLATFORM = EDITOR + "EndPlatform.json"
SMOG = ITEMS + "SmogCloud.json"

# Selection order; the editor floats the fourth (index 3) two units above its tile.
SPAWN_ITEMS = [
    ITEMS + "NaturalItem.json",
    ITEMS + "HarmfulItem.json",
    "templates/hazards/BlockObstacle.json",
    SMOG,
    "templates/hazards/BreakableObstacle.json",
]
LANES = [("LaneLeft", -1.5), ("LaneCentre", 0), ("LaneRight", 1.5)]
TILE_SIZE = 1.2
TILE_LIFT = 0.05  # above the road, so the tiles show and the ray meets them first
# The ground grid: a line at every road length, as far as a designer's level goes.
GRID_SPACING = 20
GRID_HALF = 1000

MATERIALS = {
    # A clear cyan against the road's sand and the ground's green, a little see-through.
    EDITOR_MATS + "Tile.json": {"shader": "Unlit", "colors": {"_Color": "#29e0ffc0"},
                                "floats": {"_Transparent": 1}},
    EDITOR_MATS + "EndPad.json": {"shader": "Toon", "colors": {
        "_Color": "#ffd23f", "_HColor": "#fff3a0", "_SColor": "#c08a10"}},
    EDITOR_MATS + "EndRing.json": {"shader": "Toon", "colors": {
        "_Color": "#f4f4f4", "_HColor": "#ffffff", "_SColor": "#b8b8c0"}},
    # Recoloured per kind by the editor (each ring its own copy).
    EDITOR_MATS + "KindRing.json": {"shader": "Unlit", "colors": {"_Color": "#ffffffff"}},
    EDITOR_MATS + "Highlight.json": {"shader": "Unlit", "colors": {"_Color": "#fff24dc0"},
                                     "floats": {"_Transparent": 1}},
    EDITOR_MATS + "EndMarker.json": {"shader": "Unlit", "colors": {"_Color": "#ff4fd8ff"}},
    # Faint: it shows the spacing without drawing over the road.
    EDITOR_MATS + "Grid.json": {"shader": "Unlit", "colors": {"_Color": "#ffffff38"},
                                "floats": {"_Transparent": 1}},
    ITEM_MATS + "Smog.json": {"shader": "Toon", "colors": {
        "_Color": "#7d7a76", "_HColor": "#a8a5a0", "_SColor": "#4a4744"}},
    ITEM_MATS + "SmogDark.json": {"shader": "Toon", "colors": {
        "_Color": "#4e4b48", "_HColor": "#6e6a66", "_SColor": "#2c2a28"}},
}


def tile():
    return {"format": 1, "object": {
        "name": "Tile", "tag": "Tile",
        "behaviours": [{"type": "BoxCollider", "fields": {
            "size": [TILE_SIZE, 0.1, TILE_SIZE], "center": [0, 0.05, 0]}}]
        + mesh_behaviours([part("box", [TILE_SIZE, 0.04, TILE_SIZE], [0, 0, 0], "Tile")],
                          EDITOR_MATS),
    }}


def kind_ring():
    """A flat disc under a placed item, a little wider than a tile, in its kind's colour."""
    return {"format": 1, "object": {
        "name": "KindRing",
        "behaviours": mesh_behaviours([
            part("cylinder", [1.5, 0.03, 1.5], [0, 0, 0], "KindRing", segments=20)], EDITOR_MATS),
    }}


def grid():
    lines = []
    n = GRID_HALF // GRID_SPACING
    for i in range(-n, n + 1):
        c = i * GRID_SPACING
        lines.append(part("box", [0.3, 0.01, 2 * GRID_HALF], [c, 0, 0], "Grid"))
        lines.append(part("box", [2 * GRID_HALF, 0.01, 0.3], [0, 0, c], "Grid"))
    return {"name": "Grid", "position": [0, -0.27, 0],
            "behaviours": mesh_behaviours(lines, EDITOR_MATS)}


def end_marker():
    """An arrow along its own z: the way the next road straight on goes from the road's end."""
    return {"name": "EndMarker", "behaviours": mesh_behaviours([
        part("box", [0.8, 0.2, 5], [0, 0, 1.5], "EndMarker"),
        part("cone", [2.4, 2.4, 2.4], [0, 0, 4], "EndMarker", euler=[90, 0, 0], segments=12),
    ], EDITOR_MATS)}


def tile_highlight():
    return {"name": "TileHighlight", "active": False, "behaviours": mesh_behaviours([
        part("box", [1.45, 0.03, 1.45], [0, 0, 0], "Highlight")], EDITOR_MATS)}


def end_platform():
    return {"format": 1, "object": {
        "name": "EndPlatform",
        "behaviours": mesh_behaviours([
            part("cylinder", [6.4, 0.12, 6.4], [0, 0, 0], "EndRing", segments=24),
            part("cylinder", [5.4, 0.18, 5.4], [0, 0, 0], "EndPad", segments=24),
        ], EDITOR_MATS),
    }}


def smog_cloud():
    """A grey puff of smog hanging over the road (the editor places it 2 units up). Its trigger
    reaches down to the road, so a character running under it collects it like any harmful item;
    the box is no wider than a tile, so it does not hide the neighbouring lanes' tiles."""
    return {"format": 1, "object": {
        "name": "SmogCloud", "tag": "Harmful",
        "behaviours": [{"type": "BoxCollider", "fields": {
            "isTrigger": True, "size": [1.2, 2.6, 1.2], "center": [0, -0.9, 0]}}]
        + mesh_behaviours([
            part("sphere", [1.1, 0.7, 0.9], [0, -0.3, 0], "Smog", segments=8),
            part("sphere", [0.8, 0.6, 0.7], [0.4, -0.15, 0.1], "Smog", segments=7),
            part("sphere", [0.75, 0.55, 0.7], [-0.4, -0.2, -0.05], "SmogDark", segments=7),
            part("sphere", [0.55, 0.45, 0.5], [0.05, 0.05, -0.15], "SmogDark", segments=6),
        ], ITEM_MATS),
    }}


def rect(anchor_min, anchor_max, offset_min=None, offset_max=None):
    fields = {"anchorMin": anchor_min, "anchorMax": anchor_max}
    if offset_min:
        fields["offsetMin"] = offset_min
    if offset_max:
        fields["offsetMax"] = offset_max
    return {"type": "UiRect", "fields": fields}


def text(name, anchor_min, anchor_max, size, offsets=(None, None), active=True, min_size=0):
    # Texts take no rays: a click on the world under them still places or removes. With min_size
    # they shrink to fit a smaller window.
    fields = {"text": "", "color": "#ffffffff", "fontSize": size, "raycastTarget": False}
    if min_size:
        fields["minFontSize"] = min_size
    o = {"name": name, "behaviours": [
        rect(anchor_min, anchor_max, *offsets),
        {"type": "TextLabel", "fields": fields},
    ]}
    if not active:
        o["active"] = False
    return o


def canvas():
    return {
        "name": "Canvas",
        "behaviours": [{"type": "EditorOverlay", "fields": {
            "editor": "Editor",
            "helpPanel": "Canvas/HelpPanel",
            "helpText": "Canvas/HelpPanel/HelpText",
            "statusText": "Canvas/TopBar/Status",
            "saveText": "Canvas/BottomBar/SaveStatus",
        }}, {"type": "EditorMap", "fields": {"editor": "Editor", "panel": "Canvas/Map"}},
            {"type": "EditorView", "fields": {
                "editor": "Editor", "endMarker": "EndMarker",
                "heightText": "Canvas/EndHeight", "highlight": "TileHighlight"}}],
        "children": [
            {"name": "TopBar", "behaviours": [
                rect([0, 0], [1, 0], [0, 0], [0, 48]),
                {"type": "Image", "fields": {"color": "#00000080", "raycastTarget": False}},
            ], "children": [
                # All the bar's width left of the Save button.
                text("Status", [0, 0], [1, 1], 18, ([10, 0], [-160, 0]), min_size=9),
                {"name": "SaveButton", "behaviours": [
                    rect([1, 0], [1, 1], [-150, 6], [-10, -6]),
                    {"type": "Image", "fields": {"color": "#fbc02dff"}},
                    {"type": "Button", "fields": {"onClick": "SplineTest.Save"}},
                ], "children": [{"name": "Label", "behaviours": [
                    {"type": "TextLabel", "fields": {"text": "Save", "color": "#000000ff",
                                                     "fontSize": 24}}]}]},
            ]},
            # The selected item, under the top bar in the middle, shown in build mode.
            text("ObjectText", [0.3, 0], [0.7, 0], 26, ([0, 52], [0, 88]), active=False,
                 min_size=13),
            {"name": "BottomBar", "behaviours": [
                rect([0, 1], [1, 1], [0, -36], [0, 0]),
                {"type": "Image", "fields": {"color": "#00000080", "raycastTarget": False}},
            ], "children": [text("SaveStatus", [0.01, 0], [0.99, 1], 18, min_size=10)]},
            # The whole layout, bottom left; clicks on it place nothing.
            {"name": "Map", "behaviours": [
                rect([0, 1], [0, 1], [8, -44 - 240], [8 + 320, -44]),
                {"type": "Image", "fields": {"color": "#0b1a26c8"}},
            ]},
            # Put beside the end of the road by the editor.
            text("EndHeight", [0, 0], [0, 0], 20, ([0, 0], [160, 28]), min_size=10),
            # Over the world while shown, so clicks on it place nothing.
            {"name": "HelpPanel", "active": False, "behaviours": [
                rect([0.5, 0], [1, 1], [0, 56], [-8, -44]),
                {"type": "Image", "fields": {"color": "#102030e0"}},
            ], "children": [text("HelpText", [0.03, 0.01], [0.97, 0.99], 16, min_size=8)]},
        ],
    }


def scene():
    return {"format": 1, "objects": [
        {"name": "World", "behaviours": [{"type": "SceneRenderSettings", "fields": {
            # Thinner fog than a level's: the editor looks down from 70 units up.
            "fog": True, "fogColor": "#cfe8f5", "fogDensity": 0.004, "ambientColor": "#8a96a8",
            "skybox": WORLD + "materials/Sky.json"}}],
         "children": [{"name": "Ground", "template": WORLD + "Ground.json",
                       "position": [0, -0.3, 0], "scale": [3000, 1, 3000]}, grid()]},
        {"name": "Path", "behaviours": [{"type": "Path", "fields": {
            "interpolation": "CatmullRom", "points": []}}]},
        {"name": "Road", "behaviours": [
            {"type": "RoadMeshGenerator", "fields": {"path": "Path", "width": 6}},
            {"type": "MeshRenderer", "fields": {"materials": [WORLD + "materials/Road.json"]}},
        ]},
        {"name": "Tiles", "children": [
            {"name": name, "behaviours": [{"type": "ObjectController", "fields": {
                "path": "Path", "objects": [TILE], "spawnCount": 0,
                "offset": [x, TILE_LIFT, 0]}}]}
            for name, x in LANES]},
        end_marker(),
        tile_highlight(),
        {"name": "Items", "behaviours": [
            {"type": "PrefabSpawner", "fields": {"spawners": [], "isInGame": False}}]},
        # Looking almost straight down, a map of the layout: from 70 units over the middle of
        # the last road it shows the roads before and after it (not quite 90, where turning
        # about y and z would be the same and the look drag would lose one). The editor moves
        # it, and the fly camera turns it in build mode.
        {"name": "EditorCamera", "position": [0, 70, 0], "euler": [85, 0, 0], "behaviours": [
            {"type": "Camera", "fields": {"main": True, "fieldOfView": 60, "farClip": 1000}},
            {"type": "CameraController", "enabled": False},
        ]},
        {"name": "Editor", "behaviours": [{"type": "SplineTest", "fields": {
            "roads": [],
            "startPos": [0, 0, 0],
            "sc": "Path",
            "objectController": ["Tiles/" + name for name, _ in LANES],
            "spawnItems": SPAWN_ITEMS,
            "objectText": "Canvas/ObjectText",
            "camera": "EditorCamera",
            "positionParrent": "Items",
            "tile": TILE,
            "endPlatform": END_PLATFORM,
            "kindRing": KIND_RING,
        }}]},
        canvas(),
    ]}


def main():
    for path, doc in MATERIALS.items():
        write(path, doc)
    write(TILE, tile())
    write(KIND_RING, kind_ring())
    write(END_PLATFORM, end_platform())
    write(SMOG, smog_cloud())
    write("scenes/Editor.json", scene())


if __name__ == "__main__":
    main()
