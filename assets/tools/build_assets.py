#!/usr/bin/env python3
"""Writes the game's data from the tables in models.py, decor.py and levels.py:
assets/prefabs/**, assets/scenes/level01.json ... and assets/build.json.

    python3 assets/tools/build_assets.py          # check every level's route, then write
    python3 assets/tools/build_assets.py --check  # only check

The scene files are the output: edit the tables here, not the JSON, and run this again.
The launch scene (scenes/launch.json) and the animation graphs are written by hand."""

import math
import sys

sys.dont_write_bytecode = True

import decor
import models
from jsonout import inst, materials, obj, r, renderer, box, write
import campaign
import debuts
import themes
from levels import LEVELS as HAND_MADE
from track import LANES, SIZE_NAME, RouteError, check

PLAYER_START_Z = 0.0
# The hand-made levels, then the generated campaign (drawn and checked here).
LEVELS = HAND_MADE + campaign.campaign()


def write_prefabs():
    for size in models.SIZES:
        write("prefabs/luggage_%s.json" % size.lower(), models.luggage(size))
        for colour in models.COLOURS:
            write("prefabs/luggage/%s_%s.json" % (size.lower(), colour.lower()),
                  models.luggage_variant(size, colour))
    for colour in models.COLOURS:
        write("prefabs/gates/gate_%s.json" % colour.lower(), models.gate_variant(colour))
        write("prefabs/frames/flasher_%s.json" % colour.lower(), models.flasher_variant(colour))
        write("prefabs/frames/glass_%s.json" % colour.lower(), models.glass_variant(colour))
    prefabs = {
        "player": models.player(), "dog": models.dog(), "main_camera": models.main_camera(),
        "canvas": models.canvas(), "finish": models.finish(), "xscale": models.xscale(),
        "xscale_cell": models.xscale_cell(), "xscale_marker": models.xscale_marker(),
        "jumping_platform": models.jumping_platform(), "ground": models.ground(),
        "main_aircraft": models.main_aircraft(), "gate": models.gate(),
        "frame_set": models.frame_set(), "flasher_frame": models.flasher_frame(),
        "glass_frame": models.glass_frame(), "lamp_frame": models.lamp_frame(),
        "dog_frame": models.dog_frame(), "dog_stopper": models.dog_stopper(),
        "dog_stopper_row": models.dog_stopper(8.4),
        "terminal_a": decor.terminal_segment("A"), "terminal_b": decor.terminal_segment("B"),
        "airliner": decor.airliner(), "baggage_car": decor.baggage_car(),
        "control_tower": decor.control_tower(),
    }
    for name, value in prefabs.items():
        write("prefabs/%s.json" % name, value)
    for theme, t in sorted(themes.THEMES.items()):
        if t["palette"]:
            for name in THEMED_DECOR:
                write(themed_prefab(theme, name), themes.recoloured(prefabs[name], t["palette"], alphas()))
        for prop in t["props"]:
            write("prefabs/props/%s.json" % prop, themes.PROPS[prop]())
    for step in range(1, 44 // models.MARKER_STEP + 1):
        write("prefabs/markers/x%d.json" % step, models.xscale_marker(step))
    for lane, length in sorted({(i.lane == "full", i.length) for level in LEVELS
                                for i in level.items if i.kind == "walkway"}):
        write(walkway_prefab(lane, length), models.walkway(8.0 if lane else 3.0, length))


# The decor that each scenery's palette recolours.
THEMED_DECOR = ["terminal_a", "terminal_b", "airliner", "baggage_car", "control_tower"]


def themed_prefab(theme, name):
    if not themes.THEMES[theme]["palette"]:
        return "prefabs/%s.json" % name
    return "prefabs/themes/%s/%s.json" % (theme, name)


def walkway_prefab(full, length):
    return "prefabs/walkways/walkway_%s_%d.json" % ("full" if full else "lane", length)


def platform(finish_z):
    z0, z1 = -30.0, finish_z + 1.0
    length, zc = z1 - z0, (z0 + z1) / 2
    parts = [box((8, 0.3, length), (0, -0.15, zc), 0),
             box((0.16, 0.32, length), (-4.0, -0.15, zc), 1),
             box((0.16, 0.32, length), (4.0, -0.15, zc), 1),
             box((8, 0.02, 0.4), (0, 0.01, 2.5), 1)]
    return obj("Platform", [
        {"type": "BoxCollider", "size": r([8, 1, length]), "center": r([0, -0.5, zc])},
        renderer(["Track", "TrackEdge"], parts, shadows=False)], layer="Track",
        comment="The track: 8 wide (its collider's x size sets the steering border), top at y 0.")


def hazard_objects(level):
    out = []
    for i in level.items:
        at = (0, 0, i.z)
        if i.kind == "gate":
            out.append(inst("prefabs/gates/gate_%s.json" % i.colour.lower(), position=at))
        elif i.kind == "frames":
            out.append(inst("prefabs/frame_set.json", position=at,
                            sets=models.frame_set_colours(i.left, i.right)))
        elif i.kind == "flasher":
            out.append(inst("prefabs/frames/flasher_%s.json" % i.colour.lower(), position=at))
        elif i.kind == "glass":
            out.append(inst("prefabs/frames/glass_%s.json" % i.colour.lower(), position=at))
        elif i.kind == "lamp":
            out.append(inst("prefabs/lamp_frame.json", position=at))
        elif i.kind == "dog":
            out.append(inst("prefabs/dog_frame.json", position=at))
        elif i.kind == "stopper":
            if i.lane == "full":
                out.append(inst("prefabs/dog_stopper_row.json", position=at))
            else:
                out.append(inst("prefabs/dog_stopper.json", position=(LANES[i.lane], 0, i.z)))
        elif i.kind == "walkway":
            x = 0 if i.lane == "full" else LANES[i.lane]
            out.append(inst(walkway_prefab(i.lane == "full", i.length), position=(x, 0, i.z)))
    return out


def pieces(level):
    out, first = [], min(level.bags, key=lambda b: b.z)
    for b in sorted(level.bags, key=lambda b: (b.z, b.x)):
        o = inst("prefabs/luggage/%s_%s.json" % (SIZE_NAME[b.size].lower(), b.colour.lower()),
                 position=(b.x, 0, b.z))
        if b is first:
            o["set"] = {"Luggage": {"firstOnPlatform": True}}
        out.append(o)
    return out


def alphas():
    """Each material's own alpha, which a palette's colour keeps."""
    return {k: v["color"][3] for k, v in materials().items() if "color" in v}


def scenery(level, theme):
    t = themes.THEMES[theme]
    f = level.finish
    hall_end = f - 10
    out = [themes.recoloured(decor.apron(-60, f + 200), t["palette"], alphas())]
    if t.get("indoor", True):
        out.append(themes.recoloured(decor.hall_floor(-40, hall_end + 2), t["palette"], alphas()))
        count = max(1, int(math.ceil((hall_end + 30) / 40.0)))
        for k in range(count):
            z = -30 + 40 * k
            if z + 40 > hall_end + 20:
                break
            out.append(inst(themed_prefab(theme, "terminal_%s" % ("a" if k % 2 == 0 else "b")),
                            position=(0, 0, z)))
    airliner, car = themed_prefab(theme, "airliner"), themed_prefab(theme, "baggage_car")
    for k, z in enumerate(range(30, int(f) + 80, 70)):
        out.append(inst(airliner, position=(-44, -0.36, z), rotation=(0, 90, 0)))
        if k != 1:
            out.append(inst(airliner, position=(44, -0.36, z + 30), rotation=(0, 270, 0)))
    out.append(inst(airliner, name="PushBack", position=(44, -0.36, 100), rotation=(0, 270, 0)))
    out[-1]["components"] = [{"type": "Background_Aircraft"}]
    parked = {"Background_BaggageCar": {"startAtInitial": False}}
    out += [inst(car, position=(-24, -0.36, 20)),
            inst(car, position=(24, -0.36, f * 0.7), rotation=(0, 180, 0), sets=parked),
            inst(car, position=(-26.5, -0.36, f * 0.45), rotation=(0, 180, 0), sets=parked),
            inst(car, position=(26.5, -0.36, 60)),
            inst(themed_prefab(theme, "control_tower"), position=(-95, -0.36, f + 60))]
    for prop in t["props"]:
        out += [inst("prefabs/props/%s.json" % prop, position=at, rotation=rot)
                for at, rot in themes.prop_places(prop, f)]
    return out


def finish_objects(level):
    f = level.finish
    return [inst("prefabs/finish.json", position=(0, 0, f),
                 sets={"Finish": {"totalQuantity": level.total}}),
            inst("prefabs/xscale.json", position=(-5.6, 0, f + 6), rotation=(0, 90, 0)),
            inst("prefabs/jumping_platform.json", position=(0, 0, f + 20)),
            inst("prefabs/ground.json", position=(0, 0, f - 1)),
            inst("prefabs/main_aircraft.json", position=(-400, 40, f))]


def scene(level):
    theme = themes.theme_of(level.number)
    t = themes.THEMES[theme]
    sun = dict(t["sun"])
    rotation = sun.pop("rotation")
    objects = [obj("Sun", [dict({"type": "DirectionalLight"}, **sun)], rotation=rotation),
               inst("prefabs/main_camera.json", sets={"Camera": {"background": t["sky"]}}),
               inst("prefabs/canvas.json"),
               inst("prefabs/player.json", position=(0, 0, PLAYER_START_Z)),
               platform(level.finish)]
    objects += pieces(level) + hazard_objects(level) + finish_objects(level) + scenery(level, theme)
    return {"comment": "Level %d, %s: %s. Generated by tools/build_assets.py."
                       % (level.number, level.title, level.teaches),
            "theme": theme, "objects": objects}


def main():
    failed = False
    for level in LEVELS:
        try:
            kept = check(level)
            low, high = level.thresholds()
            print("level %2d %-16s %2d bags, try above %2d, success above %2d, route keeps %2d"
                  % (level.number, level.title, level.total, low, high, kept))
        except RouteError as e:
            print(e)
            failed = True
    try:
        debuts.check(LEVELS)
        for kind, level, others in debuts.debut_table(LEVELS):
            print("first %-21s level %2d%s" % (kind, level.number,
                                              ", with " + ", ".join(others) if others else ", alone"))
    except RouteError as e:
        print(e)
        failed = True
    if failed:
        return 1
    if "--check" in sys.argv:
        return 0
    write_prefabs()
    for level in LEVELS:
        write("scenes/level%02d.json" % level.number, scene(level))
    write("build.json", {"scenes": ["scenes/launch.json"] +
                         ["scenes/level%02d.json" % l.number for l in LEVELS]})
    return 0


if __name__ == "__main__":
    sys.exit(main())
