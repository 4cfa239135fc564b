"""What the generators share: where they write (content/, as JSON files a diff can read), how
they write numbers and generated shapes, and the length of a road."""
import json
import math
import os

CONTENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")


def read(path):
    """content/<path> as JSON."""
    with open(os.path.join(CONTENT, path)) as f:
        return json.load(f)


def write(path, doc):
    """Writes doc as content/<path>, making its folders."""
    full = os.path.join(CONTENT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def num(v, digits=3):
    """v rounded to `digits` decimals, and whole numbers written without a fraction."""
    r = round(v, digits)
    return int(r) if r == int(r) else r


def road_length(points):
    """The length of a path's points joined by straight lines."""
    return sum(math.dist(a, b) for a, b in zip(points, points[1:]))


def part(shape, size, offset, mat, euler=None, segments=None):
    """A MeshGenerator part naming its material ("mat"), for mesh_behaviours."""
    p = {"shape": shape, "size": size, "offset": offset, "mat": mat}
    if euler:
        p["euler"] = euler
    if segments:
        p["segments"] = segments
    return p


def mesh_behaviours(parts, material_dir):
    """A MeshRenderer with one material per slot and the MeshGenerator for parts that each name
    their material ("mat", a file in material_dir); slots go in the order materials first appear."""
    slots = []
    out = []
    for p in parts:
        if p["mat"] not in slots:
            slots.append(p["mat"])
        q = {k: v for k, v in p.items() if k != "mat"}
        q["slot"] = slots.index(p["mat"])
        out.append(q)
    return [
        {"type": "MeshRenderer", "fields": {"materials": [material_dir + m + ".json" for m in slots]}},
        {"type": "MeshGenerator", "fields": {"parts": out}},
    ]
