"""The campaign's teaching order: each kind of hazard first comes alone, in an easy
level, before any level mixes it with others.

A level's hazards are read from its items the way a player meets them. A trap counts
as a size trap when it is smaller than the piece the route has just taken there (it
would block the larger pieces to come). A row of treats across the whole track is
not a hazard of its own: it is how an early dog gets stopped without the player
doing anything. A treat pad in one lane and a dog that nothing stops only make sense
with a dog, so their first level may hold dogs as well, once dogs have been met."""

from track import RANK, RouteError

# Each hazard that needs another to mean anything, and what it needs.
NEEDS = {"treat pad in one lane": {"dog"}, "dog that bites": {"dog"}}
# An easy level: no longer than two levels in three of the campaign, and few pieces
# beside the route (the hand-made lessons have two to four).
MAX_TRAPS = 4


def size_traps(level):
    """Pieces beside the route smaller than the one the route has just taken there."""
    count, taken = 0, None
    for i in sorted(level.bags, key=lambda i: (i.z, not i.win)):
        if i.win:
            taken = i.size
        elif taken is not None and RANK[i.size] < RANK[taken]:
            count += 1
    return count


def hazard_kinds(level):
    """The kinds of hazard in a level, by the names the refusals use."""
    kinds = {"size trap"} if size_traps(level) else set()
    for i in level.items:
        if i.kind == "stopper":
            if i.lane != "full":
                kinds.add("treat pad in one lane")
        elif i.kind == "dog":
            kinds.add("dog")
            if not i.stopped:
                kinds.add("dog that bites")
        elif i.kind not in ("bag", "way"):
            kinds.add({"frames": "frame set", "flasher": "scanner frame", "glass": "glass frame",
                       "lamp": "lamp frame"}.get(i.kind, i.kind))
    return kinds


def traps(level):
    return sum(1 for b in level.bags if not b.win)


def debut_table(levels):
    """(kind, level, the other hazards there) for each kind, in the order they come."""
    seen, table = set(), []
    for level in levels:
        kinds = hazard_kinds(level)
        for kind in sorted(kinds - seen):
            table.append((kind, level, sorted(kinds - {kind})))
        seen |= kinds
    return table


def check(levels):
    """Refuses a campaign that brings a hazard in with others, or in a hard level."""
    finishes = sorted(l.finish for l in levels)
    longest = finishes[(2 * len(finishes)) // 3]
    seen = set()
    for level in levels:
        kinds = hazard_kinds(level)
        for kind in sorted(kinds - seen):
            need = NEEDS.get(kind, set())
            if need - seen:
                raise RouteError("level %d: the first %s comes before any level has shown a %s"
                                 % (level.number, kind, " or ".join(sorted(need - seen))))
            others = kinds - {kind} - need
            if others:
                raise RouteError("level %d: the first %s comes with %s; a new hazard comes alone"
                                 % (level.number, kind, ", ".join(sorted(others))))
            if level.finish > longest:
                raise RouteError("level %d: the first %s comes in a track %g long, longer than "
                                 "two levels in three (%g)"
                                 % (level.number, kind, level.finish, longest))
            if traps(level) > MAX_TRAPS:
                raise RouteError("level %d: the first %s comes with %d pieces beside the route "
                                 "(at most %d)" % (level.number, kind, traps(level), MAX_TRAPS))
        seen |= kinds
