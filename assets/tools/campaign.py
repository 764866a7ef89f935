"""The campaign after the hand-made levels: level tables drawn from a seeded random
generator along a difficulty curve, each checked with the game's rules (track.check)
before anything is written.

A level is laid out as a designed route (the pieces marked "w") through a run of
segments: plain runs of pieces, gates, frame sets, colour frames, lamps, dogs and
walkways. Over the campaign the track grows longer, the pieces on offer and the traps
beside the route grow in number, the free stretch between two pieces of the route
shrinks (the lanes narrow in time), colours change after fewer pieces, and the
hazards come more often and in company. A hazard that the campaign has not shown yet
first comes alone, in a short level with few traps. A drawn level that the checks
refuse is drawn again from the next seed of its own; the same seed always gives the
same tables."""

import random

import track
from track import Level, RouteError, bag, dog, flasher, frames, gate, glass, lamp, stopper, walkway, way

COLOURS = ["Red", "Blue", "Yellow", "Purple", "Orange", "Green"]
SEED = 21
FIRST = 13      # the first generated level's number (1..12 are hand-made)
COUNT = 50      # generated levels: 13..62
MAX_TRIES = 40  # draws per level before the campaign is refused
# Every piece on offer, stacked, must stay in the picture: the camera's highest band
# frames a pile of about 14.8 units above the traveller's head.
PILE_MAX = 14.4
# The multiplier scale's 44 cells reach a third past the pieces on offer.
PIECES_MAX = 33
HEIGHT = {"S": 0.35, "M": 0.45, "L": 0.55}

# Hazards in the order the campaign brings them in, and the level each first shows up
# alone in (counted from the first generated level). The hand-made levels have shown
# every other kind of hazard; these two are new to the player, and their first level
# has no size traps either (a lane walkway and a second dog only vary what is known).
DEBUTS = [("lane_pad", 1), ("biting_dog", 5), ("lane_walkway", 9), ("two_dogs", 14)]
NEW_TO_THE_PLAYER = ("lane_pad", "biting_dog")
TITLES = ["Morning rush", "Carry-on", "Boarding soon", "Gate change", "Priority lane",
          "Transfer", "Oversized", "Final call", "Red-eye", "Layover", "Standby", "Upgrade",
          "Connection", "Check-in", "Overhead bin", "Duty free", "Jet bridge", "Baggage drop",
          "Window seat", "Aisle seat", "Departures", "Arrivals", "Customs", "Lost and found",
          "Terminal two", "Runway", "Tailwind", "Holding pattern", "Boarding pass", "Long haul"]


def level_title(n):
    return "%s %d" % (TITLES[(n - FIRST) % len(TITLES)], (n - FIRST) // len(TITLES) + 1)


class Builder:
    """Lays one level out from z 8 on, keeping the designed route's lane, stack and
    top colour as it goes."""

    def __init__(self, rng, number, d, debut=None):
        self.rng, self.number, self.d, self.debut = rng, number, d, debut
        self.items, self.z, self.lane, self.placed = [], 8.0, "C", 0
        self.colour, self.run_left = None, 0
        self.spacing = 7.5 - 1.7 * d      # the free stretch between route pieces
        self.trap_rate = 0.05 + 0.12 * d  # traps beside the route, per piece
        self.run_length = (3, 5) if d < 0.3 else ((2, 4) if d < 0.7 else (1, 3))
        self.avoid = set()                # colours a colour frame will take
        self.reserved = []                # kept off the route for the colour frames
        self.traps_left = 0               # pieces off the route the threshold allows
        self.walk_until = -1.0            # the route holds its lane on a walkway

    def size_for(self, share):
        # Later levels offer more pieces, so more of them are small.
        return "L" if share < 0.3 - 0.15 * self.d else ("M" if share < 0.62 - 0.17 * self.d else "S")

    def next_colour(self, force=None):
        if force:
            self.colour, self.run_left = force, self.rng.randint(*self.run_length)
        elif self.run_left <= 0 or self.colour is None:
            choices = [c for c in COLOURS if c != self.colour and c not in self.avoid]
            self.colour, self.run_left = self.rng.choice(choices), self.rng.randint(*self.run_length)
        self.run_left -= 1
        return self.colour

    def lane_after(self, hold):
        if hold or self.z < self.walk_until or self.rng.random() < 0.45:
            return self.lane
        lanes = ["L", "C", "R"]
        i = lanes.index(self.lane)
        near = [lanes[j] for j in (i - 1, i + 1) if 0 <= j < 3]
        far = [l for l in lanes if l != self.lane and l not in near]
        return self.rng.choice(near + (far if self.spacing >= 8.5 else []))

    def piece(self, share, lane=None, colour=None, trap=True):
        """One piece of the route, and now and then a trap beside it."""
        new_lane = lane or self.lane_after(False)
        need = 0 if new_lane == self.lane else (5.0 if abs(track.LANES[new_lane] - track.LANES[self.lane]) < 3 else 8.0)
        if self.z < self.walk_until + 2:
            need *= track.WALK_SPEED / track.RUN_SPEED
        self.z = 8.0 if self.placed == 0 else self.z + max(self.spacing, need + 0.5)
        self.lane = new_lane
        size = self.size_for(share)
        c = colour or self.next_colour()
        if self.placed == 0:
            self.lane, size = "C", "L"
        self.items.append(bag(self.z, self.lane, size, c, "w"))
        self.placed += 1
        if trap and self.placed > 1 and self.traps_left > 0 and self.rng.random() < self.trap_rate:
            self.trap(size, c)

    def trap(self, size, colour):
        """A piece in another lane at the same z: smaller than the route's (it would
        block the larger pieces to come), of another colour, or of a colour a frame
        ahead will take."""
        self.traps_left -= 1
        lane = self.rng.choice([l for l in "LCR" if l != self.lane])
        if size != "S" and self.rng.random() < 0.3 + 0.5 * self.d:
            tsize = "S" if size == "M" or self.rng.random() < 0.5 else "M"
        else:
            tsize = size
        if self.debut in NEW_TO_THE_PLAYER:
            tsize = size
        tcolour = self.rng.choice([c for c in COLOURS if c != colour])
        self.items.append(bag(self.z, lane, tsize, tcolour))

    # Segments. `share` is how far along the route the segment starts (0..1).
    def run(self, share, n):
        for k in range(n):
            self.piece(share + k * 0.01)

    def gate(self, share):
        c = self.next_colour(force=self.rng.choice([x for x in COLOURS if x not in self.avoid]))
        self.piece(share, colour=c)
        self.piece(share, colour=c, trap=False)
        # The colour trap: another colour beside the last piece before the gate.
        if self.traps_left > 0:
            self.traps_left -= 1
            other = self.rng.choice([x for x in COLOURS if x != c])
            self.items.append(bag(self.z, self.rng.choice([l for l in "LCR" if l != self.lane]),
                                  self.size_for(share), other))
        self.z += 7
        self.items.append(gate(self.z, c))
        self.z += 2

    def frame_set(self, share):
        go = self.rng.choice("LR")
        c = self.next_colour(force=self.rng.choice([x for x in COLOURS if x not in self.avoid]))
        self.piece(share, colour=c)
        self.piece(share, lane=go, colour=c, trap=False)
        self.z += 7
        other = self.rng.choice([x for x in COLOURS if x != c])
        left, right = (c, other) if go == "L" else (other, c)
        self.items.append(frames(self.z, left, right, go))
        self.z += 2

    def colour_frame(self, share, kind):
        """A flasher or glass frame taking a colour the route has carried little of,
        with a piece of that colour laid as bait just before it."""
        c = self.rng.choice(self.reserved)
        if self.traps_left > 0:
            self.traps_left -= 1
            self.items.append(bag(self.z + 3, self.rng.choice([l for l in "LCR" if l != self.lane]),
                                  "S", c))
        self.z += 8
        self.items.append((flasher if kind == "flasher" else glass)(self.z, c))
        self.z += 2

    def lamp(self, share):
        self.z += 6
        self.items.append(lamp(self.z))
        self.z += 2

    def dog(self, share, pad):
        """A dog frame, and what stops it: a full-width row (pad "full"), a treat pad in
        one lane that the route holds as the dog crosses it (pad "lane"), a walkway in
        the route's lane (pad "walkway"), or nothing: it bites (pad None)."""
        self.z += 6
        zf = self.z
        self.items.append(dog(zf, stopped=pad is not None))
        if pad == "full":
            self.items.append(stopper(zf + 40 + self.rng.randint(0, 20), "full"))
        elif pad == "lane":
            lane = self.rng.choice("LCR")
            pad_z = zf + 22 + self.rng.randint(0, 12)
            meet = track.dog_meets_pad_at(zf, pad_z)
            self.items.append(stopper(pad_z, lane))
            # Hold the pad's lane from well before the dog comes until after it, with a
            # piece now and then on the way.
            self.piece(share, lane=lane, trap=False)
            self.hold(share, lane, meet + 6)
            return
        elif pad == "walkway":
            lane = self.rng.choice("LCR")
            self.piece(share, lane=lane, trap=False)
            wz = self.z + 4
            self.items.append(walkway(wz, 30, lane))
            self.walk_until = wz + 30
            self.hold(share, lane, wz + 30)
            return
        self.z += 2

    def walkway(self, share, full):
        self.z += 4
        length = 30 + 10 * self.rng.randint(0, 1)
        self.items.append(walkway(self.z, length, "full" if full else self.lane))
        self.walk_until = self.z + length
        if not full:
            self.hold(share, self.lane, self.walk_until)

    def hold(self, share, lane, until):
        """The route keeps `lane` up to z `until`: a piece, then a stretch without one."""
        with_piece = False
        while self.z < until:
            if with_piece:
                self.piece(share, lane=lane)
            else:
                self.z += self.spacing
                self.items.append(way(self.z, lane))
            with_piece = not with_piece


def plan(builder, hazards, n_pieces):
    """Spreads the hazards along the route: a run of pieces, a hazard, a run, ..."""
    b = builder
    # The route must keep more than three quarters of the pieces on offer (with one
    # to spare): what the lamps and bites take and the pieces beside the route share
    # what is left of the last quarter.
    losses = sum(1 for h in hazards if h[0] == "lamp") + \
        sum(3 for h in hazards if h == ("dog", None))
    b.traps_left = max(0, int((0.25 * n_pieces - 2 - losses) / 0.75))
    if any(h[0] == "colour_frame" for h in hazards):
        b.reserved = b.rng.sample([c for c in COLOURS], 2)
        b.avoid = set(b.reserved)
    # Some hazards lay pieces of their own (a lane held for a dog, a walkway ridden):
    # the runs between them share what is left.
    b.run(0.0, max(3, n_pieces // (len(hazards) + 2)))
    for k, h in enumerate(hazards):
        share = min(0.95, b.placed / float(n_pieces))
        getattr(b, h[0])(share, *h[1:])
        left = n_pieces - b.placed
        b.run(min(0.95, b.placed / float(n_pieces)), max(1, left // (len(hazards) - k)))
    while b.placed < n_pieces:
        b.piece(min(0.99, b.placed / float(n_pieces)))


def hazards_for(rng, i, d):
    """The hazards of generated level i (0-based) at difficulty d."""
    for kind, at in DEBUTS:
        if i == at:
            return {"lane_pad": [("dog", "lane")], "biting_dog": [("dog", None)],
                    "lane_walkway": [("walkway", False)],
                    "two_dogs": [("dog", "full"), ("dog", "lane")]}[kind]
    # The hazards that are no dog come in turn, each level starting one further along
    # the list: as the levels hold more hazards, each of them comes more often (drawn
    # one by one from a common pool, the dogs crowded them out).
    others = [("frame_set",), ("colour_frame", "flasher"), ("lamp",), ("colour_frame", "glass"),
              ("walkway", i <= DEBUTS[2][1] or rng.random() < 0.5)]
    others = others[i % len(others):] + others[:i % len(others)]
    dogs = []
    if i > DEBUTS[0][1]:
        dogs.append(("dog", "lane" if rng.random() < 0.3 + 0.6 * d else "full"))
    if i > DEBUTS[1][1]:
        dogs.append(("dog", None))
    if i > DEBUTS[2][1]:
        dogs.append(("dog", "walkway"))
    most_dogs = 0 if not dogs else (1 if i < DEBUTS[3][1] else 2)
    count = 1 + int(round(5 * d)) + rng.randint(0, 1)
    out = [("gate",)]
    # Treat pads in one lane, not across the track, come more often as the campaign
    # goes on: one in every level from the middle on.
    if i > DEBUTS[3][1]:
        out += [("dog", "lane")] * (1 if d >= 0.4 else 0)
    while len(out) < count:
        h = rng.choice(dogs) if dogs and rng.random() < 0.2 + 0.3 * d else \
            (others.pop(0) if others else ("gate",))
        if h[0] == "dog" and sum(1 for x in out if x[0] == "dog") >= most_dogs:
            continue
        # At most one dog that bites: the threshold leaves little room.
        if h == ("dog", None) and h in out:
            continue
        out.append(h)
    rng.shuffle(out)
    return out


def draw_level(seed, i, count):
    """One generated level, drawn with random numbers of its own; None if the checks
    refuse it."""
    rng = random.Random(seed * 1000003 + i)
    d = i / float(max(1, count - 1))
    number = FIRST + i
    debut = next((kind for kind, at in DEBUTS if at == i), None)
    b = Builder(rng, number, 0.15 if debut else d, debut)
    n_pieces = (18 if debut else 20 + int(10 * d)) + rng.randint(0, 2)
    plan(b, hazards_for(rng, i, d), n_pieces)
    level = None
    for _ in range(12):
        level = finished(b, seed)
        try:
            track.check(level)
            pile = sum(HEIGHT[b.size] for b in level.bags)
            if level.total > PIECES_MAX:
                raise RouteError("level %d: %d pieces on offer, more than the multiplier scale "
                                 "reaches (%d)" % (level.number, level.total, PIECES_MAX))
            if pile > PILE_MAX:
                raise RouteError("level %d: its %d pieces stack %.1f high, more than the camera "
                                 "frames (%.1f)" % (level.number, level.total, pile, PILE_MAX))
            return level
        except RouteError as e:
            if "success needs" not in str(e):
                raise
        # The route keeps too few of the pieces on offer: a few more pieces on it.
        b.run(0.99, 3)
    track.check(level)
    return level


def finished(b, seed):
    finish = max(b.z + 14, max(it.z for it in b.items) + 10)
    # Any dog still loose must have bitten well before the finish.
    for it in b.items:
        if it.kind == "dog" and not it.stopped:
            finish = max(finish, track.dog_bites_at(it.z) + 12)
    items = list(b.items)
    if any(it.kind == "dog" for it in items):
        # A row across the track ends any chase before the ladder.
        items.append(stopper(round(finish) - 8, "full"))
    kinds = sorted({it.kind for it in items if it.kind != "bag"})
    return Level(b.number, level_title(b.number), "generated from seed %d: %s"
                 % (seed, ", ".join(kinds) or "pieces only"), round(finish), items, slack=1)


def campaign(seed=SEED, count=COUNT):
    """The generated levels, each drawn again until the checks accept it."""
    levels, layouts = [], set()
    for i in range(count):
        errors = []
        for attempt in range(MAX_TRIES):
            try:
                level = draw_level(seed + attempt * 7919, i, count)
            except RouteError as e:
                errors.append(str(e))
                continue
            key = layout_key(level)
            if key in layouts:
                errors.append("level %d: laid out like an earlier level" % level.number)
                continue
            layouts.add(key)
            levels.append(level)
            break
        else:
            raise RouteError("level %d: no draw of %d passes the checks; the last: %s"
                             % (FIRST + i, MAX_TRIES, errors[-1]))
    return levels


def layout_key(level):
    return tuple((it.kind, it.z, getattr(it, "lane", ""), getattr(it, "colour", ""))
                 for it in sorted(level.items, key=lambda it: (it.z, it.kind)))
