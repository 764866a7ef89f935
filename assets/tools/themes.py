"""The campaign's sceneries. Each is plain scene data the engine already reads: the
sun's light (colour, strength, ambient, direction), the camera's clear colour as the
sky, a palette that recolours the terminal, the apron and the parked aircraft (the
same low-poly kit, its materials given other colours), and props of its own made
from the same primitives. The luggage, the hazards and the track keep their colours
everywhere: what the player reads stays the same.

A level names its scenery in its scene's top-level "theme" field."""

import math

from jsonout import box, cap, cyl, obj, r, renderer, sph

# Levels come in blocks of five per scenery, in this order, over and over.
ORDER = ["day_terminal", "night_terminal", "snowy_apron", "sunset_gate"]
BLOCK = 5


def theme_of(level_number):
    return ORDER[((level_number - 1) // BLOCK) % len(ORDER)]


THEMES = {
    "day_terminal": {
        "title": "Day terminal",
        "sun": {"color": [1, 0.97, 0.9, 1], "intensity": 1.0, "ambient": [0.55, 0.6, 0.7, 1],
                "rotation": (52, -32, 0)},
        "sky": [0.63, 0.83, 0.98, 1],
        "palette": {},
        "props": ["cloud", "windsock", "cone_row"],
    },
    "night_terminal": {
        "title": "Night terminal",
        "sun": {"color": [0.6, 0.68, 1.0, 1], "intensity": 0.55, "ambient": [0.3, 0.33, 0.5, 1],
                "rotation": (60, 40, 0)},
        "sky": [0.05, 0.07, 0.17, 1],
        "palette": {"Tarmac": [0.17, 0.18, 0.23], "Grass": [0.1, 0.2, 0.17],
                    "Wall": [0.52, 0.55, 0.66], "Glass": [1.0, 0.84, 0.42],
                    "Floor": [0.5, 0.52, 0.6], "Accent": [0.3, 0.3, 0.7],
                    "Paint": [1.0, 0.78, 0.25], "Fuselage": [0.72, 0.75, 0.85]},
        "props": ["moon", "light_mast"],
    },
    "snowy_apron": {
        "title": "Snowy apron",
        "indoor": False,  # the track runs out on the apron, past the terminal
        "sun": {"color": [0.95, 0.97, 1.0, 1], "intensity": 0.9, "ambient": [0.72, 0.76, 0.85, 1],
                "rotation": (38, -60, 0)},
        "sky": [0.8, 0.86, 0.93, 1],
        "palette": {"Tarmac": [0.7, 0.74, 0.8], "Grass": [0.96, 0.97, 0.99],
                    "Paint": [0.42, 0.52, 0.68], "Wall": [0.85, 0.88, 0.93],
                    "Accent": [0.3, 0.52, 0.74], "Floor": [0.8, 0.83, 0.88],
                    "Leaf": [0.2, 0.45, 0.35]},
        "props": ["snow_bank", "pine", "cloud"],
    },
    "sunset_gate": {
        "title": "Sunset gate",
        "sun": {"color": [1.0, 0.7, 0.45, 1], "intensity": 1.1, "ambient": [0.62, 0.46, 0.48, 1],
                "rotation": (18, -75, 0)},
        "sky": [0.98, 0.6, 0.42, 1],
        "palette": {"Tarmac": [0.44, 0.37, 0.42], "Grass": [0.72, 0.6, 0.34],
                    "Wall": [0.99, 0.85, 0.72], "Glass": [1.0, 0.72, 0.48],
                    "Accent": [0.86, 0.4, 0.3], "Floor": [0.88, 0.74, 0.64],
                    "Paint": [1.0, 0.92, 0.6]},
        "props": ["sun_disc", "palm"],
    },
}


def recoloured(value, palette, alphas):
    """A copy of prefab or object data whose renderers use the palette's colours for
    the materials it names (the material itself, its texture and transparency kept)."""
    if isinstance(value, list):
        return [recoloured(v, palette, alphas) for v in value]
    if not isinstance(value, dict):
        return value
    out = {k: recoloured(v, palette, alphas) for k, v in value.items()}
    if out.get("type") == "MeshRenderer":
        mats = []
        for m in out["materials"]:
            name = m if isinstance(m, str) else m.get("base")
            if name in palette:
                m = dict({"base": name}, **({} if isinstance(m, str) else m))
                m["color"] = r(list(palette[name]) + [alphas.get(name, 1)])
            mats.append(m)
        out["materials"] = mats
    return out


# Props: scenery pieces of each theme, on the "Decor" layer, without colliders.
def cloud():
    return obj("Cloud", [renderer([{"base": "White", "color": [1, 1, 1, 1]}], [
        sph((16, 5, 8), (0, 0, 0)), sph((11, 6, 7), (6, 1.5, 1)), sph((10, 4.5, 7), (-7, -0.5, 0))],
        shadows=False)], layer="Decor")


def moon():
    return obj("Moon", [renderer([{"base": "White", "color": [1, 0.97, 0.82, 1]}],
                                 [sph(14, (0, 0, 0))], shadows=False)], layer="Decor")


def sun_disc():
    return obj("SunDisc", [renderer([{"base": "White", "color": [1, 0.86, 0.5, 1]}],
                                    [sph((30, 30, 4), (0, 0, 0))], shadows=False)], layer="Decor")


def windsock():
    return obj("Windsock", [renderer(["Metal", "Red", "White"], [
        cyl((0.25, 8, 0.25), (0, 4, 0), 0),
        cyl((0.9, 1.2, 0.9), (0, 7.6, 0.8), 1, rot=(90, 0, 0)),
        cyl((0.8, 1.2, 0.8), (0, 7.6, 2.0), 2, rot=(90, 0, 0)),
        cyl((0.7, 1.2, 0.7), (0, 7.6, 3.2), 1, rot=(90, 0, 0))])], layer="Decor")


def cone_row():
    parts = []
    for k in range(6):
        parts += [cyl((0.55, 0.9, 0.55), (0, 0.45, 3.0 * k), 0), box((0.8, 0.08, 0.8), (0, 0.04, 3.0 * k), 1),
                  cyl((0.57, 0.16, 0.57), (0, 0.55, 3.0 * k), 1)]
    return obj("Cones", [renderer(["Orange", "White"], parts)], layer="Decor")


def light_mast():
    parts = [cyl((0.4, 16, 0.4), (0, 8, 0), 0), box((3.2, 0.5, 0.6), (0, 16.2, 0), 0)]
    parts += [box((0.6, 0.35, 0.5), (x, 15.8, 0), 1) for x in (-1.2, -0.4, 0.4, 1.2)]
    return obj("LightMast", [renderer(["Metal", "LampAmber"], parts)], layer="Decor")


def snow_bank():
    return obj("SnowBank", [renderer([{"base": "White", "color": [0.96, 0.97, 1, 1]}], [
        sph((9, 2.2, 4), (0, 0.2, 0)), sph((6, 1.8, 3.4), (4.5, 0.3, 1.2)), sph((5, 1.6, 3), (-4.6, 0.2, -0.8))],
        shadows=False)], layer="Decor")


def pine():
    snow = {"base": "White", "color": [0.96, 0.97, 1, 1]}
    return obj("Pine", [renderer(["Pot", {"base": "Leaf", "color": [0.18, 0.42, 0.32, 1]}, snow], [
        cyl((0.5, 2, 0.5), (0, 1, 0), 0),
        cap((4.2, 3.2, 4.2), (0, 3.0, 0), 1), cap((3.2, 2.8, 3.2), (0, 4.6, 0), 1),
        cap((2.2, 2.4, 2.2), (0, 6.0, 0), 1), sph((1.2, 0.8, 1.2), (0, 7.1, 0), 2),
        sph((3.0, 0.5, 3.0), (0, 3.9, 0), 2)])], layer="Decor")


def palm():
    parts = [cyl((0.45, 2.2, 0.45), (0, 1.1 + 2.0 * k, 0.12 * k * k), 0, rot=(6 * k, 0, 0)) for k in range(4)]
    for a in range(0, 360, 60):
        parts.append(rbox_leaf(a))
    parts.append(sph(0.9, (0, 8.3, 1.1), 2))
    return obj("Palm", [renderer(["Pot", "Leaf", "DarkGrey"], parts)], layer="Decor")


def rbox_leaf(angle):
    x, z = 2.2 * math.sin(math.radians(angle)), 1.1 + 2.2 * math.cos(math.radians(angle))
    return box((0.9, 0.12, 4.4), (x, 8.1, z), 1, rot=(-12, angle, 0))


PROPS = {"cloud": cloud, "moon": moon, "sun_disc": sun_disc, "windsock": windsock,
         "cone_row": cone_row, "light_mast": light_mast, "snow_bank": snow_bank, "pine": pine,
         "palm": palm}


def prop_places(name, finish):
    """Where a theme's props stand, by track length: (position, rotation) pairs,
    away from the track, the terminal's walls and the parked aircraft's stands."""
    f = finish
    if name == "cloud":
        return [((-160 + 70 * k, 70 + 12 * (k % 3), f + 260 + 30 * (k % 2)), (0, 0, 0)) for k in range(5)]
    if name == "moon":
        return [((-120, 110, f + 300), (0, 0, 0))]
    if name == "sun_disc":
        return [((-180, 26, f + 320), (0, 20, 0))]
    if name == "windsock":
        return [((-68, -0.36, z), (0, 0, 0)) for z in range(40, int(f) + 60, 120)]
    if name == "cone_row":
        return [((s * 19.5, -0.36, z), (0, 0, 0)) for s in (-1, 1) for z in range(10, int(f), 90)]
    if name == "light_mast":
        return [((s * 66, -0.36, z), (0, 0, 0)) for s in (-1, 1) for z in range(0, int(f) + 80, 45)]
    if name == "snow_bank":  # along the track, out on the apron
        return [((s * (9 + 3 * (k % 2)), -0.36, 6 + 22 * k), (0, 15 * s * (k % 3), 0))
                for s in (-1, 1) for k in range(int(f / 22) + 1)]
    if name == "pine":  # where the terminal's walls would stand
        return [((s * (17 + 2 * (k % 3)), -0.36, 14 * k - 20), (0, 37 * k, 0))
                for s in (-1, 1) for k in range(int(f / 14) + 3)]
    if name == "palm":
        return [((s * (80 + 5 * (k % 3)), -0.36, 20 * k), (0, 37 * k, 0))
                for s in (-1, 1) for k in range(int(f / 20) + 4)]
    raise KeyError(name)
