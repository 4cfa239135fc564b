"""The world's mood of a level, for make_levels.py: the sky and fog, the ground, water and
mountains, the rain cloud, props along the road (trees of both kinds, flowers, tinted rocks and
bushes, barrel props), a leaf spawner beside one tree, and the NatureController wired to them.

Healthy colours are fresh greens and blues; polluted ones are browns, greys and a smoggy sky, so
the two ends read apart at a glance. Props beside the road are placed by the path's own object
controllers (lateral offsets in the path's frame), never by positions computed here; only the
scenery far from the road (ground, water, mountains) is placed from the path's extent.
"""
import math

from content_files import num, road_length

WORLD = "World"
TPL = "templates/world/"

# Healthy and polluted colour of every world surface.
SKY = {
    "skyColor": "#4fa3e8", "badSkyColor": "#6b6258",
    "equatorColor": "#bfe3f5", "badEquatorColor": "#9a8a70",
    "groundColor": "#e8f1d0", "badGroundColor": "#5a5046",
    "cloudsLightColor": "#ffffff", "badCloudsLightColor": "#8a8680",
    "cloudsShadowColor": "#c9d8e6", "badCloudsShadowColor": "#4a4640",
}
ROAD = {
    "roadColor": "#d9c9a3", "badRoadColor": "#4a4440",
    "roadHighColor": "#f2e6c4", "badRoadHighColor": "#6a625a",
    "roadShadowColor": "#a8946c", "badRoadShadowColor": "#2a2622",
}
PLANE = {
    "planeColor": "#6fbf4a", "planeBadColor": "#6a5a3c",
    "planeHighColor": "#a6e06e", "planeBadHighColor": "#8a7a56",
    "planeShadowColor": "#3f7f2a", "planeBadShadowColor": "#3a3020",
}
FOG = {"fogColor": "#cfe8f5", "fogBadColor": "#7a7264"}
MOUNT = {
    "mountColor": "#7fa36a", "mountBadColor": "#5e564e",
    "mountHighColor": "#b6d19a", "mountBadHighColor": "#7e766c",
    "mountShadowColor": "#4e6a40", "mountBadShadowColor": "#36302a",
}
WATER = {
    "waterDeepColor": "#1f6fb5", "waterBadDeepColor": "#2e2a22",
    "waterShadowColor": "#6fd0e8", "waterBadShadowColor": "#5a5a3a",
}
LEAF = {
    "leafColor": "#3fa63a", "leafBadColor": "#7a6a3a",
    "leafHighColor": "#8fdc5a", "leafBadHighColor": "#9a8a5a",
    "leafShadowColor": "#226b2a", "leafBadShadowColor": "#4a3e22",
}

# Rows of props beside the road: (name, templates, lateral offset, random half-ranges, count
# per 100 units of road, seed). Negative offsets are left of the road.
ROWS = [
    ("TreesLeft", ["Tree"], -8.0, [1.5, 0, 2.5], 4, 11),
    ("TreesRight", ["Tree"], 8.5, [1.5, 0, 2.5], 4, 12),
    ("BlendTreesLeft", ["BlendTree"], -12.0, [2.0, 0, 3.0], 3, 13),
    ("BlendTreesRight", ["BlendTree"], 12.5, [2.0, 0, 3.0], 3, 14),
    ("FlowersLeft", ["Flower"], -4.4, [0.5, 0, 1.5], 6, 15),
    ("FlowersRight", ["Flower"], 4.4, [0.5, 0, 1.5], 6, 16),
    ("RocksAndBushesLeft", ["Rock", "Bush"], -5.6, [0.6, 0, 2.0], 3, 17),
    ("RocksAndBushesRight", ["Bush", "Rock"], 5.8, [0.6, 0, 2.0], 3, 18),
    ("BarrelsLeft", ["BarrelProp"], -6.2, [0.4, 0, 3.0], 1.5, 19),
    ("BarrelsRight", ["BarrelProp"], 6.4, [0.4, 0, 3.0], 1.5, 20),
]


def prop_rows(points, follows=False):
    length = road_length(points)
    rows = []
    for name, templates, lane, jitter, per100, seed in ROWS:
        # Following the path, the controller counts its copies from the road it is given.
        count = {"copiesPer100Units": per100} if follows else {
            "spawnCount": max(2, int(length / 100 * per100))}
        rows.append({
            "name": name,
            "behaviours": [{
                "type": "ObjectController",
                "fields": {
                    "path": "Path",
                    "objects": [TPL + t + ".json" for t in templates],
                    **count,
                    "iteration": "Random" if len(templates) > 1 else "Ordered",
                    "seed": seed,
                    "from": 0.03,
                    "to": 0.97,
                    "offset": [lane, 0, 0],
                    "randomOffset": jitter,
                },
            }],
        })
    return {"name": "Props", "children": rows}


def grove():
    """A tree beside the road, early in the level, with a leaf spawner over it that bursts as the
    character passes."""
    tree = WORLD + "/Grove/LeafTree"
    return {
        "name": "Grove",
        "behaviours": [{"type": "PathPositioner", "fields": {"path": "Path", "percent": 0.12}}],
        "children": [
            {"name": "LeafTree", "template": TPL + "Tree.json", "position": [9.5, 0, 0]},
            windmill(),
            {
                "name": "LeafSpawner",
                "position": [9.5, 4, 0],
                "behaviours": [{"type": "LeafSpawner", "fields": {"leafCount": 16, "controller": tree}}],
            },
            # Across the road a little before the tree: the character passing bursts the leaves.
            {
                "name": "LeafGate",
                "position": [0, 1, -8],
                "behaviours": [
                    {"type": "BoxCollider", "fields": {"isTrigger": True, "size": [8, 3, 0.5]}},
                    {"type": "TriggerCall", "fields": {"onEnter": WORLD + "/Grove/LeafSpawner:LeafSpawner.Spawn"}},
                ],
            },
        ],
    }


def windmill():
    """A windmill on the far side of the grove, its sails turning at a steady rate."""
    return {
        "name": "Windmill",
        "position": [-17, 0, 6],
        "euler": [0, 90, 0],
        "behaviours": mesh([{"shape": "cylinder", "size": [1.4, 6, 1.4], "segments": 8}], "Bark"),
        "children": [{
            "name": "Sails",
            "position": [0, 5.6, -0.9],
            "behaviours": mesh([
                {"shape": "box", "size": [0.35, 4.2, 0.08], "offset": [0, -2.1, 0]},
                {"shape": "box", "size": [4.2, 0.35, 0.08], "offset": [0, -0.175, 0]},
            ], "Rock") + [{"type": "RotObject", "fields": {"rot": [0, 0, 45]}}],
        }],
    }


def mesh(parts, material):
    return [
        {"type": "MeshRenderer", "fields": {"materials": [f"{TPL}materials/{material}.json"]}},
        {"type": "MeshGenerator", "fields": {"parts": parts}},
    ]


# The cloud deck: layers of one large quad, high over the whole level.
CLOUD_HEIGHT = 20  # above the road's highest point
CLOUDS = {"volumeSamples": 8, "volumeSize": 24,
          "quadMesh": [{"shape": "plane", "size": [900, 1, 900], "segments": 3}],
          "cloudsMaterial": TPL + "materials/Clouds.json"}


def effects(follows, points):
    """The wind every swaying material reads, the clouds, and the level's sprite canvas."""
    clouds = {"name": "Clouds", "behaviours": [{"type": "CloudsVolume", "fields": CLOUDS}]}
    if follows:
        clouds["behaviours"].insert(0, bounds(0, [0.5, 1, 0.5], [0, CLOUD_HEIGHT, 0]))
    else:
        xs, ys, zs = ([p[i] for p in points] for i in range(3))
        clouds["position"] = [num((min(xs) + max(xs)) / 2, 2), num(max(ys) + CLOUD_HEIGHT, 2),
                              num((min(zs) + max(zs)) / 2, 2)]
    return [
        {"name": "Environment", "behaviours": [{"type": "EnvironmentManager"}]},
        clouds,
        {"name": "LeafSprite", "behaviours": [
            {"type": "SpriteRenderer", "fields": {"sprite": "templates/world/sprites/Leaf.png"}},
            {"type": "SpritePainter", "fields": {"_sr": WORLD + "/LeafSprite"}},
        ]},
    ]


def scenery(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    zs = [p[2] for p in points]
    cx, cz = (min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2
    w, d = max(xs) - min(xs) + 160, max(zs) - min(zs) + 160
    ground_y = min(ys) - 0.3
    objects = [
        {"name": "Ground", "template": TPL + "Ground.json",
         "position": [num(cx, 2), num(ground_y, 2), num(cz, 2)], "scale": [num(w, 2), 1, num(d, 2)]},
        {"name": "Water", "template": TPL + "Water.json",
         "position": [num(min(xs) - 45, 2), num(ground_y + 0.05, 2), num(cz, 2)], "scale": [50, 1, num(d * 0.6, 2)]},
    ]
    # A ring of mountains well outside the road's extent.
    mountains = []
    rx, rz = w / 2 + 20, d / 2 + 20
    for i in range(14):
        a = i / 14 * 2 * math.pi
        h = 28 + 14 * ((i * 7) % 5) / 4
        mountains.append({
            "name": f"Mountain{i}", "template": TPL + "Mountain.json",
            "position": [num(cx + math.sin(a) * rx, 2), num(ground_y, 2), num(cz + math.cos(a) * rz, 2)],
            "euler": [0, (i * 47) % 360, 0],
            "scale": [num(h * 1.6, 2), num(h, 2), num(h * 1.5, 2)],
        })
    objects.append({"name": "Mountains", "children": mountains})
    return objects


GROUND_MARGIN = 80  # units of ground beyond the road's extent on every side
GROUND_DROP = 0.3  # the ground's top below the road's lowest point


def bounds(margin, anchor, offset, size_scale=None):
    fields = {"path": "Path", "margin": [margin, 0, margin], "anchor": anchor, "offset": offset}
    if size_scale:
        fields["sizeScale"] = size_scale
    return {"type": "PathBounds", "fields": fields}


def scenery_following():
    """The scenery of scenery() for a road not known here: each piece is placed (and the ground
    and water sized) from the path's box when the level starts, by the same rules."""
    objects = [
        {"name": "Ground", "template": TPL + "Ground.json",
         "behaviours": [bounds(GROUND_MARGIN, [0.5, 0, 0.5], [0, -GROUND_DROP, 0], [1, 0, 1])]},
        # 45 beyond the road's low-x side, 60% as deep as the ground.
        {"name": "Water", "template": TPL + "Water.json", "scale": [50, 1, 1],
         "behaviours": [bounds(GROUND_MARGIN, [0, 0, 0.5], [GROUND_MARGIN - 45, num(0.05 - GROUND_DROP, 2), 0],
                               [0, 0, 0.6])]},
    ]
    mountains = []
    for i in range(14):
        a = i / 14 * 2 * math.pi
        h = 28 + 14 * ((i * 7) % 5) / 4
        # On the rectangle 20 beyond the ground's edges, so however the road runs (an L puts it
        # in a corner of its box) no mountain stands within 100 units of it.
        m = max(abs(math.sin(a)), abs(math.cos(a)))
        mountains.append({
            "name": f"Mountain{i}", "template": TPL + "Mountain.json",
            "euler": [0, (i * 47) % 360, 0],
            "scale": [num(h * 1.6, 2), num(h, 2), num(h * 1.5, 2)],
            "behaviours": [bounds(GROUND_MARGIN + 20,
                                  [num(0.5 + 0.5 * math.sin(a) / m, 4), 0, num(0.5 + 0.5 * math.cos(a) / m, 4)],
                                  [0, -GROUND_DROP, 0])],
        })
    objects.append({"name": "Mountains", "children": mountains})
    return objects


def nature(level):
    fields = {
        "skyBox": "templates/world/materials/Sky.json",
        "planeRenderer": WORLD + "/Ground",
        "mountainMat": "templates/world/materials/Mountain.json",
        "waterMat": "templates/world/materials/Water.json",
        "rain": WORLD + "/RainCloud",
        "greenLeafMat": "templates/world/materials/Foliage.json",
    }
    for group in (SKY, ROAD, PLANE, FOG, MOUNT, WATER, LEAF):
        fields.update(group)
    return {"name": "NatureController", "behaviours": [{"type": "NatureController", "fields": fields}]}


def objects(level, points):
    follows = level.get("followsPath", False)
    world = {
        "name": WORLD,
        "behaviours": [{
            "type": "SceneRenderSettings",
            "fields": {"fog": True, "fogColor": FOG["fogColor"], "fogDensity": 0.012,
                       "ambientColor": "#8a96a8", "skybox": "templates/world/materials/Sky.json"},
        }],
        "children": (scenery_following() if follows else scenery(points)) + [
            {"name": "RainCloud", "template": TPL + "RainCloud.json", "position": [0, 6, 0]},
            prop_rows(points, follows),
            grove(),
        ] + effects(follows, points),
    }
    # After the world, so the props its object controllers make are there when it looks for them.
    return [world, nature(level)]
