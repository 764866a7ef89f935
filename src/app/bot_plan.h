// The bot's route planner: from what lies ahead on the track (pieces, gates, frame
// sets, frames that take a colour or a piece) it picks which pieces to take so that
// the stack ends where the aim wants it, and returns the route as lane waypoints.
//
// A beam search over the pieces in track order: each candidate route either takes
// the next piece (if the size rule lets it join and the lane change is fast enough)
// or leaves it (if the route does not run over it). Gates and frame sets prune routes
// whose top colour does not open them; colour frames and lamps take pieces off.
//
// Dogs: a dog let out by a dog frame (or chasing now) bites three pieces off once it
// catches up, unless the route leads it over a treat pad in the pad's lane, or rides
// a walkway long enough to leave it behind; each such escape is a choice the search
// branches on, holding the lane while the dog crosses. Full-width pads and walkways
// need no choice. The dog's course is reckoned with the true run speeds.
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

// A dog: where the traveller is when it is let out (a frame ahead) or now (a dog
// chasing), and how far the traveller then leads it along z.
struct PlanDog {
  float z;
  float lead = 9;
};

// A treat pad or a walkway's speed-up volume, as a box on the track.
struct PlanZone {
  enum Kind { Stopper, Walkway } kind;
  float x0, x1, z0, z1;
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
  std::vector<PlanDog> dogs;              // at most kMaxDogs are planned for
  std::vector<PlanZone> zones;            // pads and walkways that reach ahead
  float finishZ = 1e9f;                   // the finish line: no bite counts after it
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
  static constexpr int kMaxDogs = 8;
  static constexpr int kMaxEscapes = 32;  // per dog

  Plan PlanRoute(const PlanInput& input);

 private:
  struct Step {
    enum Kind { Piece, Event, DogLoose, EscapeFrom, EscapeTo, Bite } kind;
    float z;
    const PlanPiece* piece = nullptr;
    const PlanEvent* event = nullptr;
    int dog = -1, escape = -1;
  };
  // Holding lane x from z0 to z1 keeps dog `dog` from biting.
  struct Escape {
    float x, z0, z1;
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
    float holdX = 0, holdUntil = -1e9f;  // no lane change before holdUntil
    float key = 0;      // the beam's order, best first
    // Per dog: 0 no bite to come, 1 it will bite, 2 + e escaping by escape e.
    uint8_t dogs[kMaxDogs] = {};
  };

  bool Fits(const Route& r, const PlanPiece& p) const;
  bool ClearTo(const Route& r, std::size_t step, float x, float z) const;
  void MoveTo(Route& r, std::size_t step, float x, float z);
  void Push(Route& r, int rank, PlanColor color);
  bool Apply(Route& r, std::size_t step, const PlanEvent& e);
  void AddDogSteps(const PlanInput& in, int dog);
  void RemoveAt(Route& r, int fromTop);
  void Bite(Route& r);
  float Key(const PlanInput& in, const Route& r) const;
  void Advance(const PlanInput& in, const Route& r, std::size_t i);
  void KeepBest();

  std::vector<Step> steps_;
  struct CoursePoint {
    float z, lead;  // the traveller's z and its lead over the dog there
  };
  std::vector<Escape> escapes_;
  int escapeBegin_[kMaxDogs] = {}, escapeEnd_[kMaxDogs] = {};
  std::vector<CoursePoint> course_;
  std::vector<StackNode> stackNodes_;
  std::vector<WayNode> wayNodes_;
  std::vector<Route> beam_, next_;
  std::vector<float> keys_;  // the distinct keys of a step's candidates
  std::vector<int> bucketOf_, order_, rank_, starts_;
  std::vector<int> scratch_;
};

// A planner of its own for one call (tests, one-off plans).
Plan PlanRoute(const PlanInput& input);

}  // namespace app
