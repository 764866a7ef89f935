"""The airport around the track: terminal segments (walls with windows, columns,
check-in desks, baggage carousels, shops, seats, signs), the apron outside with parked
and moving aircraft and baggage cars, and a control tower. None of it has colliders:
it is scenery, on the "Decor" layer."""

from jsonout import box, cap, cyl, obj, plane, r, rbox, renderer, sph

BAG_COLOURS = ["Red", "Blue", "Yellow", "Purple", "Orange", "Green"]
WALL_X = 16.5
FLOOR_Y = -0.3


def walls_and_columns():
    # Materials: 0 wall, 1 glass, 2 accent, 3 metal.
    parts = []
    for s in (-1, 1):
        x = s * WALL_X
        parts += [box((0.6, 1.2, 40), (x, 0.3, 20), 0), box((0.12, 7.2, 40), (x, 4.5, 20), 1),
                  box((0.8, 1.4, 40), (x, 8.8, 20), 2), box((0.22, 0.16, 40), (x, 4.6, 20), 3)]
        parts += [box((0.9, 9.8, 0.9), (x, 4.6, z), 0) for z in (0, 10, 20, 30)]
        for z in (10, 30):
            parts += [cyl((1.0, 10, 1.0), (s * 6.4, 4.7, z), 0),
                      cyl((1.4, 0.4, 1.4), (s * 6.4, -0.1, z), 3),
                      cyl((1.4, 0.3, 1.4), (s * 6.4, 9.6, z), 2)]
        parts += [box((3.6, 0.9, 0.15), (s * 9.6, 6.6, 20), 4),
                  box((0.7, 0.5, 0.17), (s * 9.6 - s * 1.25, 6.6, 20), 5),
                  cyl((0.05, 2.4, 0.05), (s * 9.6 - 1.4, 8.2, 20), 3),
                  cyl((0.05, 2.4, 0.05), (s * 9.6 + 1.4, 8.2, 20), 3)]
    return parts


SHELL = ["Wall", "Glass", "Accent", "Metal", "Sign", "SignMark"]


def checkin_desks(s):
    # Materials (after the shell): 6 desk, 7 desk top, 8 screen, 9 chrome.
    x = s * 10.2
    parts = [box((0.3, 3.2, 34), (s * 12.7, 1.3, 20), 0), box((0.32, 0.4, 34), (s * 12.7, 2.7, 20), 2)]
    for z in (6, 14, 22, 30):
        parts += [rbox((2.4, 1.15, 1.0), (x, 0.275, z), 6, roundness=0.1),
                  box((2.5, 0.08, 1.1), (x, 0.88, z), 7),
                  cyl((0.08, 1.2, 0.08), (x, 1.5, z + 0.35), 3),
                  box((1.1, 0.6, 0.08), (x, 2.3, z + 0.35), 8)]
    parts += [cyl((0.1, 1.0, 0.1), (s * 7.6, 0.2, z), 9) for z in range(4, 37, 4)]
    parts.append(box((0.04, 0.07, 32), (s * 7.6, 0.62, 20), 2))
    return parts


def carousel(s):
    # Materials: 10 belt, 11 rubber, 12.. bag colours.
    x = s * 10.6
    parts = [rbox((2.6, 0.75, 18), (x, 0.075, 20), 3, roundness=0.1),
             cyl((2.6, 0.75, 2.6), (x, 0.075, 11), 3), cyl((2.6, 0.75, 2.6), (x, 0.075, 29), 3),
             box((2.2, 0.04, 18), (x, 0.47, 20), 10),
             cyl((2.2, 0.05, 2.2), (x, 0.47, 11), 11), cyl((2.2, 0.05, 2.2), (x, 0.47, 29), 11),
             box((0.5, 0.5, 17), (x, 0.7, 20), 9)]
    for i, z in enumerate(range(12, 29, 3)):
        side = 0.72 if i % 2 else -0.72
        parts.append(rbox((0.62, 0.3, 0.9), (x + side, 0.64, z), 12 + i % 6, roundness=0.06))
    parts += [box((0.3, 2.2, 3.6), (s * 13.6, 2.4, 20), 8),
              cyl((0.1, 1.4, 0.1), (s * 13.6, 0.4, 18.6), 3), cyl((0.1, 1.4, 0.1), (s * 13.6, 0.4, 21.4), 3)]
    return parts + seats(s * 14.6, (6, 33), s)


def seats(x, zs, s):
    parts = []
    for z in zs:
        parts += [box((1.0, 0.12, 6), (x, 0.2, z), 18), box((0.15, 0.7, 6), (x + s * 0.5, 0.55, z), 18),
                  box((0.8, 0.5, 0.12), (x, -0.05, z - 2.6), 3), box((0.8, 0.5, 0.12), (x, -0.05, z + 2.6), 3)]
    return parts


def shops(s):
    # Materials: 18 seat, 19 awning, 20 leaf, 21 pot.
    parts = []
    for z in (8, 28):
        parts += [rbox((4.0, 3.2, 6.0), (s * 12.6, 1.3, z), 0, roundness=0.1),
                  box((4.4, 0.3, 6.4), (s * 12.4, 3.0, z), 19),
                  rbox((0.8, 1.1, 5.0), (s * 10.3, 0.25, z), 6, roundness=0.08),
                  box((0.1, 1.5, 4.4), (s * 10.58, 1.6, z), 1),
                  box((0.12, 0.5, 3.0), (s * 10.6, 3.5, z), 4)]
    return parts + plant(s * 8.2, 18) + plant(s * 8.2, 38)


def plant(x, z):
    return [cyl((0.9, 0.8, 0.9), (x, 0.1, z), 21), sph((1.4, 1.7, 1.4), (x, 1.35, z), 20),
            sph((0.9, 1.1, 0.9), (x + 0.35, 2.0, z - 0.2), 20)]


def terminal_segment(variant):
    mats = SHELL + ["Desk", "DeskTop", "Screen", "Chrome",
                    {"base": "Belt", "textureScale": [1, 12]}, "Rubber"] + BAG_COLOURS + \
        ["Seat", "TailFin", "Leaf", "Pot"]
    parts = walls_and_columns()
    if variant == "A":
        parts += checkin_desks(-1) + carousel(1)
    else:
        parts += shops(-1) + seats(9.6, (8, 16, 28), 1) + seats(11.8, (8, 16, 28), 1) + \
            plant(13.8, 22) + plant(8.0, 2)
    return obj("Terminal" + variant, [renderer(mats, parts)], layer="Decor",
               comment="40 units of terminal hall, from its origin along +z.")


def airliner():
    # Materials: 0 fuselage, 1 livery, 2 tail, 3 windows, 4 engine, 5 tyre.
    parts = [cap((4, 36, 4), (0, 3.4, 0), 0, rot=(90, 0, 0)),
             box((4.04, 0.35, 26), (0, 3.9, 1), 3), box((4.06, 0.6, 30), (0, 2.3, 0), 1),
             rbox((2.4, 0.5, 1.2), (0, 4.3, 16.2), 3, roundness=0.15),
             rbox((17, 0.45, 5.0), (-8.6, 2.4, -1), 0, rot=(0, -22, 0), roundness=0.15),
             rbox((17, 0.45, 5.0), (8.6, 2.4, -1), 0, rot=(0, 22, 0), roundness=0.15),
             cyl((2, 3.8, 2), (-7, 1.5, 2), 4, rot=(90, 0, 0)), cyl((2, 3.8, 2), (7, 1.5, 2), 4, rot=(90, 0, 0)),
             rbox((0.5, 6, 5), (0, 7.6, -15.2), 2, rot=(-25, 0, 0), roundness=0.15),
             rbox((6, 0.35, 3), (-3.4, 4.2, -16), 0, rot=(0, -20, 0), roundness=0.1),
             rbox((6, 0.35, 3), (3.4, 4.2, -16), 0, rot=(0, 20, 0), roundness=0.1),
             box((0.3, 1.6, 0.3), (0, 1.0, 12), 4), box((0.3, 1.6, 0.3), (-2.4, 1.0, -1), 4),
             box((0.3, 1.6, 0.3), (2.4, 1.0, -1), 4)]
    parts += [cyl((0.9, 0.5, 0.9), (x, 0.45, z), 5, rot=(0, 0, 90)) for x, z in
              ((0, 12), (-2.4, -1), (2.4, -1))]
    return obj("Airliner", [renderer(["Fuselage", "Livery", "TailFin", "Cockpit", "Nacelle", "Tyre"],
                                     parts)], layer="Decor",
               comment="A parked airliner, wheels on the ground at its origin.")


def baggage_car():
    # Materials: 0 tug, 1 cab glass, 2 tyre, 3 cart, 4 metal, 5.. bag colours.
    parts = [rbox((1.8, 1.0, 2.2), (0, 0.75, 3.6), 0, roundness=0.2),
             rbox((1.6, 0.9, 1.0), (0, 1.65, 3.1), 1, roundness=0.15),
             box((0.3, 0.15, 1.6), (0, 0.5, 2.0), 4)]
    parts += [cyl((0.6, 0.3, 0.6), (x, 0.3, z), 2, rot=(0, 0, 90)) for x in (-0.9, 0.9)
              for z in (4.3, 2.9, 1.3, -0.3, -1.9, -3.5)]
    for k, z in enumerate((0.5, -2.7)):
        parts += [box((1.9, 0.15, 2.6), (0, 0.6, z), 3),
                  box((0.08, 0.8, 2.6), (-0.95, 1.05, z), 4), box((0.08, 0.8, 2.6), (0.95, 1.05, z), 4),
                  rbox((0.8, 0.5, 0.7), (-0.45, 0.93, z - 0.6), 5 + (2 * k) % 6, roundness=0.06),
                  rbox((0.8, 0.5, 0.7), (0.45, 0.93, z + 0.5), 6 + (2 * k) % 6, roundness=0.06),
                  rbox((0.7, 0.4, 0.6), (0, 1.38, z), 7 + k, roundness=0.06)]
    return obj("BaggageCar", [renderer(["Tug", "Cockpit", "Tyre", "Cart", "Metal"] + BAG_COLOURS, parts),
                              {"type": "Background_BaggageCar", "startAtInitial": True}],
               layer="Decor", comment="A tug with two baggage carts, shuttling along z.")


def control_tower():
    return obj("Tower", [renderer(["Wall", "Cockpit", "Accent", "Metal"], [
        cyl((3.4, 34, 3.4), (0, 17, 0), 0), cyl((8, 4, 8), (0, 36, 0), 1),
        cyl((8.8, 0.8, 8.8), (0, 38.4, 0), 2), cyl((6, 0.6, 6), (0, 33.7, 0), 2),
        cyl((0.2, 6, 0.2), (0, 41.8, 0), 3)])], layer="Decor")


def hall_floor(z0, z1):
    length = z1 - z0
    return obj("HallFloor", [renderer([{"base": "Floor", "textureScale": [8.5, r(length / 4)]}],
                                      [plane((2 * WALL_X + 1, length), (0, FLOOR_Y, (z0 + z1) / 2))],
                                      shadows=False)], layer="Decor")


def apron(z0, z1):
    length = z1 - z0
    zc = (z0 + z1) / 2
    parts = [plane((420, length + 200), (0, -0.36, zc), 0)]
    for s in (-1, 1):
        parts += [box((0.35, 0.02, length + 160), (s * 21.5, -0.34, zc), 1),
                  box((0.35, 0.02, length + 160), (s * 29, -0.34, zc), 1),
                  plane((160, length + 200), (s * 150, -0.33, zc), 2)]
    return obj("Apron", [renderer(["Tarmac", "Paint", "Grass"], parts, shadows=False)],
               layer="Decor")
