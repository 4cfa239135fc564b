#!/usr/bin/env python3
"""Writes the character's five looks, content/templates/looks/<LOOK>.json, and their materials.

Each look is the same low-poly body (hips, torso, head, two arms, two legs, each a child object with
generated shapes) posed by a PoseRig from the look's Animator, which keeps the state machine the
game's triggers drive. The looks differ in colours, stance (a rest turn of torso and head that the
poses add to) and what they wear, so they read apart at a glance, mostly from behind:

  RED2    grey-brown, slumped, a gas mask and a smog cloud over the head
  RED1    dull, tired colours, a slight slump, messy hair
  NORMAL  plain: blue shirt, jeans, brown hair
  GREEN1  green shirt, a leaf sprouting from the hair
  GREEN2  bright green, leafy hair and a flower crown, chest out

The character is 1.6 units tall, standing on y = 0, facing +z. Run again after a change; the
output is deterministic.

The finale's fans, content/templates/hazards/FinaleFan*.json, are the same body in a few plain
outfits, a little simpler (fewer segments), standing at rest while they wait and cheering, arms up
in a V, by their own rig, which a RigWaker switches on once the finale sets "isWin" on their
Animator. The finish line's fans
take the outfits in turn.
"""
import math

import content_files
from content_files import num, part, write
LOOKS_DIR = "templates/looks/"
MAT_DIR = LOOKS_DIR + "materials/"
LOOKS = ["RED2", "RED1", "NORMAL", "GREEN1", "GREEN2"]

# The game's state machine, the same for every look: the game sets these triggers by name.
ANIMATOR = {
    "states": ["Run", "Idle", "Jump", "Fall", "Fall2", "Dance", "Win"],
    "defaultState": "Run",
    "triggers": ["isIdle", "Starting", "Jumping", "Falling", "Falling2", "Dancing", "isWin"],
    "transitions": [
        {"from": "*", "to": "Idle", "trigger": "isIdle"},
        {"from": "Idle", "to": "Run", "trigger": "Starting"},
        {"from": "*", "to": "Jump", "trigger": "Jumping"},
        {"from": "Jump", "to": "Run", "after": 0.5},
        {"from": "*", "to": "Fall", "trigger": "Falling"},
        {"from": "*", "to": "Fall2", "trigger": "Falling2"},
        {"from": "*", "to": "Dance", "trigger": "Dancing"},
        {"from": "*", "to": "Win", "trigger": "isWin"},
    ],
}
POSES = [("Run", "run"), ("Idle", "idle"), ("Jump", "jump"), ("Fall", "stumble"), ("Fall2", "knockdown"),
         ("Dance", "dance"), ("Win", "win")]

# Material name -> base colour; highlight and shadow are made from it.
COLOURS = {
    "Skin": "#f1c27d", "SkinSallow": "#c8a684", "SkinGrey": "#9a8b7c", "SkinGlow": "#f6cd92",
    "Eye": "#2a2320",
    "HairBrown": "#5a3825", "HairDull": "#4a3d33", "HairAsh": "#3e3630",
    "ShirtBlue": "#3a7bd5", "ShirtKhaki": "#8a7f5c", "ShirtSmog": "#6b5e50",
    "ShirtGreen": "#43a047", "ShirtBright": "#7ed957",
    "PantsDenim": "#2c3e63", "PantsGrey": "#55514b", "PantsDark": "#3b352f",
    "PantsBrown": "#7a5a45", "PantsGreen": "#2e8b57",
    "ShoesWhite": "#eeeeee", "ShoesMud": "#5a5048", "ShoesBlack": "#2a2622", "ShoesYellow": "#ffd23f",
    # The polluted look keeps its grey-browns but a shade lighter than the dark road it runs on, with
    # hazard-yellow filters and amber goggles as the accents that read from the chase view.
    "PantsAsh": "#7a6e60", "ShoesGrime": "#8a7c6a",
    "MaskRubber": "#3c403a", "MaskFilter": "#e0b02e", "MaskLens": "#ffd54a", "Smog": "#6e6860",
    "SmogBelly": "#3e3a36",
    "Leaf": "#5fcf3a", "LeafDeep": "#2fa52f", "Stem": "#5d8a2a",
    "PetalPink": "#ff6fa8", "PetalYellow": "#ffd23f", "PetalWhite": "#fff8f0",
    # The fans' outfits: bright shirts that read against the road and the grass.
    "SkinTan": "#c68642", "SkinDeep": "#8d5524", "HairBlond": "#d9a441",
    "ShirtYellow": "#f2c14e", "ShirtPink": "#e85d9a", "ShirtTeal": "#2bb3a3", "CapRed": "#d63a3a",
}

LOOK_STYLE = {
    # skin, hair, shirt, pants, shoes; torso and head rest pitch (degrees forward); arm rest pitch;
    # rig amplitude and speed.
    "RED2": dict(skin="SkinGrey", hair="HairAsh", shirt="ShirtSmog", pants="PantsAsh",
                 shoes="ShoesGrime", torso=18, head=12, arms=-6, amplitude=28, speed=1.3),
    "RED1": dict(skin="SkinSallow", hair="HairDull", shirt="ShirtKhaki", pants="PantsGrey",
                 shoes="ShoesMud", torso=7, head=6, arms=-3, amplitude=34, speed=1.45),
    "NORMAL": dict(skin="Skin", hair="HairBrown", shirt="ShirtBlue", pants="PantsDenim",
                   shoes="ShoesWhite", torso=0, head=0, arms=0, amplitude=40, speed=1.6),
    "GREEN1": dict(skin="Skin", hair="HairBrown", shirt="ShirtGreen", pants="PantsBrown",
                   shoes="ShoesWhite", torso=-2, head=-2, arms=0, amplitude=42, speed=1.65),
    "GREEN2": dict(skin="SkinGlow", hair=None, shirt="ShirtBright", pants="PantsGreen",
                   shoes="ShoesYellow", torso=-5, head=-4, arms=0, amplitude=45, speed=1.7),
}


def vec(v):
    return [num(x) for x in v]


def mix(hex_colour, towards, t):
    c = [int(hex_colour[i:i + 2], 16) for i in (1, 3, 5)]
    return "#" + "".join(f"{round(a + (b - a) * t):02x}" for a, b in zip(c, towards))


def material(name):
    base = COLOURS[name]
    return {"shader": "Toon", "colors": {"_Color": base, "_HColor": mix(base, (255, 255, 255), 0.35),
                                         "_SColor": mix(base, (0, 0, 0), 0.4)}}


def mesh_behaviours(parts):
    # The looks' shapes are worked out (rings, turns), so their numbers are rounded as written.
    rounded = [{k: vec(v) if k in ("size", "offset", "euler") else v for k, v in p.items()}
               for p in parts]
    return content_files.mesh_behaviours(rounded, MAT_DIR)


def obj(name, position, parts=None, euler=None, children=None):
    o = {"name": name, "position": vec(position)}
    if euler and any(euler):
        o["euler"] = vec(euler)
    if parts:
        o["behaviours"] = mesh_behaviours(parts)
    if children:
        o["children"] = children
    return o


def ring(count, radius, y, size, mats, tilt=0, shape="sphere"):
    """Parts around the head's vertical axis, each turned to face outwards."""
    out = []
    for i in range(count):
        a = 2 * math.pi * (i + 0.5) / count
        out.append(part(shape, size, (radius * math.sin(a), y, radius * math.cos(a)),
                        mats[i % len(mats)], euler=(tilt, math.degrees(a), 0), segments=6))
    return out


def head(name, s):
    # The head's pivot is the neck's top; the skull sits from y = -0.02 to 0.30.
    parts = [
        part("sphere", (0.32, 0.32, 0.31), (0, -0.02, 0), s["skin"], segments=10),
        part("sphere", (0.05, 0.06, 0.03), (-0.065, 0.12, 0.135), "Eye", segments=5),
        part("sphere", (0.05, 0.06, 0.03), (0.065, 0.12, 0.135), "Eye", segments=5),
    ]
    children = []
    if name == "RED2":
        parts += [
            # The mask over mouth and nose, its snout filter and two side canisters, goggles and
            # the strap round the head, which is what shows from behind.
            part("sphere", (0.23, 0.17, 0.15), (0, 0.0, 0.095), "MaskRubber", segments=8),
            part("cylinder", (0.1, 0.07, 0.1), (0, 0.06, 0.15), "MaskFilter", euler=(90, 0, 0)),
            part("cylinder", (0.09, 0.1, 0.09), (-0.08, 0.05, 0.1), "MaskFilter", euler=(90, -55, 0)),
            part("cylinder", (0.09, 0.1, 0.09), (0.08, 0.05, 0.1), "MaskFilter", euler=(90, 55, 0)),
            part("cylinder", (0.085, 0.03, 0.085), (-0.07, 0.16, 0.135), "MaskLens", euler=(90, 0, 0)),
            part("cylinder", (0.085, 0.03, 0.085), (0.07, 0.16, 0.135), "MaskLens", euler=(90, 0, 0)),
            part("cylinder", (0.335, 0.045, 0.325), (0, 0.14, 0), "MaskRubber", segments=10),
            part("sphere", (0.33, 0.17, 0.33), (0, 0.15, -0.015), s["hair"], segments=8),
            part("sphere", (0.33, 0.25, 0.3), (0, 0.05, -0.04), s["hair"], segments=8),
        ]
        # A little storm cloud hanging over the head: overlapping puffs on a flat, darker belly,
        # wide enough to read as a cloud from the chase view rather than a heap of stones.
        children.append(obj("Smog", (0, 0.42, -0.04), [
            part("sphere", (0.52, 0.12, 0.34), (0, 0, 0), "SmogBelly", segments=10),
            part("sphere", (0.3, 0.24, 0.28), (0, 0.03, 0), "Smog", segments=8),
            part("sphere", (0.24, 0.2, 0.22), (0.16, 0.02, 0.03), "Smog", segments=8),
            part("sphere", (0.24, 0.19, 0.22), (-0.16, 0.02, -0.02), "Smog", segments=8),
            part("sphere", (0.2, 0.18, 0.2), (0.05, 0.14, -0.06), "Smog", segments=8),
            part("sphere", (0.18, 0.15, 0.18), (-0.08, 0.12, 0.06), "Smog", segments=8),
        ]))
    elif name == "RED1":
        # Messy hair: the cap and a few tufts sticking out.
        parts += [part("sphere", (0.34, 0.2, 0.34), (0, 0.14, -0.015), s["hair"], segments=8),
                  part("sphere", (0.33, 0.25, 0.3), (0, 0.05, -0.04), s["hair"], segments=8)]
        parts += ring(5, 0.13, 0.21, (0.09, 0.07, 0.12), [s["hair"]], tilt=-35)
    elif name in ("NORMAL", "GREEN1"):
        parts += [
            part("sphere", (0.34, 0.21, 0.34), (0, 0.13, -0.015), s["hair"], segments=8),
            part("sphere", (0.33, 0.25, 0.3), (0, 0.05, -0.04), s["hair"], segments=8),  # the back
        ]
        if name == "GREEN1":
            # A leaf sprouting from the crown, tilted back so the chase view sees it.
            parts += [
                part("cylinder", (0.025, 0.1, 0.025), (0, 0.31, -0.02), "Stem", euler=(-15, 0, 0)),
                part("sphere", (0.15, 0.035, 0.3), (0.0, 0.39, -0.08), "Leaf", euler=(-30, 20, 0),
                     segments=6),
            ]
    else:  # GREEN2
        # Leafy hair round the crown and a tuft on top, a ring of flowers under it.
        parts += [part("sphere", (0.3, 0.16, 0.3), (0, 0.16, -0.01), "LeafDeep", segments=8)]
        parts += ring(8, 0.12, 0.2, (0.12, 0.05, 0.22), ["Leaf", "LeafDeep"], tilt=-25)
        parts += [
            part("sphere", (0.1, 0.05, 0.24), (0.03, 0.3, 0), "Leaf", euler=(-60, 15, 0), segments=6),
            part("sphere", (0.1, 0.05, 0.22), (-0.03, 0.3, 0), "LeafDeep", euler=(-60, -160, 0),
                 segments=6),
        ]
        parts += ring(10, 0.165, 0.15, (0.075, 0.06, 0.075), ["PetalPink", "PetalYellow", "PetalWhite"])
    return obj("Head", (0, 0.5, 0), parts, euler=(s["head"], 0, 0), children=children)


def arm(side, s):
    x = -0.25 if side == "L" else 0.25
    return obj("Arm" + side, (x, 0.4, 0), [
        part("cylinder", (0.13, 0.24, 0.13), (0, -0.24, 0), s["shirt"]),
        part("cylinder", (0.105, 0.25, 0.105), (0, -0.47, 0), s["skin"]),
        part("sphere", (0.12, 0.12, 0.12), (0, -0.57, 0), s["skin"], segments=6),
    ], euler=(s["arms"], 0, -4 if side == "L" else 4))


def leg(side, s):
    x = -0.1 if side == "L" else 0.1
    return obj("Leg" + side, (x, -0.04, 0), [
        part("cylinder", (0.15, 0.62, 0.15), (0, -0.64, 0), s["pants"]),
        part("box", (0.15, 0.1, 0.26), (0, -0.7, 0.04), s["shoes"]),
    ])


def body(name, s, head_obj, neck, torso_euler=None):
    """The hips with the legs and the torso with the neck, head and arms, and the paths a PoseRig
    turns them by: the skeleton a look and a fan share."""
    torso = obj("Torso", (0, 0.06, 0), [
        part("box", (0.4, 0.44, 0.24), (0, 0, 0), s["shirt"]),
        neck,
    ], euler=torso_euler, children=[head_obj, arm("L", s), arm("R", s)])
    hips = obj("Hips", (0, 0.74, 0), [part("box", (0.36, 0.16, 0.22), (0, -0.08, 0), s["pants"])],
               children=[torso, leg("L", s), leg("R", s)])
    p = name + "/Hips"
    paths = {
        "hips": p, "torso": p + "/Torso", "head": p + "/Torso/Head",
        "leftArm": p + "/Torso/ArmL", "rightArm": p + "/Torso/ArmR",
        "leftLeg": p + "/LegL", "rightLeg": p + "/LegR",
    }
    return hips, paths


def look(name):
    s = LOOK_STYLE[name]
    hips, rig = body(name, s, head(name, s),
                     part("cylinder", (0.1, 0.08, 0.1), (0, 0.43, 0), s["skin"]), (s["torso"], 0, 0))
    rig.update({
        "poses": [{"state": st, "pose": po} for st, po in POSES],
        "amplitude": s["amplitude"], "speed": s["speed"], "blendTime": 0.15,
    })
    return {
        "format": 1,
        "object": {
            "name": name,
            # The animator first: switched on, it is back in its first state before the rig reads it.
            "behaviours": [{"type": "Animator", "fields": ANIMATOR}, {"type": "PoseRig", "fields": rig}],
            "children": [hips],
        },
    }


FAN_DIR = "templates/hazards/"
FAN_ANIMATOR = {
    "states": ["Idle", "Win"], "defaultState": "Idle", "triggers": ["isWin"],
    "transitions": [{"from": "*", "to": "Win", "trigger": "isWin"}],
}
# (template name, outfit): skin, hair, shirt, pants, shoes, and a cap or not.
FANS = [
    ("FinaleFan", dict(skin="Skin", hair="HairBrown", shirt="ShirtYellow", pants="PantsDenim",
                       shoes="ShoesWhite", cap=False, amplitude=40, speed=1.6)),
    ("FinaleFan2", dict(skin="SkinDeep", hair="HairAsh", shirt="ShirtPink", pants="PantsDark",
                        shoes="ShoesWhite", cap=True, amplitude=45, speed=1.8)),
    ("FinaleFan3", dict(skin="SkinTan", hair="HairBlond", shirt="ShirtTeal", pants="PantsBrown",
                        shoes="ShoesBlack", cap=False, amplitude=38, speed=1.5)),
]
# The finish line's fans, by path in its template, each given the next outfit.
FINISH_LINE = "templates/hazards/FinishLine.json"


def fan_head(s):
    parts = [
        part("sphere", (0.32, 0.32, 0.31), (0, -0.02, 0), s["skin"], segments=8),
        part("sphere", (0.05, 0.06, 0.03), (-0.065, 0.12, 0.135), "Eye", segments=4),
        part("sphere", (0.05, 0.06, 0.03), (0.065, 0.12, 0.135), "Eye", segments=4),
        part("sphere", (0.34, 0.2, 0.34), (0, 0.14, -0.015), s["hair"], segments=6),
    ]
    if s["cap"]:
        parts += [part("cylinder", (0.34, 0.1, 0.34), (0, 0.2, -0.01), "CapRed", segments=8),
                  part("box", (0.24, 0.03, 0.16), (0, 0.2, 0.18), "CapRed")]
    return obj("Head", (0, 0.5, 0), parts)


def fan(name, s):
    s = dict(s, torso=0, head=0, arms=0)
    hips, rig = body(name, s, fan_head(s),
                     part("cylinder", (0.1, 0.08, 0.1), (0, 0.43, 0), s["skin"], segments=6))
    rig.update({
        "poses": [{"state": "Idle", "pose": "idle"}, {"state": "Win", "pose": "win"}],
        "amplitude": s["amplitude"], "speed": s["speed"], "blendTime": 0.25,
    })
    return {"format": 1, "object": {
        "name": name,
        # The rig waits switched off, the body at rest, until the cheer wakes it: a fan costs
        # nothing a frame while the level runs.
        "behaviours": [{"type": "Animator", "fields": FAN_ANIMATOR},
                       {"type": "PoseRig", "enabled": False, "fields": rig},
                       {"type": "RigWaker", "fields": {"animator": name, "rig": name, "state": "Win"}}],
        "children": [hips],
    }}


def dress_fans():
    """Points the finish line's fans at the outfits in turn, in each group's order."""
    doc = content_files.read(FINISH_LINE)
    for group in doc["object"]["children"]:
        if group["name"].endswith("Fans"):
            for i, f in enumerate(group.get("children", [])):
                f["template"] = FAN_DIR + FANS[i % len(FANS)][0] + ".json"
    write(FINISH_LINE, doc)


def used_materials(o, out):
    for b in o.get("behaviours", []):
        if b["type"] == "MeshRenderer":
            out.update(m[len(MAT_DIR):-5] for m in b["fields"]["materials"])
    for c in o.get("children", []):
        used_materials(c, out)


def main():
    mats = set()
    for name in LOOKS:
        doc = look(name)
        used_materials(doc["object"], mats)
        write(LOOKS_DIR + name + ".json", doc)
    for name, style in FANS:
        doc = fan(name, style)
        used_materials(doc["object"], mats)
        write(FAN_DIR + name + ".json", doc)
    dress_fans()
    for m in sorted(mats):
        write(MAT_DIR + m + ".json", material(m))


if __name__ == "__main__":
    main()
