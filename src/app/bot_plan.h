// The bot's route planner: from what lies ahead on the track (pieces, gates, frame
// sets, frames that take a colour or a piece) it picks which pieces to take so that
// the stack ends where the aim wants it, and returns the route as lane waypoints.
//
// A beam search over the pieces in track order: each candidate route either takes
// the next piece (if the size rule lets it join and the lane change is fast enough)
// or leaves it (if the route does not run over it). Gates and frame sets prune routes
// whose top colour does not open them; colour frames and lamps take pieces off.
//
// Cost: every candidate is a few words (its stack and its waypoints are chains in
// the planner's arenas, shared with the route it grew from), so a step of the search
// allocates nothing once the arenas have grown; colours are small numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace app {

// Colours are numbers the caller hands out (0: no colour); the planner only
// compares them.
using PlanColor = uint16_t;

struct PlanPiece {
  float x, z;
  int rank;  // 0 small, 1 medium, 2 large
  PlanColor color;
};

struct PlanEvent {
  enum Kind { Gate, FrameSet, TakesColor, TakesOne } kind;
  float z;
  PlanColor color = 0;       // gate colour, the colour a frame takes, or set frame A
  float xA = 0;              // frame set: x of frame A
  PlanColor colorB = 0;      // frame set: colour of frame B
  float xB = 0;
};

struct PlanStackPiece {
  int rank;
  PlanColor color;
};

struct Waypoint {
  float z, x;
};

struct PlanInput {
  float x = 0, z = 0;                     // where the traveller is
  std::vector<PlanStackPiece> stack;      // bottom first
  std::vector<PlanPiece> pieces;          // ahead, any order
  std::vector<PlanEvent> events;          // ahead, any order
  int lowest = 0, highest = 1 << 20;      // the final count wanted, inclusive
  bool fewest = false;                    // prefer the fewest pieces (aiming to fail)
};

struct Plan {
  bool found = false;
  int finalCount = 0;
  std::vector<Waypoint> route;  // in track order
};

// Keeps its arenas between calls, so that planning again and again (the bot plans
// at every change of the stack) does not allocate.
class Planner {
 public:
  Plan PlanRoute(const PlanInput& input);

 private:
  struct Step {
    float z;
    const PlanPiece* piece;
    const PlanEvent* event;
  };
  // A stack piece or a waypoint, linked to the one before it (-1: none).
  struct StackNode {
    int below;
    int8_t rank;
    PlanColor color;
  };
  struct WayNode {
    int before;
    Waypoint at;
  };
  struct Route {
    int top = -1;       // the stack's top node
    int count = 0;      // pieces on the stack
    int way = -1;       // the last waypoint's node
    int lastStep = -1;  // the step of the last waypoint: the pieces since were left
    float lastX = 0, lastZ = 0;
    float key = 0;      // the beam's order, best first
  };

  bool Fits(const Route& r, const PlanPiece& p) const;
  bool ClearTo(const Route& r, std::size_t step, float x, float z) const;
  void MoveTo(Route& r, std::size_t step, float x, float z);
  void Push(Route& r, int rank, PlanColor color);
  bool Apply(Route& r, std::size_t step, const PlanEvent& e);
  void KeepBest();

  std::vector<Step> steps_;
  std::vector<StackNode> stackNodes_;
  std::vector<WayNode> wayNodes_;
  struct Ranked {
    float key;
    int index;
  };
  std::vector<Route> beam_, next_;
  std::vector<Ranked> order_;
  std::vector<int> scratch_;
};

// A planner of its own for one call (tests, one-off plans).
Plan PlanRoute(const PlanInput& input);

}  // namespace app
