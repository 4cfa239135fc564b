#!/usr/bin/env python3
"""Writes the item templates (content/templates/items/), the effect templates
(content/templates/effects/) and their materials, and puts the particle emitters into the world's
and the finish line's effect objects (rain under the rain cloud, oil at the barrels, confetti and
grass at the finish), replacing what an earlier run put there. Deterministic; run again after a
change.

Items are about 0.8 units and bright, readable from behind and above: a green apple with a leaf
(Natural) and a plastic bottle with a can on an oil stain (Harmful). They keep their tag and trigger
collider, which the game's collecting goes by.

Effects are emitted in world space: a burst stays where it was set off while the character runs
on. The pool switches its effect copies on, places them and switches them off after a while; an
emitter's burst is emitted on its first frame, so the place set after switching on is the one used.
"""
import os
import struct
import zlib

from content_files import CONTENT, mesh_behaviours, part, read, write
ITEMS = "templates/items/"
ITEM_MATS = ITEMS + "materials/"
EFFECTS = "templates/effects/"
FX_MATS = EFFECTS + "materials/"

ITEM_COLOURS = {
    "AppleGreen": ("#7ccf2a", "#c8f57a", "#3f8a12"),
    "AppleLeaf": ("#2fbf3f", "#8be86a", "#187a24"),
    "AppleStem": ("#7a4a28", "#a06a40", "#4a2a14"),
    "Halo": ("#c8f7a0", "#f0ffe0", "#8fcf60"),
    # The lawn's clover: warm colours that the grass has none of.
    "LawnRing": ("#fff176", "#fffde7", "#f9a825"),
    "LawnFlower": ("#ff5fa2", "#ffb3d1", "#c2185b"),
    "Bottle": ("#8fd3f0", "#e0f6ff", "#4a90b8"),
    "BottleCap": ("#e53935", "#ff8a80", "#8e1c1a"),
    "BottleLabel": ("#ff9800", "#ffd180", "#b35c00"),
    "Can": ("#c0c4c8", "#f4f6f8", "#6a6e72"),
    "OilStain": ("#1a1614", "#3a3060", "#080606"),
    # The sheen round the stain: light enough to ring it on the polluted road's dark grey.
    "OilSheen": ("#8a6ad8", "#c4b0ff", "#4a8a9a"),
}

# Particle materials: the particles carry their colours; the material says how they blend.
FX_MATERIALS = {
    "Glow": {"shader": "Particle", "colors": {"_Color": "#ffffff"}, "floats": {"_Additive": 1}},
    "Soft": {"shader": "Particle", "colors": {"_Color": "#ffffff"}, "floats": {"_Additive": 0}},
    "Rain": {"shader": "Particle", "colors": {"_Color": "#d8e8ff"}, "floats": {"_Additive": 0}},
    # The blob shadows: black, blended over the road; the disc's rim fades it out.
    "Shadow": {"shader": "Unlit", "colors": {"_Color": "#00000080"}, "floats": {"_Transparent": 1}},
}

# One blob for every shadow, so they all share a mesh and a material; each copy is scaled to what
# casts it. A unit disc, lying on its object's origin.
SHADOW = EFFECTS + "Shadow.json"


def shadow_template():
    return {"format": 1, "object": {"name": "Shadow", "behaviours": [
        {"type": "MeshRenderer", "fields": {"materials": [FX_MATS + "Shadow.json"]}},
        {"type": "MeshGenerator", "fields": {"parts": [{"shape": "disc", "segments": 16}]}},
    ]}}


def shadow(width, depth, height=0.035, name="Shadow"):
    """A copy of the blob, width by depth units, a little over the ground (height is the road's
    in the owner's frame: its origin stands on it)."""
    return {"name": name, "template": SHADOW, "position": [0, height, 0], "scale": [width, 1, depth]}


# Blobs under what stands on the road: (template, object path inside it, the shadow). Replaced on
# every run. The breakable one's goes with its intact board, which the break switches off; the
# apple's lies over its pale halo, the bottle's over its oil.
SHADOWS = [
    ("templates/items/NaturalItem.json", "", shadow(0.85, 0.85, 0.04)),
    ("templates/items/HarmfulItem.json", "", shadow(1.0, 0.8, 0.03)),
    ("templates/items/LawnNaturalItem.json", "", shadow(0.6, 0.6, 0.03)),
    ("templates/hazards/BlockObstacle.json", "", shadow(2.2, 1.4)),
    ("templates/hazards/BreakableObstacle.json", "Plane", shadow(2.1, 1.2, -0.515)),
]


def toon(name):
    c, h, s = ITEM_COLOURS[name]
    return {"shader": "Toon", "colors": {"_Color": c, "_HColor": h, "_SColor": s}}


def meshed(name, parts, position=(0, 0, 0), euler=None):
    o = {"name": name, "position": list(position)}
    if euler:
        o["euler"] = list(euler)
    o["behaviours"] = mesh_behaviours(parts, ITEM_MATS)
    return o


def item(name, tag, children):
    return {"format": 1, "object": {
        "name": name, "tag": tag,
        "behaviours": [{"type": "BoxCollider",
                        "fields": {"isTrigger": True, "size": [1, 1, 1], "center": [0, 0.5, 0]}}],
        "children": children,
    }}


def natural_item():
    return item("NaturalItem", "Natural", [
        # A pale disc under it, so it stands out from the road seen from above.
        meshed("Halo", [part("cylinder", [0.95, 0.02, 0.95], [0, 0.01, 0], "Halo", segments=16)]),
        meshed("Apple", [
            part("sphere", [0.66, 0.6, 0.66], [0, 0.12, 0], "AppleGreen", segments=12),
            part("cylinder", [0.05, 0.16, 0.05], [0, 0.66, 0], "AppleStem", euler=[0, 0, 12]),
            part("sphere", [0.2, 0.045, 0.38], [0.03, 0.72, 0.02], "AppleLeaf", euler=[-20, 55, 0],
                 segments=8),
        ]),
    ])


def lawn_item():
    # On the lawn a green apple is lost among the blades: a pink blossom on a stalk above them,
    # ringed in yellow, keeps the item's tag and trigger.
    petals = [part("sphere", [0.3, 0.12, 0.3], [0.22 * dx, 0.95, 0.22 * dz], "LawnFlower", segments=8)
              for dx, dz in ((1, 0), (-1, 0), (0, 1), (0, -1), (0.7, 0.7), (-0.7, 0.7), (0.7, -0.7),
                             (-0.7, -0.7))]
    return item("LawnNaturalItem", "Natural", [
        meshed("Ring", [part("cylinder", [1.0, 0.04, 1.0], [0, 0.56, 0], "LawnRing", segments=16)]),
        meshed("Blossom", [
            part("cylinder", [0.07, 0.5, 0.07], [0, 0.7, 0], "AppleLeaf"),
            part("sphere", [0.26, 0.2, 0.26], [0, 0.97, 0], "LawnRing", segments=10),
        ] + petals),
    ])


def harmful_item():
    return item("HarmfulItem", "Harmful", [
        meshed("OilStain", [
            part("cylinder", [1.16, 0.012, 0.94], [0, 0.003, 0], "OilSheen", segments=14),
            part("cylinder", [1.0, 0.015, 0.8], [0, 0.006, 0], "OilStain", segments=12),
        ]),
        meshed("Bottle", [
            part("cylinder", [0.34, 0.56, 0.34], [0, 0, 0], "Bottle", segments=10),
            part("cylinder", [0.355, 0.2, 0.355], [0, 0.18, 0], "BottleLabel", segments=10),
            part("cone", [0.34, 0.2, 0.34], [0, 0.56, 0], "Bottle", segments=10),
            part("cylinder", [0.13, 0.08, 0.13], [0, 0.72, 0], "Bottle", segments=8),
            part("cylinder", [0.16, 0.09, 0.16], [0, 0.79, 0], "BottleCap", segments=8),
        ], position=(-0.08, 0.02, 0), euler=[0, 0, -8]),
        # A crushed can lying at its foot.
        meshed("Can", [
            part("cylinder", [0.2, 0.3, 0.17], [0, 0, 0], "Can", segments=8),
            part("cylinder", [0.205, 0.1, 0.175], [0, 0.1, 0], "BottleCap", segments=8),
        ], position=(0.45, 0.09, 0.15), euler=[0, 30, 90]),
    ])


def emitter(name, position=(0, 0, 0), euler=None, **fields):
    fields.setdefault("material", FX_MATS + "Soft.json")
    o = {"name": name, "position": list(position),
         "behaviours": [{"type": "ParticleEmitter", "fields": fields}]}
    if euler:
        o["euler"] = list(euler)
    return o


def effect(name, emitters):
    return {"format": 1, "object": {"name": name, "children": emitters}}


GREENS = ["#7dff6a", "#c6ff7a", "#3ee07a", "#fffbd0"]
HEAL_LEAVES = ["#a8f060", "#d4ff8a", "#7ee05a", "#fff59a"]

EFFECT_TEMPLATES = {
    # Collecting a natural item: a burst of green sparkles where it was.
    "CollectGreen": [
        emitter("Sparkles", (0, 0.5, 0), maxParticles=28, duration=0, burst=28, shape="sphere",
                radius=0.3, speedMin=2, speedMax=4.5, lifetimeMin=0.45, lifetimeMax=0.85,
                sizeMin=0.12, sizeMax=0.22, endSize=0.2, gravity=0.25, drag=2.5, colors=GREENS,
                endColor="#7dff6a00", material=FX_MATS + "Glow.json", seed=3),
    ],
    # A harmful one: a puff of dark red smoke and a few red sparks.
    "CollectRed": [
        emitter("Smoke", (0, 0.4, 0), maxParticles=14, duration=0, burst=14, shape="sphere",
                radius=0.25, speedMin=0.6, speedMax=1.6, lifetimeMin=0.8, lifetimeMax=1.3,
                sizeMin=0.3, sizeMax=0.45, endSize=2.4, gravity=-0.06, drag=1.5,
                colors=["#7a1c1c", "#5a2a22", "#4a4040"], endColor="#3a363300", seed=4),
        emitter("Sparks", (0, 0.5, 0), maxParticles=10, duration=0, burst=10, shape="point",
                speedMin=2.5, speedMax=4, lifetimeMin=0.3, lifetimeMax=0.5, sizeMin=0.08, sizeMax=0.12,
                endSize=0.3, gravity=0.5, drag=2, colors=["#ff3d2e", "#ff8a3d"],
                endColor="#ff3d2e00", material=FX_MATS + "Glow.json", seed=5),
    ],
    # A tree getting better: fresh leaves bursting from its crown and drifting down.
    "TreeHeal": [
        # Lighter than the crown's own greens, so they read against the tree they come off.
        emitter("Leaves", maxParticles=30, duration=0.8, burst=18, rate=14, shape="sphere",
                radius=1.0, speedMin=0.6, speedMax=1.8, lifetimeMin=1.2, lifetimeMax=1.9,
                sizeMin=0.22, sizeMax=0.34, endSize=0.6, gravity=0.12, drag=0.8, colors=HEAL_LEAVES,
                endColor="#c6ff7a00", seed=6),
        emitter("Glints", maxParticles=16, duration=0, burst=16, shape="sphere", radius=1.0,
                speedMin=0.4, speedMax=1.0, lifetimeMin=0.7, lifetimeMax=1.1, sizeMin=0.18,
                sizeMax=0.28, endSize=0.3, gravity=-0.05, drag=1, colors=GREENS,
                endColor="#c6ff7a00", material=FX_MATS + "Glow.json", seed=7),
    ],
    # A tree getting worse: grey dust drifting off and dry leaves falling.
    "TreeWither": [
        emitter("Dust", maxParticles=18, duration=0, burst=18, shape="sphere", radius=0.9,
                speedMin=0.2, speedMax=0.8, lifetimeMin=1.6, lifetimeMax=2.6, sizeMin=0.35,
                sizeMax=0.55, endSize=2.0, gravity=0.03, drag=1,
                colors=["#7a7060", "#8a7a5a", "#5a5248"], endColor="#6a645a00", seed=8),
        emitter("DryLeaves", maxParticles=12, duration=0, burst=12, shape="sphere", radius=0.8,
                speedMin=0.2, speedMax=0.6, lifetimeMin=1.8, lifetimeMax=2.6, sizeMin=0.18,
                sizeMax=0.26, endSize=0.8, gravity=0.2, drag=1.5,
                colors=["#8a6a3a", "#6a5030", "#a08850"], endColor="#6a503000", seed=9),
    ],
    # Running into a block: a flash of stars and a dust puff where the character was hit.
    "BlockHit": [
        emitter("Stars", maxParticles=18, duration=0, burst=18, shape="point", speedMin=3,
                speedMax=6, lifetimeMin=0.3, lifetimeMax=0.5, sizeMin=0.15, sizeMax=0.25,
                endSize=0.3, drag=3, colors=["#fff4a0", "#ffffff", "#ffd23f"],
                endColor="#ffd23f00", material=FX_MATS + "Glow.json", seed=10),
        emitter("Dust", (0, -0.6, 0), maxParticles=10, duration=0, burst=10, shape="sphere",
                radius=0.4, speedMin=1, speedMax=2, lifetimeMin=0.6, lifetimeMax=1.0, sizeMin=0.35,
                sizeMax=0.5, endSize=2.0, drag=2.5, colors=["#c8b89a", "#a89a80"],
                endColor="#c8b89a00", seed=11),
    ],
    # The character turning greener or redder: a ring of sparkles or of smoke round it.
    "TransformGreen": [
        emitter("Sparkles", (0, 0.8, 0), maxParticles=36, duration=0.3, burst=20, rate=50,
                shape="sphere", radius=0.6, speedMin=1.2, speedMax=2.6, lifetimeMin=0.5,
                lifetimeMax=0.8, sizeMin=0.12, sizeMax=0.2, endSize=0.2, gravity=-0.1, drag=2,
                colors=GREENS, endColor="#7dff6a00", material=FX_MATS + "Glow.json", seed=12),
    ],
    "TransformRed": [
        emitter("Smoke", (0, 0.8, 0), maxParticles=20, duration=0, burst=20, shape="sphere",
                radius=0.5, speedMin=0.8, speedMax=1.8, lifetimeMin=0.6, lifetimeMax=1.0,
                sizeMin=0.3, sizeMax=0.45, endSize=2.0, gravity=-0.05, drag=2,
                colors=["#5a4a40", "#6a2a22", "#3a3430"], endColor="#3a343000", seed=13),
    ],
}

CONFETTI = ["#ffd23f", "#ff6fa8", "#4fc3f7", "#7ed957", "#ffffff", "#ff9f43", "#b388ff"]


def confetti(seed, colours, count, spread, height):
    # Thrown up and out a few units, then fluttering down slowly round the character.
    return emitter("Burst", (0, height, 0), maxParticles=count + 80, duration=2, burst=count, rate=40,
                   shape="cone", radius=0.6, coneAngle=spread, speedMin=3, speedMax=6,
                   lifetimeMin=2.2, lifetimeMax=3.2, sizeMin=0.14, sizeMax=0.22, endSize=0.8,
                   gravity=0.12, drag=1.4, colors=colours, endColor="#ffffff00", seed=seed)


# Emitters put into effect objects of other templates: (template, object path inside it ("" for the
# root), whether the object's own mesh goes, emitters). The emitter children are replaced on every
# run; confetti loses the frozen bits it had before there were particles.
PLACED = [
    # Confetti round the character where the finale stands it (the flight finales' confetti objects
# hang 2.5 units up, the normal finale's is put at the character's feet); the red finale's is a
# sad, sooty one.
    ("templates/hazards/FinishLine.json", "GreenConfetti", True, [confetti(21, CONFETTI, 90, 55, -1.5)]),
    ("templates/hazards/FinishLine.json", "NormalConfetti", True, [confetti(22, CONFETTI, 60, 50, 1)]),
    ("templates/hazards/FinishLine.json", "RedConfetti", True,
     [confetti(23, ["#5a5048", "#7a3a30", "#3a3430", "#8a8070"], 50, 45, -1.5)]),
    # Grass blades springing up over the green finale's lawn.
    ("templates/hazards/FinishLine.json", "GrassEffect", False, [
        emitter("Blades", maxParticles=70, duration=1.5, burst=30, rate=25, shape="box",
                boxSize=[5, 0.05, 5], speedMin=1.2, speedMax=2.6, lifetimeMin=0.9, lifetimeMax=1.5,
                sizeMin=0.12, sizeMax=0.18, endSize=0.6, gravity=0.35, drag=0.5, stretch=True,
                colors=["#7fdf4a", "#b5f07b", "#4aa52a"], endColor="#5fbf3a00", seed=24),
    ]),
    # Oil at a barrel: slow bubbles on the puddle and drips off the barrel's rim.
    ("templates/world/BarrelProp.json", "OilEffect", False, [
        emitter("Bubbles", maxParticles=8, loop=True, rate=4, shape="box", boxSize=[1.2, 0.02, 0.8],
                speedMin=0.15, speedMax=0.4, lifetimeMin=0.9, lifetimeMax=1.4, sizeMin=0.06,
                sizeMax=0.12, endSize=1.5, gravity=0.02, colors=["#14110f", "#2a2238", "#3a3060"],
                endColor="#14110f00", seed=25),
        emitter("Drips", (-0.25, 0.95, -0.12), euler=[180, 0, 0], maxParticles=6, loop=True, rate=3,
                shape="cone", radius=0.15, coneAngle=5, speedMin=0, speedMax=0.2, lifetimeMin=0.4,
                lifetimeMax=0.45, sizeMin=0.06, sizeMax=0.08, endSize=0.8, gravity=0.5,
                stretch=True, colors=["#14110f", "#2a2238"], endColor="#14110fcc", seed=26),
    ]),
    # Rain streaks under the cloud. The cloud rides with the character, and the drops fall straight
    # in the world, so they are let go over a stretch reaching ahead of it: the character runs
    # through the rain rather than leaving it behind.
    ("templates/world/RainCloud.json", "", False, [
        emitter("Rain", (0, -0.3, 3.5), euler=[180, 0, 0], maxParticles=96, loop=True, rate=160,
                shape="box", boxSize=[4.5, 0.3, 10], speedMin=11, speedMax=13, lifetimeMin=0.42,
                lifetimeMax=0.5, sizeMin=0.035, sizeMax=0.05, endSize=1, stretch=True,
                colors=["#a8c8ffb3", "#c8dcffb3"], endColor="#a8c8ff80",
                material=FX_MATS + "Rain.json", seed=27),
    ]),
]


# Objects of other templates that the emitters replace: the rain cloud's drops modelled as boxes.
# The world's swaying materials: how each moves with the level's wind (the shaders' _Wind: 1 a
# trunk, 2 leaves).
WIND = {"templates/world/materials/Bark.json": 1, "templates/world/materials/Foliage.json": 2}

CLOUDS = {"shader": "Clouds", "colors": {"_Color": "#ffffffd9", "_ShadowColor": "#c9d8e6"},
          "floats": {"_Transparent": 1, "_Coverage": 0.62, "_Scale": 0.018}}


# The rain cloud that hangs over the character at the bottom of the balance: a heavy, puffy
# thunderhead reaching ahead over the road, so the chase view sees it across the top of the
# picture. Lumps by centre and size (x across, y up, z ahead); a flat, darker belly under them.
RAIN_CLOUD = "templates/world/RainCloud.json"
RAIN_MATS = {
    "RainCloud": {"shader": "Toon", "colors": {"_Color": "#5c6168", "_HColor": "#80868e", "_SColor": "#3a3e45"}},
    "RainCloudBelly": {"shader": "Toon", "colors": {"_Color": "#30343a", "_HColor": "#454a52", "_SColor": "#1e2126"}},
}
RAIN_LUMPS = [
    ((0, 0.2, 2), (4.4, 2.4, 3.8)),
    ((-2.3, -0.2, 1.2), (3.2, 2.0, 3.0)),
    ((2.4, -0.1, 1.6), (3.4, 2.1, 3.2)),
    ((-1.0, 0.9, 3.6), (3.0, 2.0, 3.0)),
    ((1.4, 0.8, 4.2), (3.2, 2.2, 3.0)),
    ((0.3, 0.3, 5.8), (4.0, 2.0, 3.2)),
    ((-3.3, -0.5, 3.2), (2.4, 1.6, 2.4)),
    ((3.5, -0.4, 4.0), (2.6, 1.6, 2.6)),
    ((0.2, 1.5, 2.6), (2.6, 1.8, 2.4)),
]
RAIN_BELLY = [
    ((0, -0.8, 2.5), (7.2, 1.1, 5.0)),
    ((0.2, -0.7, 5.2), (6.0, 1.0, 4.0)),
    ((-0.4, -0.6, 0.6), (5.0, 1.0, 3.0)),
]


# The lumps as laid out above, scaled and lifted together: big enough to fill the top of the
# picture under the bar, high enough to leave the road ahead in view.
RAIN_SCALE = 0.6
RAIN_LIFT = 0.9


def rain_cloud_mesh(root):
    def lump(centre, size, mat):
        x, y, z = (round(c * RAIN_SCALE, 3) for c in centre)
        sx, sy, sz = (round(c * RAIN_SCALE, 3) for c in size)
        return part("sphere", [sx, sy, sz], [x, round(y + RAIN_LIFT - sy / 2, 3), z], mat, segments=10)
    parts = ([lump(c, sz, "RainCloudBelly") for c, sz in RAIN_BELLY]
             + [lump(c, sz, "RainCloud") for c, sz in RAIN_LUMPS])
    root["behaviours"] = [b for b in root.get("behaviours", [])
                          if b["type"] not in ("MeshRenderer", "MeshGenerator")]
    root["behaviours"] += mesh_behaviours(parts, "templates/world/materials/")


def leaf_png(width=48, height=24):
    """A small leaf on a clear ground, as an RGBA PNG: the level's sprite."""
    rows = b""
    for y in range(height):
        row = b"\0"
        for x in range(width):
            u, v = (x + 0.5) / width * 2 - 1, (y + 0.5) / height * 2 - 1
            inside = u * u + (v * 1.6) ** 2 * (1 + u) < 1
            row += bytes((70, 170, 60, 255) if inside else (0, 0, 0, 0))
        rows += row

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def set_wind(path, kind):
    doc = read(path)
    doc.setdefault("floats", {})["_Wind"] = kind
    write(path, doc)


REMOVED = [("templates/world/RainCloud.json", "", "Drops")]


def find(o, path):
    for name in filter(None, path.split("/")):
        o = next(c for c in o.get("children", []) if c["name"] == name)
    return o


def edit(template, change):
    doc = read(template)
    change(doc["object"])
    write(template, doc)


def main():
    for path, kind in WIND.items():
        set_wind(path, kind)
    write("templates/world/materials/Clouds.json", CLOUDS)
    os.makedirs(os.path.join(CONTENT, "templates/world/sprites"), exist_ok=True)
    with open(os.path.join(CONTENT, "templates/world/sprites/Leaf.png"), "wb") as f:
        f.write(leaf_png())
    write(ITEMS + "NaturalItem.json", natural_item())
    write(ITEMS + "HarmfulItem.json", harmful_item())
    write(ITEMS + "LawnNaturalItem.json", lawn_item())
    for name in ITEM_COLOURS:
        write(ITEM_MATS + name + ".json", toon(name))
    for name, doc in FX_MATERIALS.items():
        write(FX_MATS + name + ".json", doc)
    for name, emitters in EFFECT_TEMPLATES.items():
        write(EFFECTS + name + ".json", effect(name, emitters))
    for template, path, no_mesh, emitters in PLACED:
        def change(root, path=path, no_mesh=no_mesh, emitters=emitters):
            o = find(root, path)
            if no_mesh:
                o["behaviours"] = [b for b in o.get("behaviours", [])
                                   if b["type"] not in ("MeshRenderer", "MeshGenerator")]
                if not o["behaviours"]:
                    del o["behaviours"]
            names = {e["name"] for e in emitters}
            o["children"] = [c for c in o.get("children", []) if c["name"] not in names] + emitters
        edit(template, change)
    for name, doc in RAIN_MATS.items():
        write("templates/world/materials/" + name + ".json", doc)
    edit(RAIN_CLOUD, rain_cloud_mesh)
    write(SHADOW, shadow_template())
    for template, path, blob in SHADOWS:
        def put(root, path=path, blob=blob):
            o = find(root, path)
            o["children"] = [c for c in o.get("children", []) if c["name"] != blob["name"]] + [blob]
        edit(template, put)
    for template, path, name in REMOVED:
        def drop(root, path=path, name=name):
            o = find(root, path)
            o["children"] = [c for c in o.get("children", []) if c["name"] != name]
        edit(template, drop)


if __name__ == "__main__":
    main()
