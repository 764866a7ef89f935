"""The level description language and its checks.

A level is a list of items along the track (z grows towards the finish): pieces of
luggage and hazards. Pieces marked "w" make up the designer's winning route; the
checks below walk that route through the hazards with the game's own rules (the size
rule, gate colours, colour removal, the lamp frame, the dog's bite) and refuse a level
whose route does not end clearly above the success threshold, whose route asks for an
impossible swerve, or whose route runs over a piece it does not mean to take."""

LANES = {"L": -2.5, "C": 0.0, "R": 2.5}
RANK = {"S": 0, "M": 1, "L": 2}
SIZE_NAME = {"S": "Small", "M": "Medium", "L": "Large"}
RUN_SPEED, WALK_SPEED = 12.0, 20.0


class Item:
    def __init__(self, kind, z, **kw):
        self.kind, self.z = kind, float(z)
        self.__dict__.update(kw)


def bag(z, lane, size, colour, flags=""):
    return Item("bag", z, x=LANES[lane], lane=lane, size=size, colour=colour, win="w" in flags)


def way(z, lane):
    """A point the winning route passes without a piece (before a frame set, say)."""
    return Item("way", z, x=LANES[lane], lane=lane)


def gate(z, colour):
    return Item("gate", z, colour=colour)


def frames(z, left, right, go):
    return Item("frames", z, left=left, right=right, go=go)


def flasher(z, colour):
    return Item("flasher", z, colour=colour)


def glass(z, colour):
    return Item("glass", z, colour=colour)


def lamp(z):
    return Item("lamp", z)


def dog(z, stopped):
    return Item("dog", z, stopped=stopped)


def stopper(z, lane):
    """A treat pad 6 long from z in a lane ("full" covers the whole track)."""
    return Item("stopper", z, lane=lane)


def walkway(z, length, lane):
    return Item("walkway", z, length=float(length), lane=lane)


class Level:
    def __init__(self, number, title, teaches, finish, items, slack=2):
        self.number, self.title, self.teaches = number, title, teaches
        self.finish, self.items, self.slack = float(finish), items, slack
        self.bags = [i for i in items if i.kind == "bag"]
        self.total = len(self.bags)

    def thresholds(self):
        return int(self.total * 0.5), int(self.total * 0.75)


class RouteError(Exception):
    pass


def _fits(stack, size):
    return len(stack) <= 1 or RANK[size] <= RANK[stack[-1][0]]


def _remove_top(stack, quantity):
    n = len(stack)
    if quantity < n:
        del stack[n - quantity:]
    elif n >= 2:
        i = 0
        while True:
            stack.pop()
            i += 1
            if i >= len(stack):
                break


def _on_walkway(level, z):
    return any(i.kind == "walkway" and i.z <= z <= i.z + i.length for i in level.items)


def _swerve(level, z, dx):
    """Track length needed to move dx sideways at z (more on a walkway)."""
    if dx == 0:
        return 0.0
    need = 5.0 if abs(dx) <= 2.6 else 8.0
    return need * (WALK_SPEED / RUN_SPEED if _on_walkway(level, z) else 1.0)


def route_path(level):
    """The winning route as (z, x) points, starting straight ahead of the traveller."""
    points = [(0.0, 0.0)]
    for i in sorted(level.items, key=lambda i: i.z):
        if (i.kind == "bag" and i.win) or i.kind == "way":
            points.append((i.z, i.x))
    return points


def x_on_route(path, level, z):
    for (za, xa), (zb, xb) in zip(path, path[1:]):
        if za <= z <= zb:
            return xb if z >= zb - _swerve(level, zb, xb - xa) else xa
    return path[-1][1]


def check(level):
    """Walks the winning route; returns the pieces it brings to the finish."""
    path = route_path(level)
    for (za, xa), (zb, xb) in zip(path, path[1:]):
        if zb - za < _swerve(level, zb, xb - xa):
            raise RouteError("level %d: the swerve to x %g at z %g is too sharp"
                             % (level.number, xb, zb))
    for b in level.bags:
        if b.z >= level.finish - 4:
            raise RouteError("level %d: a piece at z %g is too close to the finish" % (level.number, b.z))
        if not b.win and abs(x_on_route(path, level, b.z) - b.x) < 1.3:
            raise RouteError("level %d: the route runs over the piece at (%g, %g)"
                             % (level.number, b.x, b.z))
    first = min(level.bags, key=lambda b: b.z)
    if first.x != 0 or not first.win:
        raise RouteError("level %d: the first piece must lie straight ahead, on the route" % level.number)

    stack, bites = [], []  # the z of each bite still to come
    for i in sorted(level.items, key=lambda i: i.z):
        while bites and bites[0] <= i.z:
            _remove_top(stack, 3)
            bites.pop(0)
        if i.kind in ("gate", "frames") and any(abs(b - i.z) < BITE_MARGIN for b in bites):
            raise RouteError("level %d: a dog bites too close to the %s at z %g"
                             % (level.number, "gate" if i.kind == "gate" else "frame set", i.z))
        top = stack[-1][1] if stack else None
        if i.kind == "bag" and i.win:
            if not _fits(stack, i.size):
                raise RouteError("level %d: the route's piece at z %g does not fit" % (level.number, i.z))
            stack.append((i.size, i.colour))
        elif i.kind == "gate":
            if top != i.colour:
                raise RouteError("level %d: the %s gate at z %g meets a %s top"
                                 % (level.number, i.colour, i.z, top))
            last = max(b.z for b in level.bags if b.win and b.z < i.z)
            if i.z - last < 4:
                raise RouteError("level %d: the piece for the gate at z %g comes too late"
                                 % (level.number, i.z))
        elif i.kind == "frames":
            colour = i.left if i.go == "L" else i.right
            if top != colour:
                raise RouteError("level %d: the frame set at z %g meets a %s top" % (level.number, i.z, top))
            if x_on_route(path, level, i.z) != LANES[i.go]:
                raise RouteError("level %d: the route is not in lane %s at the frame set at z %g"
                                 % (level.number, i.go, i.z))
        elif i.kind in ("flasher", "glass"):
            kept = [p for p in stack if p[1] != i.colour]
            if not kept:
                raise RouteError("level %d: the %s frame at z %g empties the stack before the finish"
                                 % (level.number, i.kind, i.z))
            if stack and stack[0][1] == i.colour:
                raise RouteError("level %d: the %s frame at z %g takes the bottom piece (%s)"
                                 % (level.number, i.kind, i.z, i.colour))
            stack = kept
        elif i.kind == "lamp":
            if len(stack) >= 2:
                del stack[1]
        elif i.kind == "dog":
            stopped = _dog_meets_stopper(level, path, i)
            if i.stopped and not stopped and not _stoppers_in_reach(level, i):
                raise RouteError("level %d: the dog from z %g has no stopper in reach (no pad or "
                                 "walkway between it and its bite at z %g)"
                                 % (level.number, i.z, dog_bites_at(i.z)))
            if stopped != i.stopped:
                raise RouteError("level %d: the dog from z %g is %s on the route, not as declared"
                                 % (level.number, i.z, "stopped" if stopped else "not stopped"))
            if not stopped:
                if dog_bites_at(i.z) > level.finish - 10:
                    raise RouteError("level %d: the dog from z %g cannot catch up before the finish"
                                     % (level.number, i.z))
                bites = sorted(bites + [dog_bites_at(i.z)])
    for _ in bites:
        _remove_top(stack, 3)
    _, success = level.thresholds()
    if len(stack) < success + 1 + level.slack:
        raise RouteError("level %d: the route brings %d of %d pieces; success needs %d (+%d to spare)"
                         % (level.number, len(stack), level.total, success + 1, level.slack))
    return len(stack)


# The dog, as the game runs it: made 9 behind the traveller, it takes its first stride
# in the frame it is made and then gains 0.6 units a second on the traveller as the
# frame shows it, drawn between its last two physics steps, a little behind where it
# runs. It attacks within 3.3, some 8.85 s after it is made (dogs made at z 50 and 112
# attack after 8.82 and 8.88 s on a straight run), and bites 0.3 s later.
DOG_SPEED = RUN_SPEED * 1.05
DOG_ATTACK_TIME = 8.85
DOG_BITE_TIME = DOG_ATTACK_TIME + 0.3


# A bite this close to a gate or a frame set could land on either side of it.
BITE_MARGIN = 8.0


def dog_meets_pad_at(frame_z, pad_z):
    """Where the traveller is when a dog let out at frame_z reaches a pad starting at pad_z."""
    return frame_z - 0.85 + RUN_SPEED * _dog_time_to(frame_z, pad_z)


def dog_bites_at(frame_z):
    return frame_z - 0.85 + RUN_SPEED * DOG_BITE_TIME


def _dog_time_to(frame_z, pad_z):
    return (pad_z - frame_z + 9.2) / DOG_SPEED


def _dog_meets_stopper(level, path, dog_item):
    """Whether the dog gives up before it bites: the traveller leads it over a pad, or
    outruns it on a walkway (at 20 units a second the gap passes 11 within a few units)."""
    bite_z = dog_bites_at(dog_item.z)
    for w in level.items:
        if w.kind == "walkway" and dog_item.z < w.z < bite_z - 4 and w.length >= 12 and \
                (w.lane == "full" or x_on_route(path, level, w.z + 2) == LANES[w.lane]):
            return True
    for s in level.items:
        if s.kind != "stopper" or s.z < dog_item.z or \
                _dog_time_to(dog_item.z, s.z) >= DOG_ATTACK_TIME:
            continue
        if s.lane == "full":
            return True
        z = dog_meets_pad_at(dog_item.z, s.z)
        if all(x_on_route(path, level, z + dz) == LANES[s.lane] for dz in (-2, 0, 2)):
            return True
    return False


def _stoppers_in_reach(level, dog_item):
    """Whether any pad or walkway lies between the dog's frame and its bite."""
    bite_z = dog_bites_at(dog_item.z)
    return any(s.kind in ("stopper", "walkway") and dog_item.z < s.z < bite_z for s in level.items)
