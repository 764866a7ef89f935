"""Prefabs of the game's pieces: luggage, the traveller, the dog, the camera, the user
interface, the finish and the hazards. Models are made of primitives; every model
faces +z with its origin on the ground, so a piece or a character stands where it is
placed. Colours come from materials.json (a material's name is the colour name the game
compares)."""

import math

from jsonout import (box, cap, cyl, inst, mirror, obj, plane, r, rbox, renderer, sph, ui,
                     materials)

COLOURS = ["Red", "Blue", "Green", "Yellow", "Purple", "Orange"]

# Collider sizes of the three luggage sizes (x across the track, y the step height, z
# the step depth of the ladder at the finish).
SIZES = {"Small": (0.8, 0.35, 0.55), "Medium": (0.95, 0.45, 0.65), "Large": (1.1, 0.55, 0.75)}


def luggage_parts(size):
    w, h, d = SIZES[size]
    if size == "Large":  # a hard-shell case with a seam, ribs, a handle and wheels
        parts = [rbox((w, h - 0.02, d), (0, h / 2, 0), roundness=0.08),
                 box((w + 0.02, 0.06, d + 0.02), (0, h / 2, 0), 1),
                 box((0.07, 0.015, d - 0.13), (-0.22, h - 0.015, 0), 1),
                 box((0.07, 0.015, d - 0.13), (0.22, h - 0.015, 0), 1),
                 rbox((0.34, 0.07, 0.05), (0, h * 0.55, -d / 2 - 0.02), 2, roundness=0.02)]
        parts += [sph(0.1, (x, 0.04, z), 2) for x in (-0.45, 0.45) for z in (-0.28, 0.28)]
        return parts
    if size == "Medium":  # a soft duffel bag with two straps and a pocket
        return [cap((h, w, d - 0.01), (0, h / 2, 0), rot=(0, 0, 90)),
                cyl((h + 0.03, 0.07, d + 0.02), (-0.24, h / 2, 0), 1, rot=(0, 0, 90)),
                cyl((h + 0.03, 0.07, d + 0.02), (0.24, h / 2, 0), 1, rot=(0, 0, 90)),
                box((0.6, 0.02, 0.05), (0, h, 0), 1),
                rbox((0.44, 0.22, 0.05), (0, h * 0.45, -d / 2), 1, roundness=0.03)]
    return [rbox((w, h - 0.01, d), (0, h / 2, 0), roundness=0.06),  # a cabin case
            box((w + 0.01, 0.045, d + 0.01), (0, h * 0.74, 0), 1),
            rbox((0.26, 0.06, 0.05), (0, h * 0.55, -d / 2 - 0.02), 2, roundness=0.02),
            box((0.07, 0.06, 0.03), (-0.18, h * 0.74, -d / 2 - 0.01), 2),
            box((0.07, 0.06, 0.03), (0.18, h * 0.74, -d / 2 - 0.01), 2)]


def luggage(size):
    w, h, d = SIZES[size]
    return obj("Luggage", [
        {"type": "BoxCollider", "size": r([w, h, d]), "center": r([0, h / 2, 0])},
        renderer(["Red", "DarkGrey", "Black"], luggage_parts(size)),
        {"type": "Luggage"},
    ], tag="Luggage_" + size, layer="Luggage_Ownerless",
        comment="The pivot is the bottom face, so a piece placed at the stack's height "
                "rests on the piece below. Material 0 names the colour.")


def luggage_variant(size, colour):
    return inst("prefabs/luggage_%s.json" % size.lower(),
                sets={"MeshRenderer": {"materials": [colour, "DarkGrey", "Black"]}})


def traveller_parts():
    # Materials: 0 skin, 1 shirt, 2 trousers, 3 shoes, 4 cap, 5 black, 6 hair, 7 backpack.
    hip, shoulder = (0.12, 0.66, 0), (0.32, 1.14, 0)
    left = [cap((0.2, 0.66, 0.2), (-0.12, 0.34, 0), 2, bone="legL", pivot=(-hip[0], hip[1], 0)),
            rbox((0.2, 0.12, 0.32), (-0.12, 0.06, 0.05), 3, bone="legL",
                 pivot=(-hip[0], hip[1], 0), roundness=0.05),
            cap((0.15, 0.5, 0.15), (-0.32, 0.9, 0), 1, bone="armL",
                pivot=(-shoulder[0], shoulder[1], 0)),
            sph(0.14, (-0.32, 0.62, 0), 0, bone="armL", pivot=(-shoulder[0], shoulder[1], 0)),
            sph(0.06, (-0.075, 1.37, 0.175), 5, bone="head", pivot=(0, 1.2, 0))]
    body = [rbox((0.5, 0.56, 0.32), (0, 0.93, 0), 1, bone="body", pivot=(0, 0.66, 0),
                 roundness=0.1),
            rbox((0.48, 0.16, 0.3), (0, 0.68, 0), 2, bone="body", pivot=(0, 0.66, 0),
                 roundness=0.05),
            rbox((0.36, 0.4, 0.16), (0, 0.95, -0.22), 7, bone="body", pivot=(0, 0.66, 0),
                 roundness=0.06),
            cyl((0.15, 0.1, 0.15), (0, 1.2, 0), 0, bone="body", pivot=(0, 0.66, 0)),
            sph(0.38, (0, 1.34, 0.01), 0, bone="head", pivot=(0, 1.2, 0)),
            sph((0.36, 0.2, 0.3), (0, 1.37, -0.08), 6, bone="head", pivot=(0, 1.2, 0)),
            sph((0.4, 0.2, 0.4), (0, 1.45, -0.01), 4, bone="head", pivot=(0, 1.2, 0)),
            rbox((0.3, 0.04, 0.16), (0, 1.44, 0.2), 4, bone="head", pivot=(0, 1.2, 0),
                 roundness=0.02),
            sph(0.07, (0, 1.32, 0.19), 0, bone="head", pivot=(0, 1.2, 0))]
    return body + left + mirror(left)


def dust():
    """The puff where the stack lands at the finish: at the bottom piece's base, which
    comes to rest on the ground. A look only, emitted untraced."""
    return obj("Dust", [{"type": "ParticleSystem", "burstCount": 64, "speed": 4.2, "spread": 85,
                         "lifetime": 1.4, "gravity": 0.6, "size": 0.42, "drag": 3.0,
                         "spin": 120,
                         "colors": [[0.86, 0.82, 0.74, 1], [0.78, 0.74, 0.68, 1],
                                    [0.93, 0.9, 0.84, 1]]}], position=(0, 1.6, 0))


def player():
    return obj("Player", [
        {"type": "Rigidbody", "mass": 1, "freezeRotationX": True, "freezeRotationY": True,
         "freezeRotationZ": True},
        # Frictionless against the track, so the run's velocity is its speed.
        {"type": "CapsuleCollider", "center": [0, 0.75, 0], "radius": 0.35, "height": 1.5,
         "friction": 0, "frictionCombine": "minimum"},
        {"type": "Animator", "graph": "character"},
        renderer(["Skin", "Shirt", "Trousers", "Shoe", "Cap", "Black", "Hair", "Accent"],
                 traveller_parts()),
        {"type": "Player_MovementController"},
        {"type": "Player_Rotation"},
        {"type": "Player_States"},
        {"type": "Player_Finish"},
        {"type": "Player_Enemies", "dogPf": {"prefab": "prefabs/dog.json"}},
        {"type": "Player_LuggageRadar"},
    ], [obj("Stack", [{"type": "Stack"}], [dust()],
            comment="The carried pile; the bottom piece sits 1.582 above the feet.")],
        tag="Player", layer="Player",
        comment="The traveller: feet at the origin, facing +z, about 1.55 tall.")


def dog_parts():
    # Materials: 0 fur, 1 light fur, 2 black, 3 collar, 4 ears.
    leg = lambda x, z, bone: [  # noqa: E731
        cap((0.13, 0.5, 0.13), (x, 0.25, z), 0, bone=bone, pivot=(x, 0.5, z)),
        sph((0.15, 0.1, 0.17), (x, 0.04, z + 0.02), 1, bone=bone, pivot=(x, 0.5, z))]
    head = dict(bone="head", pivot=(0, 0.7, 0.45))
    parts = [cap((0.42, 1.0, 0.42), (0, 0.56, 0), 0, rot=(90, 0, 0), bone="body",
                 pivot=(0, 0.56, 0)),
             cap((0.34, 0.8, 0.3), (0, 0.48, 0.02), 1, rot=(90, 0, 0), bone="body",
                 pivot=(0, 0.56, 0)),
             cyl((0.38, 0.07, 0.38), (0, 0.7, 0.4), 3, rot=(60, 0, 0), bone="body",
                 pivot=(0, 0.56, 0)),
             sph(0.38, (0, 0.84, 0.58), 0, **head),
             rbox((0.2, 0.16, 0.26), (0, 0.77, 0.8), 1, roundness=0.06, **head),
             sph(0.09, (0, 0.81, 0.94), 2, **head),
             sph(0.065, (-0.09, 0.9, 0.74), 2, **head),
             sph(0.065, (0.09, 0.9, 0.74), 2, **head),
             rbox((0.1, 0.22, 0.13), (-0.15, 1.0, 0.52), 4, rot=(0, 0, 22), roundness=0.04,
                  **head),
             rbox((0.1, 0.22, 0.13), (0.15, 1.0, 0.52), 4, rot=(0, 0, -22), roundness=0.04,
                  **head),
             cap((0.09, 0.45, 0.09), (0, 0.78, -0.64), 0, rot=(-55, 0, 0), bone="tail",
                 pivot=(0, 0.62, -0.48))]
    parts += leg(-0.13, 0.32, "legFL") + leg(0.13, 0.32, "legFR")
    parts += leg(-0.13, -0.32, "legBL") + leg(0.13, -0.32, "legBR")
    return parts


def dog():
    return obj("Dog", [
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
        {"type": "BoxCollider", "size": [0.5, 0.9, 1.3], "center": [0, 0.45, 0]},
        {"type": "Animator", "graph": "dog"},
        renderer(["Fur", "FurLight", "Black", "Collar", "Hair"], dog_parts()),
        {"type": "Dog"},
    ], layer="Dog", comment="The dog template: made 9 units behind the traveller, facing +z.")


def particles(speed, spread, lifetime, size, count, gravity=6):
    return {"type": "ParticleSystem", "burstCount": count, "speed": speed, "spread": spread,
            "lifetime": lifetime, "gravity": gravity, "size": size,
            "colors": [[1, 0.25, 0.35, 1], [1, 0.84, 0.15, 1], [0.25, 0.6, 1, 1],
                       [0.35, 0.9, 0.45, 1], [0.75, 0.45, 1, 1], [1, 1, 1, 1]]}


def main_camera():
    # The win's bursts play once the view has widened (by 50 degrees): close in front of
    # the lens and a little low, they rise through the middle of the picture and
    # flutter down across it.
    bursts = [(-1.4, -1.3, 3.2, -14), (1.4, -1.3, 3.2, 14), (-0.5, -1.5, 3.6, -5),
              (0.5, -1.5, 3.6, 5), (-2.2, -1.1, 3.0, -22), (2.2, -1.1, 3.0, 22)]
    confetti = [obj("Confetti%d" % i, [particles(6.5, 26, 3.0, 0.07, 70, 4)],
                    position=(x, y, z), rotation=(0, 0, -tilt))
                for i, (x, y, z, tilt) in enumerate(bursts)]
    return obj("Main Camera", [
        {"type": "Camera", "fieldOfView": 70, "nearClip": 0.3, "farClip": 700,
         "background": [0.63, 0.83, 0.98, 1]},
        {"type": "MainCamera", "posY0": 8.6, "posY1": 11.6, "posY2": 15.2},
        {"type": "Confetti", "confettiQuantity": len(confetti)},
    ], confetti, position=(0, 8.6, -12), rotation=(20, 0, 0), tag="MainCamera",
        comment="Follows 12 behind the traveller; its children are the win confetti. The "
                "view (70 degrees as 9:16 shows it), the pitch and the three heights keep "
                "the track's width and the tallest stack of each band in the picture, "
                "below the interface.")


NAVY = (0.12, 0.19, 0.36, 1)
SHADE = (0.05, 0.08, 0.18, 0.45)  # a soft drop shadow under white text
SKIN = (0.98, 0.8, 0.66, 1)


def slider():
    plane_icon = ui("Goal", (1, 0.5), (54, 0), (86, 86), (1, 1, 1, 0.95), "circle", children=[
        # An airliner seen from the side, nose to the right: the bar leads to it.
        ui("Body", pos=(2, -2), size=(62, 17), color=NAVY, sprite="rounded"),
        ui("Fin", pos=(-23, 11), size=(12, 24), color=NAVY, sprite="rounded"),
        ui("Stabiliser", pos=(-24, 0), size=(20, 6), color=NAVY, sprite="rounded"),
        ui("Wing", pos=(-2, -9), size=(30, 7), color=NAVY, sprite="rounded"),
        ui("Engine", pos=(4, -14), size=(15, 8), color=NAVY, sprite="rounded"),
        ui("Windows", pos=(12, 1), size=(26, 3), color=(1, 1, 1, 0.9)),
        ui("Cockpit", pos=(28, 1), size=(6, 4), color=(1, 1, 1, 0.9), sprite="rounded")])
    bag_icon = ui("Bag", (0, 0.5), (-50, -4), (58, 46), (0.98, 0.55, 0.16, 1), "rounded",
                  children=[ui("Handle", pos=(0, 30), size=(26, 14), color=(0.4, 0.22, 0.1, 1),
                               sprite="rounded"),
                            ui("Band", pos=(0, 0), size=(58, 8), color=(1, 1, 1, 0.6))])
    return ui("Slider", (0.5, 1), (0, -230), (660, 46), (0.11, 0.16, 0.32, 0.45), "rounded",
              tag="Scale", extra=[{"type": "Slider", "minValue": 0, "maxValue": 1, "value": 0},
                                  {"type": "UI_Scale"}],
              children=[ui("FillArea", (0, 0), (0, 0), (-12, -12), anchor_max=(1, 1), children=[
                  ui("Fill", (0, 0), (0, 0), (0, 0), (1, 1, 1, 1), "rounded",
                     anchor_max=(0, 1), pivot=(0, 0.5))]), bag_icon, plane_icon])


# The banners come to rest in the upper part of the screen (anchored y 0 there), above
# the character and below the level badge.
BANNER_ANCHOR = (0.5, 0.74)


def banner(name, y, header, title, colour, extra):
    return ui(name, BANNER_ANCHOR, pos=(0, y), size=(900, 560), color=(1, 1, 1, 0.96),
              sprite="rounded",
              children=[ui("Header", (0.5, 1), (0, 0), (900, 160), colour, "rounded",
                           pivot=(0.5, 1), children=[
                               ui("Label", size=(880, 150), color=(1, 1, 1, 1),
                                  label=(header, 62, 0, SHADE))]),
                        ui("Title", pos=(0, 10), size=(880, 200), color=colour,
                           label=(title, 140))] + extra)


def slide_hint():
    finger = ui("Finger", pos=(0, -50), size=(10, 10),
                extra=[{"type": "UI_Motion", "swingX": 230, "swingPeriod": 1.6}], children=[
        ui("Ring", pos=(0, 40), size=(150, 150), color=(1, 1, 1, 0.35), sprite="circle"),
        ui("Index", pos=(0, -30), size=(62, 190), color=SKIN, sprite="rounded"),
        ui("Nail", pos=(0, 40), size=(42, 40), color=(1, 0.9, 0.84, 1), sprite="rounded"),
        ui("Palm", pos=(34, -150), size=(156, 150), color=SKIN, sprite="rounded"),
        ui("Thumb", pos=(-58, -130), size=(50, 110), color=SKIN, sprite="rounded"),
        ui("Cuff", pos=(34, -245), size=(176, 60), color=(0.16, 0.58, 0.86, 1),
           sprite="rounded")])
    return ui("SlideToMove", (0.5, 0), (0, 470), (900, 420), extra=[{"type": "UI_SlideToMove"}],
              children=[
                  ui("LabelBack", pos=(0, 175), size=(640, 104), color=(1, 1, 1, 0.9),
                     sprite="rounded", children=[
                         ui("Label", size=(640, 104), color=NAVY, label=("SLIDE TO MOVE", 60))]),
                  ui("Track", pos=(0, 10), size=(600, 26), color=(1, 1, 1, 0.75),
                     sprite="rounded"),
                  ui("ArrowL", pos=(-370, 14), size=(120, 140), color=(1, 1, 1, 0.95),
                     label=("\u00ab", 120, 0, SHADE)),
                  ui("ArrowR", pos=(370, 14), size=(120, 140), color=(1, 1, 1, 0.95),
                     label=("\u00bb", 120, 0, SHADE)),
                  finger])


def canvas():
    stars = [ui("Star%d" % i, pos=(x, y), size=(s, s), color=(1, 0.8, 0.15, 1), sprite="circle",
                extra=[{"type": "UI_Motion", "popDelay": 0.1 + 0.22 * i}], children=[
                    ui("Shine", pos=(-s * 0.16, s * 0.16), size=(s * 0.3, s * 0.3),
                       color=(1, 1, 1, 0.7), sprite="circle",
                       extra=[{"type": "UI_Motion", "popDelay": 0.1 + 0.22 * i + 0.12}])])
             for i, (x, y, s) in enumerate([(-150, -175, 100), (0, -160, 124), (150, -175, 100)])]
    # The cheer up close: a small picture under the banner from a camera that looks at
    # the traveller on the aircraft (the main view has widened and the aircraft is
    # leaving).
    cheer = ui("CheerWindow", pos=(0, -500), size=(640, 430), color=(1, 1, 1, 0.96),
               sprite="rounded", children=[
                   ui("CheerView", size=(612, 402), extra=[{
                       "type": "Camera", "fieldOfView": 50, "nearClip": 0.2, "farClip": 700,
                       "background": [0.63, 0.83, 0.98, 1], "followTag": "Player",
                       "followOffset": [2.0, 0.9, -3.2], "lookOffset": [0, 1.0, 0]}])])
    win = banner("Win", 1500, "LEVEL COMPLETE", "GREAT!", (0.22, 0.74, 0.36, 1),
                 stars + [cheer])
    loose = banner("Loose", -2400, "LEVEL FAILED", "OOPS!", (0.91, 0.27, 0.29, 1), [
        # A line of the banner, not a button: nothing here takes a press.
        ui("Retry", pos=(0, -175), size=(880, 90), color=(0.91, 0.27, 0.29, 0.85),
           label=("TRY AGAIN", 54))])
    badge = ui("LevelBadge", (0.5, 1), (0, -112), (380, 100), (1, 1, 1, 0.92), "rounded",
               children=[ui("LevelNumber", size=(380, 100), color=NAVY, label=("LEVEL 1", 60),
                             extra=[{"type": "UI_LevelNumber"}])])
    return obj("Canvas", [
        {"type": "Canvas", "referenceResolution": [1080, 1920]},
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "UI_ConclusionBanners"},
    ], [badge, slider(), slide_hint(), win, loose], layer="UI",
        comment="The banners wait off screen (Win above, Loose below, on screens up to 9:21) "
                "and slide to y 0.")


def finish():
    parts = [box((8.0, 0.02, 1.2), (0, 0.012, 0.6), 1),
             cyl((0.5, 7.5, 0.5), (-5.0, 3.75, 0.6), 0), cyl((0.5, 7.5, 0.5), (5.0, 3.75, 0.6), 0),
             cyl((0.9, 0.3, 0.9), (-5.0, 0.15, 0.6), 2), cyl((0.9, 0.3, 0.9), (5.0, 0.15, 0.6), 2),
             box((1.8, 1.1, 0.06), (-4.1, 6.8, 0.6), 1), box((1.8, 1.1, 0.06), (4.1, 6.8, 0.6), 1),
             sph(0.55, (-5.0, 7.6, 0.6), 3), sph(0.55, (5.0, 7.6, 0.6), 3)]
    return obj("Finish", [
        {"type": "BoxCollider", "isTrigger": True, "size": [8.6, 6, 1], "center": [0, 3, 0.5]},
        renderer(["Accent", {"base": "Checker", "textureScale": [8, 1]}, "Metal", "Yellow"],
                 parts),
        {"type": "Finish", "totalQuantity": 1},
    ], tag="Finish", layer="Trigger",
        comment="Entering the volume makes the stack fall and lay out the ladder.")


def xscale_cell():
    return obj("Cell", [renderer(["White", "Cell"], [
        box((1.3, 1.0, 0.5), (0, 0.5, 0), 0), box((1.1, 0.9, 0.54), (0, 0.5, 0), 1)])],
        comment="One row of the multiplier scale: 1 high, stretched to its piece's height.")


# Seven-segment digits: which of the segments a (top), b (upper right), c (lower
# right), d (bottom), e (lower left), f (upper left), g (middle) each digit lights.
DIGITS = ["abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg",
          "abcdfg"]


def glyph_parts(text, centre, height, material, depth=0.03):
    """Boxes that spell `text` (digits and "x") on a face turned to local +z. The scale
    stands turned towards the track, where a reader sees local -x on the right, so the
    characters are laid from +x to -x."""
    width, stroke, gap = height * 0.55, height * 0.16, height * 0.28
    cx, cy, cz = centre
    total = len(text) * width + (len(text) - 1) * gap
    parts = []
    for i, ch in enumerate(text):
        x = cx + total / 2 - width / 2 - i * (width + gap)
        if ch == "x":
            for angle in (40, -40):
                parts.append(box((stroke, height * 0.8, depth), (x, cy - height * 0.1, cz),
                                 material, rot=(0, 0, angle)))
            continue
        h, w, v = height / 2, width / 2, height / 2 + stroke / 2
        seg = {"a": ((width, stroke), (0, h)), "g": ((width, stroke), (0, 0)),
               "d": ((width, stroke), (0, -h)), "f": ((stroke, v), (w, h / 2)),
               "b": ((stroke, v), (-w, h / 2)), "e": ((stroke, v), (w, -h / 2)),
               "c": ((stroke, v), (-w, -h / 2))}
        for name in DIGITS[int(ch)]:
            (sx, sy), (ox, oy) = seg[name]
            parts.append(box((sx, sy, depth), (x + ox, cy + oy, cz), material))
    return parts


# Every fifth row of the scale carries a numbered plate: "x1" at 5 pieces, "x2" at 10...
MARKER_STEP = 5


def turned(parts, yaw):
    """The parts turned about the model's vertical axis by `yaw` degrees (+z towards +x)."""
    c, s = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
    out = []
    for p in parts:
        x, y, z = p.get("offset", [0, 0, 0])
        rx, ry, rz = p.get("rotation", [0, 0, 0])
        out.append(dict(p, offset=r([x * c + z * s, y, -x * s + z * c]),
                        rotation=r([rx, ry + yaw, rz])))
    return out


# The markers face the track, turned this far towards the runner coming up from behind.
MARKER_YAW = 35


def xscale_marker(step=None):
    """A row's marker, in front of the cell's face towards the track (local +z) until the
    finish slides the markers along the track: a numbered plate every fifth row, a short
    tick on the others."""
    if step is None:
        return obj("X", [renderer(["Marker", "DarkGrey"], turned([
            rbox((0.36, 0.08, 0.05), (0, 0, 0.3), 1, roundness=0.02)], MARKER_YAW))],
            comment="A tick beside a row of the scale.")
    label = "x%d" % step
    # Named like every marker: the trace lists the markers made by name.
    return obj("X", [renderer(["Marker", "DarkGrey"], turned([
        rbox((0.24 + 0.24 * len(label), 0.34, 0.06), (0, 0, 0.3), 0, roundness=0.05)] +
        glyph_parts(label, (0, 0, 0.345), 0.24, 1), MARKER_YAW))],
        comment="The numbered plate of row %d of the scale." % (step * MARKER_STEP))


def marker_prefab(row):
    if (row + 1) % MARKER_STEP:
        return "prefabs/xscale_marker.json"
    return "prefabs/markers/x%d.json" % ((row + 1) // MARKER_STEP)


def xscale(markers=44):
    return obj("xScale", [
        {"type": "XScale", "xScaleCell": {"prefab": "prefabs/xscale_cell.json"},
         "x": [{"prefab": marker_prefab(i)} for i in range(markers)]},
        # The pole stands behind the cells, away from the track.
        renderer(["Metal", "Accent"], [cyl((0.22, 18, 0.22), (0, 9, -0.42), 0),
                                       box((1.7, 0.12, 1.0), (0, 0.06, 0), 1)]),
    ], comment="The multiplier scale: cells are built here, one per carried piece.")


def jumping_platform():
    deck = obj("JumpingPlatform", [renderer(["Deck", {"base": "DeckTop", "textureScale": [3, 2]},
                                             "White"], [
        box((9.0, 0.36, 6.5), (0, -0.18, 3.25), 0),
        box((9.02, 0.02, 6.52), (0, 0.01, 3.25), 1),
        box((9.1, 0.1, 0.2), (0, 0.0, 0.05), 2)])],
        comment="The deck: its world height follows the stack's height on the ground.")
    rods = obj("JumpingPlatformRods", [renderer(["Metal"], [
        cyl((0.3, 1, 0.3), (x, 0.5, z)) for x in (-4.1, 0, 4.1) for z in (0.5, 6.0)])],
        comment="The supports, scaled in y with the deck's height.")
    cannons = [obj("Cannon%d" % i, [
        renderer(["Cannon", "Chrome"], [cyl((0.9, 0.45, 0.9), (0, 0.22, 0), 0),
                                        cyl((0.5, 1.3, 0.5), (0, 1.0, 0), 1)]),
        particles(14, 16, 3.2, 0.16, 70, 7)], position=(x, 0, z), rotation=(0, 0, -8 * x / 5.2))
        for i, (x, z) in enumerate([(-5.4, 1.0), (5.4, 1.0), (-5.4, 5.5), (5.4, 5.5)])]
    return obj("JumpingPlatform", [
        {"type": "JumpingPlatform"},
        {"type": "Confetti", "confettiQuantity": len(cannons)},
    ], cannons + [deck, rods],
        comment="Children 0-3 are the confetti cannons (played in pairs), then the deck and "
                "its rods.")


def ground():
    return obj("Ground", [
        {"type": "BoxCollider", "size": [70, 1, 220], "center": [0, -0.5, 108]},
        renderer(["Tarmac", {"base": "Paint"}, "White"], [
            # Drawn a little below its collider's top: the track runs on over the apron,
            # and two faces at the same height flicker in stripes.
            box((70, 0.4, 220), (0, -0.215, 108), 0),
            box((0.4, 0.02, 200), (-6.5, 0.01, 110), 1),
            box((0.4, 0.02, 200), (6.5, 0.01, 110), 1),
            box((0.3, 0.02, 200), (0, 0.01, 110), 2)], shadows=False),
    ], layer="Ground", comment="The apron beyond the finish line, top at y 0.")


def main_aircraft():
    drop = -1.5  # the object's origin sits above the fuselage's centre line
    y = lambda v: v + drop  # noqa: E731
    parts = [cap((5.0, 30, 5.0), (0, y(0), 0), 0, rot=(90, 0, 0)),
             box((5.06, 0.7, 22), (0, y(0.3), 0.5), 1),
             rbox((3.2, 0.9, 2.2), (0, y(1.3), 12.4), 3, rot=(-22, 0, 0), roundness=0.2),
             rbox((38, 0.55, 5.6), (0, y(2.2), 1.5), 0, roundness=0.2),
             box((3.0, 0.58, 5.6), (-17.6, y(2.2), 1.5), 1),
             box((3.0, 0.58, 5.6), (17.6, y(2.2), 1.5), 1),
             rbox((0.55, 6.8, 5.2), (0, y(5.0), -12.6), 2, rot=(-22, 0, 0), roundness=0.2),
             rbox((13, 0.45, 3.6), (0, y(2.4), -13.6), 0, roundness=0.15),
             box((3.6, 2.4, 4.5), (0, y(-1.0), -10.2), 5)]
    for x in (-6.5, 6.5, -12, 12):
        parts += [cyl((1.5, 3.6, 1.5), (x, y(1.2), 3.2), 4, rot=(90, 0, 0)),
                  cyl((1.1, 0.2, 1.1), (x, y(1.2), 5.05), 5, rot=(90, 0, 0))]
    # Out at the ramp's end, behind the fuselage's tail: the traveller rides the ramp
    # up as it closes and stays in sight instead of inside the hull.
    target = obj("TargetPosition", position=(0, 0.2, -5.2),
                 comment="Where a made jump lands; the traveller then rides the ramp.")
    ramp = obj("Rampant", children=[obj("RampPanel", [renderer(["Nacelle", "Hazard"], [
        box((4.0, 0.3, 6.0), (0, 0, -3.0), 0), box((3.0, 0.02, 5.6), (0, 0.16, -3.0), 1)])],
        [target], rotation=(25, 0, 0))], position=(0, y(-2.3), -11),
        comment="The ramp: turning its x from 360 to 320 swings the panel's end down.")
    return obj("Aircraft", [
        {"type": "Aircraft"}, {"type": "Aircraft_MovementController"},
        {"type": "Aircraft_RampantController"},
        renderer(["Fuselage", "Livery", "TailFin", "Cockpit", "Nacelle", "DarkGrey"], parts),
    ], [ramp], position=(-400, 40, 0), tag="Main_Aircraft",
        comment="Waits far off to the side until the finish sends it in or past.")


def gate():
    """A colour gate: two crossbars that retract into the posts, and the coloured frame."""
    bar = lambda name, x, s: obj(name, [renderer(["Red", "White"], [  # noqa: E731
        rbox((4.15, 0.24, 0.24), (s * 2.075, 0, 0), 0, roundness=0.1),
        rbox((0.5, 0.3, 0.3), (s * 3.9, 0, 0), 1, roundness=0.1)])], position=(x, 0.95, 0))
    posts = []
    for s in (-1, 1):
        posts += [rbox((0.55, 2.4, 0.7), (s * 4.5, 1.2, 0), 0, roundness=0.12),
                  box((0.57, 1.3, 0.4), (s * 4.5, 1.45, 0), 1),
                  cyl((0.6, 0.9, 0.6), (s * 4.5, 2.85, 0), 1),
                  sph(0.62, (s * 4.5, 3.3, 0), 1)]
    frame = obj("Frame", [renderer(["White", "Red"], posts + [
        box((8.4, 0.02, 0.6), (0, 0.012, 0), 1)])])
    check = obj("CheckToPass", [
        {"type": "BoxCollider", "isTrigger": True, "size": [8.4, 2.5, 0.6], "center": [0, 1.25, 0]},
        {"type": "FramePass_CheckToPass"}], layer="Trigger")
    return obj("ColourGate", [{"type": "FramePass", "triggered": False},
                              {"type": "FramePass_Crossbar", "opened": False}],
               [bar("BarL", -4.2, 1), bar("BarR", 4.2, -1), frame, check], tag="FramePass",
               comment="Children 0 and 1 are the crossbars, child 2's material 1 names the "
                       "colour, child 3 is the check volume.")


def gate_variant(colour):
    bars = {"materials": [colour, "White"]}
    return inst("prefabs/gate.json", sets={"BarL/MeshRenderer": bars, "BarR/MeshRenderer": bars,
                                           "Frame/MeshRenderer": {"materials": ["White", colour]}})


def frame_of_set(name, x):
    bar = lambda bname, bx, s: obj(bname, [renderer(["Red"], [  # noqa: E731
        rbox((1.9, 0.22, 0.22), (s * 0.95, 0, 0), 0, roundness=0.1)])], position=(bx, 0.95, 0))
    parts = []
    for s in (-1, 1):
        parts += [rbox((0.36, 2.6, 0.5), (s * 2.0, 1.3, 0), 0, roundness=0.1),
                  box((0.38, 1.4, 0.3), (s * 2.0, 1.5, 0), 1),
                  rbox((0.55, 0.55, 0.55), (s * 2.0, 2.9, 0), 1, roundness=0.2)]
    parts.append(box((3.6, 0.02, 0.6), (0, 0.012, 0), 1))
    check = obj("CheckToPass", [
        {"type": "BoxCollider", "isTrigger": True, "size": [3.8, 2.5, 0.6], "center": [0, 1.25, 0]},
        {"type": "AirportFrame_V3_CheckToPass"}], layer="Trigger")
    return obj(name, [
        {"type": "AirportFrame_V3_Crossbars", "opened": False},
        {"type": "CapsuleCollider", "isTrigger": True, "radius": 0.3, "height": 2.6,
         "center": [0, 1.3, 0]},
        renderer(["White", "Red"], parts),
        {"type": "AirportFrame_V3_Color"},
    ], [bar("BarL", -1.85, 1), bar("BarR", 1.85, -1), check], position=(x, 0, 0), layer="Decor")


def frame_set():
    return obj("FrameSet", [{"type": "AirportFrames_V3", "triggered": False}],
               [frame_of_set("FrameL", -2.0), frame_of_set("FrameR", 2.0)],
               comment="Two frames side by side, each with its own colour (material 1).")


def frame_set_colours(left, right):
    sets = {}
    for side, colour in (("FrameL", left), ("FrameR", right)):
        sets[side + "/MeshRenderer"] = {"materials": ["White", colour]}
        sets[side + "/BarL/MeshRenderer"] = {"materials": [colour]}
        sets[side + "/BarR/MeshRenderer"] = {"materials": [colour]}
    return sets


def see_through(colour, alpha):
    c = materials()[colour]["color"]
    return {"base": colour, "color": r([c[0], c[1], c[2], alpha]), "transparent": True}


def scanner_posts(mat_panel, mat_cap=2):
    parts = []
    for s in (-1, 1):
        parts += [rbox((0.6, 3.4, 1.0), (s * 4.55, 1.7, 0), 0, roundness=0.12),
                  box((0.2, 2.8, 0.8), (s * 4.2, 1.6, 0), mat_panel),
                  rbox((0.9, 0.5, 1.2), (s * 4.55, 3.55, 0), mat_cap, roundness=0.12)]
    return parts


# A frame that takes a colour shows it from afar: a see-through curtain of that colour
# across the track (the stack passes through it), a floor band and the post caps.
CURTAIN_ALPHA = 0.2


def colour_curtain(width, x, mat_curtain, mat_solid):
    return [box((width, 3.3, 0.04), (x, 1.65, 0), mat_curtain),
            box((width, 0.025, 1.2), (x, 0.0125, 0), mat_solid)]


def flasher_materials(colour):
    return ["White", see_through(colour, 0.2), colour, see_through(colour, CURTAIN_ALPHA)]


def flasher_frame():
    body = obj("Body", [renderer(flasher_materials("Red"),
                                 scanner_posts(1) + colour_curtain(8.5, 0, 3, 2))])
    return obj("FlasherFrame", [
        {"type": "BoxCollider", "isTrigger": True, "size": [8.6, 3, 1], "center": [0, 1.5, 0]},
        {"type": "AirportFrame"}], [body], layer="Trigger",
        comment="Takes every piece of its colour (child 0's material 1, on the posts' panels); "
                "the flasher turns opaque. Materials 2 and 3 show the colour from afar.")


def flasher_variant(colour):
    return inst("prefabs/flasher_frame.json",
                sets={"Body/MeshRenderer": {"materials": flasher_materials(colour)}})


def lamp(name):
    return obj(name, [renderer(["LampAmber", "DarkGrey"], [
        cyl((0.5, 0.35, 0.5), (0, 0.18, 0), 1), cyl((0.4, 0.35, 0.4), (0, 0.5, 0), 0),
        box((0.9, 0.14, 0.14), (0, 0.5, 0), 0)])])


def glass_materials(colour):
    return ["White", see_through(colour, 0.4), colour, see_through(colour, CURTAIN_ALPHA)]


def glass_frame():
    def post(name, s):
        glass_x = -s * 1.0
        return obj(name, [renderer(glass_materials("Blue"), [
            rbox((0.6, 3.3, 0.9), (0, 1.65, 0), 0, roundness=0.12),
            box((1.5, 2.9, 0.1), (glass_x, 1.6, 0), 1),
            box((1.62, 0.1, 0.16), (glass_x, 3.08, 0), 0),
            box((1.62, 0.1, 0.16), (glass_x, 0.12, 0), 0),
            box((0.1, 3.0, 0.16), (glass_x - s * 0.76, 1.6, 0), 0),
            rbox((0.8, 0.3, 1.0), (0, 3.4, 0), 2, roundness=0.1)] +
            # Each post draws its half of the curtain, from itself to the middle.
            colour_curtain(4.25, -s * 2.4, 3, 2))],
            [dict(lamp("Lamp"), position=[0, 3.55, 0])], position=(s * 4.55, 0, 0))
    return obj("GlassFrame", [
        {"type": "BoxCollider", "isTrigger": True, "size": [8.6, 3, 1], "center": [0, 1.5, 0]},
        {"type": "FrameRemover"}], [post("PostL", -1), post("PostR", 1)], layer="Trigger",
        comment="Two posts, each with its glass (material 1) and its lamp (child 0); materials "
                "2 and 3 show the colour from afar.")


def glass_variant(colour):
    glass = {"materials": glass_materials(colour)}
    return inst("prefabs/glass_frame.json",
                sets={"PostL/MeshRenderer": glass, "PostR/MeshRenderer": glass})


# The lamp frame's beam sits above the bottom piece of the stack (which ends at most
# 2.13 above the feet), so it knocks off a piece from higher up, never the bottom one.
LAMP_BEAM = (2.3, 2.75)


def lamp_frame():
    lo, hi = LAMP_BEAM
    posts = [obj(name, [renderer(["White", "DarkGrey"], [
        rbox((0.55, 3.6, 0.7), (0, 1.8, 0), 0, roundness=0.12)])],
        [obj("Head", [renderer(["DarkGrey"], [rbox((0.8, 0.3, 0.9), (0, 0.15, 0), 0,
                                                   roundness=0.08)])],
             [lamp("Lamp")], position=(0, 3.6, 0))],
        position=(s * 4.55, 0, 0)) for name, s in (("PostL", -1), ("PostR", 1))]
    for p in posts:
        p["children"][0]["children"][0]["position"] = [0, 0.3, 0]
    beam = renderer([see_through("Red", 0.55)], [box((8.6, 0.08, 0.08), (0, (lo + hi) / 2, 0))],
                    shadows=False)
    return obj("LampFrame", [
        {"type": "BoxCollider", "isTrigger": True, "size": [8.6, hi - lo, 0.8],
         "center": r([0, (lo + hi) / 2, 0])},
        beam, {"type": "AirportFrames"}], posts, layer="Trigger",
        comment="Knocks the first carried piece that meets its beam off the stack.")


def dog_frame():
    # Nothing spans the track above the floor: the camera follows low behind the
    # traveller and a sign across the track would hide the run.
    parts = scanner_posts(1) + [box((8.2, 0.02, 1.2), (0, 0.012, 0), 1)]
    for s in (-1, 1):
        x = s * 4.55
        parts += [sph(0.75, (x, 4.05, 0), 2),
                  cyl((0.56, 0.05, 0.56), (x, 2.2, -0.52), 1, rot=(90, 0, 0))]
        parts += [sph(0.17, (x + dx, 2.58, -0.53), 1) for dx in (-0.2, 0, 0.2)]
    return obj("DogFrame", [
        {"type": "BoxCollider", "isTrigger": True, "size": [8.6, 3, 1], "center": [0, 1.5, 0]},
        renderer(["White", "DarkGrey", "Light"], parts),
        {"type": "AirportFrameForDog"}], layer="Trigger",
        comment="Material 2 is the light on the posts that turns red when the dog is let out.")


def dog_stopper(width=2.6):
    parts = [box((width, 0.02, 6.0), (0, 0.012, 3.0), 0),
             cyl((0.7, 0.22, 0.7), (0.6, 0.11, 1.2), 1), cyl((0.55, 0.05, 0.55), (0.6, 0.2, 1.2), 2),
             # The bone lies between the places where the levels set bags down (2 apart
             # from the pad's start, in the lane's middle), never under one.
             cap((0.16, 0.6, 0.16), (0.6, 0.1, 5.0), 3, rot=(0, 0, 90)),
             sph(0.2, (0.28, 0.12, 5.06), 3), sph(0.2, (0.28, 0.12, 4.94), 3),
             sph(0.2, (0.92, 0.12, 5.06), 3), sph(0.2, (0.92, 0.12, 4.94), 3)]
    if width > 4:  # a row across the track: a bowl and a bone in each lane
        parts = parts[:1] + [dict(p, offset=r([p["offset"][0] + dx] + p["offset"][1:]))
                             for dx in (-2.7, 0, 2.7) for p in parts[1:]]
    return obj("DogStopper", [
        {"type": "BoxCollider", "isTrigger": True, "size": r([width, 1.6, 6.0]), "center": [0, 0.8, 3.0]},
        renderer([{"base": "PawPad", "textureScale": [r(width / 1.3), 4]}, "Collar", "FurLight",
                  "White"],
                 parts, shadows=False),
        {"type": "DogStopper"}], layer="Trigger",
        comment="A dog that runs over the treat pad gives up the chase.")


def walkway(width, length):
    belt = obj("MovablePlatform", [renderer(
        ["Metal", {"base": "Belt", "textureScale": [1, length / 1.2]}, "Hazard"], [
            box((width, 0.06, length), (0, 0.03, length / 2), 1),
            box((0.25, 0.3, length + 0.5), (-width / 2 - 0.1, 0.15, length / 2), 0),
            box((0.25, 0.3, length + 0.5), (width / 2 + 0.1, 0.15, length / 2), 0),
            box((width, 0.07, 0.5), (0, 0.035, -0.25), 2),
            box((width, 0.07, 0.5), (0, 0.035, length + 0.25), 2)], shadows=False)],
        comment="Material 1 is the scrolling belt.")
    accelerate = obj("Accelerate", [
        {"type": "BoxCollider", "isTrigger": True, "size": r([width - 0.4, 2, length]),
         "center": r([0, 1, length / 2])},
        {"type": "MovablePlatform_Accelerate"}], layer="Trigger")
    return obj("Walkway", [{"type": "MovablePlatform_CameraShift"},
                           {"type": "MovablePlatform_MovingVisualization"}], [belt, accelerate],
               comment="A moving walkway from its origin along +z.")
