#!/usr/bin/env python3
"""The level tool's own test: the campaign generator is deterministic, follows its
curve, and the route checks refuse a broken route with a line that says what broke.

    python3 assets/tools/test_campaign.py"""

import sys
import unittest

sys.dont_write_bytecode = True

import build_assets
import campaign
import debuts
import themes
import track
from jsonout import dumps
from track import Level, RouteError, bag, dog, flasher, gate, glass, lamp, stopper, walkway

W = "w"


def opening():
    """A short, valid start: four large pieces, the first straight ahead."""
    return [bag(8, "C", "L", "Blue", W), bag(16, "C", "L", "Red", W),
            bag(24, "C", "L", "Red", W), bag(32, "C", "L", "Green", W)]


class Generator(unittest.TestCase):
    def test_the_same_seed_gives_the_same_levels_and_scene_files(self):
        a, b = campaign.campaign(), campaign.campaign()
        self.assertEqual([campaign.layout_key(l) for l in a], [campaign.layout_key(l) for l in b])
        for la, lb in zip(a[:5] + a[-5:], b[:5] + b[-5:]):
            self.assertEqual(dumps(build_assets.scene(la)), dumps(build_assets.scene(lb)))

    def test_another_seed_gives_other_levels(self):
        a = campaign.campaign(count=6)
        b = campaign.campaign(seed=campaign.SEED + 1, count=6)
        self.assertNotEqual([campaign.layout_key(l) for l in a], [campaign.layout_key(l) for l in b])

    def test_sixty_levels_or_more_no_two_alike_every_route_checks(self):
        levels = build_assets.LEVELS
        self.assertGreaterEqual(len(levels), 60)
        self.assertEqual(len({campaign.layout_key(l) for l in levels}), len(levels))
        for level in levels:
            _, success = level.thresholds()
            self.assertGreater(track.check(level), success, "level %d" % level.number)

    def test_the_campaign_grows_harder(self):
        gen = campaign.campaign()
        def mean(values):
            return sum(values) / float(len(values))
        first, last = gen[:12], gen[-12:]
        def count(kind):
            return lambda l: sum(1 for i in l.items if i.kind == kind)
        for what, f in (("length", lambda l: l.finish), ("pieces", lambda l: l.total),
                        ("success threshold", lambda l: l.thresholds()[1]),
                        ("hazards", lambda l: sum(1 for i in l.items if i.kind not in ("bag", "way"))),
                        ("size traps", debuts.size_traps), ("gates", count("gate")),
                        ("frame sets", count("frames")), ("scanner frames", count("flasher")),
                        ("glass frames", count("glass")), ("lamp frames", count("lamp")),
                        ("dogs", count("dog")), ("walkways", count("walkway")),
                        ("pads in a lane", lambda l: sum(1 for i in l.items
                                                         if i.kind == "stopper" and i.lane != "full"))):
            self.assertGreater(mean([f(l) for l in last]), mean([f(l) for l in first]), what)
        # The free stretch between the route's points (its pieces, and where it only
        # holds a lane) narrows.
        def stretch(level):
            zs = [z for z, _ in track.route_path(level)[1:]]
            return mean([b - a for a, b in zip(zs, zs[1:])])
        self.assertLess(mean([stretch(l) for l in last]), mean([stretch(l) for l in first]))
        # Colours change after fewer pieces of the route.
        def colour_run(level):
            colours = [b.colour for b in sorted(level.bags, key=lambda b: b.z) if b.win]
            return len(colours) / float(1 + sum(1 for a, b in zip(colours, colours[1:]) if a != b))
        self.assertLess(mean([colour_run(l) for l in last]), mean([colour_run(l) for l in first]))

    def test_each_hazard_first_comes_alone_in_an_easy_level(self):
        debuts.check(build_assets.LEVELS)
        self.assertEqual({kind for kind, _, _ in debuts.debut_table(build_assets.LEVELS)}, {
            "size trap", "gate", "frame set", "scanner frame", "glass frame", "lamp frame", "dog",
            "treat pad in one lane", "dog that bites", "walkway"})


class Debuts(unittest.TestCase):
    def refused(self, *hazards, finish=200):
        """A tiny campaign: one level per list of hazards (the last `finish` long), then
        three plain ones, so that most of its levels are 200 long."""
        levels = [Level(n + 1, "debut", "a test", finish if n == len(hazards) - 1 else 200,
                        opening() + h) for n, h in enumerate(hazards)]
        levels += [Level(len(levels) + k, "plain", "a test", 200, opening()) for k in (1, 2, 3)]
        with self.assertRaises(RouteError) as caught:
            debuts.check(levels)
        return str(caught.exception)

    def test_a_hazard_that_comes_in_company_or_in_a_hard_level_is_refused(self):
        traps = [bag(40 + 4 * k, "R", "L", "Blue") for k in range(5)]
        cases = [
            ("with another new one", [[lamp(50), glass(60, "Red")]], 200,
             "level 1: the first glass frame comes with lamp frame; a new hazard comes alone"),
            ("with one already shown", [[gate(50, "Green")], [gate(50, "Green"), flasher(70, "Red")]], 200,
             "level 2: the first scanner frame comes with gate"),
            ("beside a size trap", [[bag(16, "R", "S", "Red")], [bag(16, "R", "S", "Red"), lamp(60)]], 200,
             "level 2: the first lamp frame comes with size trap"),
            ("a pad in a lane before the dog has come alone",
             [[dog(40, stopped=True), stopper(70, "R")]], 200, "level 1: the first dog comes with treat pad"),
            ("in a long track", [[lamp(60)]], 300, "longer than two levels in three (200)"),
            ("among many traps", [[lamp(60)] + traps], 200, "comes with 5 pieces beside the route (at most 4)"),
        ]
        for what, hazards, finish, line in cases:
            with self.subTest(what):
                self.assertIn(line, self.refused(*hazards, finish=finish))

    def test_a_pad_in_a_lane_may_bring_the_dog_it_stops_once_dogs_are_known(self):
        levels = [Level(1, "dog", "a test", 200, opening() + [dog(40, stopped=True), stopper(70, "full")]),
                  Level(2, "pad", "a test", 200, opening() + [dog(40, stopped=True), stopper(70, "R")]),
                  Level(3, "both", "a test", 200, opening() + [dog(40, stopped=True), gate(50, "Green"),
                                                                stopper(70, "R")])]
        with self.assertRaises(RouteError) as caught:
            debuts.check(levels)
        self.assertIn("level 3: the first gate comes with dog, treat pad in one lane", str(caught.exception))
        debuts.check(levels[:2])
        # Beside the route's large pieces a large one is no size trap; a medium one is.
        self.assertEqual(debuts.hazard_kinds(Level(4, "t", "a test", 200, opening() + [
            bag(16, "R", "L", "Red"), bag(26, "L", "M", "Red")])), {"size trap"})


class Sceneries(unittest.TestCase):
    def test_every_level_names_one_of_four_sceneries_or_more_and_each_is_used(self):
        self.assertGreaterEqual(len(themes.THEMES), 4)
        used = {}
        for level in build_assets.LEVELS:
            theme = build_assets.scene(level)["theme"]
            self.assertIn(theme, themes.THEMES)
            used[theme] = used.get(theme, 0) + 1
        self.assertEqual(set(used), set(themes.THEMES))

    def test_a_palette_recolours_the_kit_and_keeps_each_material_otherwise(self):
        data = {"components": [{"type": "MeshRenderer", "materials": [
            "Wall", {"base": "Floor", "textureScale": [2, 3]}, "Red"]}]}
        out = themes.recoloured(data, {"Wall": [0.1, 0.2, 0.3], "Floor": [0.4, 0.5, 0.6]},
                                {"Wall": 1, "Floor": 0.5})
        self.assertEqual(out["components"][0]["materials"], [
            {"base": "Wall", "color": [0.1, 0.2, 0.3, 1]},
            {"base": "Floor", "textureScale": [2, 3], "color": [0.4, 0.5, 0.6, 0.5]}, "Red"])


class RouteChecks(unittest.TestCase):
    def refused(self, items, finish=200):
        level = Level(99, "broken", "a test", finish, opening() + items)
        with self.assertRaises(RouteError) as caught:
            track.check(level)
        return str(caught.exception)

    def test_broken_routes_are_refused_with_a_line_that_says_why(self):
        cases = [
            ("a gate that cannot open", [gate(44, "Blue")], "the Blue gate at z 44 meets a Green top"),
            ("a frame that empties the stack",
             [flasher(40, "Red"), flasher(44, "Green"), flasher(48, "Blue")],
             "the flasher frame at z 48 empties the stack before the finish"),
            ("a dog with no stopper in reach", [dog(40, stopped=True)],
             "the dog from z 40 has no stopper in reach"),
            ("a dog the route does not lead over its pad",
             [dog(40, stopped=True), stopper(70, "R")], "is not stopped on the route"),
            ("a piece on the route that does not fit",
             [bag(40, "C", "S", "Red", W), bag(48, "C", "L", "Red", W)], "does not fit"),
        ]
        for what, items, line in cases:
            with self.subTest(what):
                self.assertIn(line, self.refused(items))

    def test_a_sound_route_passes(self):
        items = [bag(40 + 8 * k, "C", "M", "Red", W) for k in range(12)] + \
            [dog(50, stopped=True), stopper(90, "full"), walkway(150, 30, "full")]
        self.assertGreater(track.check(Level(99, "sound", "a test", 200, opening() + items)), 10)


if __name__ == "__main__":
    unittest.main()
