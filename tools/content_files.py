"""Where the generators write: content/, as JSON files a diff can read."""
import json
import os

CONTENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")


def write(path, doc):
    """Writes doc as content/<path>, making its folders."""
    full = os.path.join(CONTENT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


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
