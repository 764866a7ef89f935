"""Small helpers shared by the asset scripts: rounding, mesh parts, UI rectangles and a
JSON writer that keeps short arrays and objects on one line so the files stay readable."""

import json
import os

ASSETS = os.path.normpath(os.path.join(os.path.dirname(__file__), ".."))

# Limbs turn about their joints only when the loader reads part pivots; without them a
# bone turns about the model's origin (the feet), so keep this on.
PIVOTS = True


def r(v):
    """Rounds numbers (and lists of numbers) to three decimals for tidy files."""
    if isinstance(v, (list, tuple)):
        return [r(x) for x in v]
    if isinstance(v, float):
        v = round(v, 3)
        return int(v) if v == int(v) and abs(v) < 1e6 else v
    return v


def part(shape, size, off=(0, 0, 0), rot=None, mat=0, bone=None, pivot=None, roundness=None):
    p = {"shape": shape, "size": r(list(size))}
    if any(off):
        p["offset"] = r(list(off))
    if rot and any(rot):
        p["rotation"] = r(list(rot))
    if roundness is not None:
        p["roundness"] = r(roundness)
    if mat:
        p["material"] = mat
    if bone:
        p["bone"] = bone
        if PIVOTS and pivot is not None:
            p["pivot"] = r(list(pivot))
    return p


def box(size, off=(0, 0, 0), mat=0, rot=None, **kw):
    return part("box", size, off, rot, mat, **kw)


def rbox(size, off=(0, 0, 0), mat=0, rot=None, roundness=0.08, **kw):
    return part("roundedBox", size, off, rot, mat, roundness=roundness, **kw)


def cyl(size, off=(0, 0, 0), mat=0, rot=None, **kw):
    return part("cylinder", size, off, rot, mat, **kw)


def cap(size, off=(0, 0, 0), mat=0, rot=None, **kw):
    return part("capsule", size, off, rot, mat, **kw)


def sph(size, off=(0, 0, 0), mat=0, rot=None, **kw):
    if isinstance(size, (int, float)):
        size = (size, size, size)
    return part("sphere", size, off, rot, mat, **kw)


def plane(size, off=(0, 0, 0), mat=0, **kw):
    return part("plane", (size[0], 0, size[1]), off, None, mat, **kw)


def mirror(parts_of_side):
    """The same parts on the other side of x = 0 (offsets, pivots and z/y turns mirrored)."""
    out = []
    for p in parts_of_side:
        q = json.loads(json.dumps(p))
        if "offset" in q:
            q["offset"][0] = r(-q["offset"][0])
        if "pivot" in q:
            q["pivot"][0] = r(-q["pivot"][0])
        if "rotation" in q:
            q["rotation"][1] = r(-q["rotation"][1])
            q["rotation"][2] = r(-q["rotation"][2])
        if "bone" in q:
            q["bone"] = q["bone"].replace("L", "#").replace("R", "L").replace("#", "R")
        out.append(q)
    return out


def renderer(materials, parts, shadows=True):
    c = {"type": "MeshRenderer", "materials": materials, "parts": parts}
    if not shadows:
        c["castShadows"] = False
    return c


def obj(name, components=None, children=None, position=None, rotation=None, scale=None,
        tag=None, layer=None, comment=None):
    o = {"name": name}
    if comment:
        o["comment"] = comment
    if tag:
        o["tag"] = tag
    if layer:
        o["layer"] = layer
    if position is not None and any(position):
        o["position"] = r(list(position))
    if rotation is not None and any(rotation):
        o["rotation"] = r(list(rotation))
    if scale is not None:
        o["scale"] = r(list(scale))
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def inst(prefab, name=None, position=None, rotation=None, sets=None):
    o = {"prefab": prefab}
    if name:
        o["name"] = name
    if position is not None and any(position):
        o["position"] = r(list(position))
    if rotation is not None and any(rotation):
        o["rotation"] = r(list(rotation))
    if sets:
        o["set"] = sets
    return o


def rect(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), anchor_max=None, pivot=None):
    c = {"type": "RectTransform", "anchorMin": r(list(anchor)),
         "anchorMax": r(list(anchor_max if anchor_max else anchor)),
         "anchoredPosition": r(list(pos)), "sizeDelta": r(list(size))}
    if pivot:
        c["pivot"] = r(list(pivot))
    return c


def image(color, sprite=None):
    c = {"type": "Image", "color": r(list(color))}
    if sprite:
        c["sprite"] = sprite
    return c


def text(value, size, color, alignment=0, shadow=None):
    c = {"type": "Text", "text": value, "fontSize": size, "color": r(list(color))}
    if alignment:
        c["alignment"] = alignment
    if shadow:
        c["shadowColor"] = r(list(shadow))
    return c


def ui(name, anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), color=None, sprite=None,
       label=None, children=None, extra=None, anchor_max=None, pivot=None, tag=None):
    """A user-interface object: an anchored rectangle with an optional image or text."""
    comps = [rect(anchor, pos, size, anchor_max, pivot)]
    if color is not None and label is None:
        comps.append(image(color, sprite))
    if label is not None:
        comps.append(text(label[0], label[1], color if color else (1, 1, 1, 1),
                          label[2] if len(label) > 2 else 0, label[3] if len(label) > 3 else None))
    comps += extra or []
    return obj(name, comps, children, layer="UI", tag=tag)


def dumps(v, indent=0, width=100):
    flat = json.dumps(v, separators=(", ", ": "))
    if len(flat) + indent <= width or not isinstance(v, (dict, list)) or not v:
        return flat
    pad = " " * (indent + 2)
    if isinstance(v, dict):
        items = [pad + json.dumps(k) + ": " + dumps(x, indent + 2, width) for k, x in v.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + dumps(x, indent + 2, width) for x in v]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


def write(rel, value):
    path = os.path.join(ASSETS, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(dumps(value) + "\n")


def materials():
    with open(os.path.join(ASSETS, "materials.json")) as f:
        return json.load(f)
