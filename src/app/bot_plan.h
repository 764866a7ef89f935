// The bot's route planner: from what lies ahead on the track (pieces, gates, frame
// sets, frames that take a colour or a piece) it picks which pieces to take so that
// the stack ends where the aim wants it, and returns the route as lane waypoints.
//
// A beam search over the pieces in track order: each candidate route either takes
// the next piece (if the size rule lets it join and the lane change is fast enough)
// or leaves it (if the route does not run over it). Gates and frame sets prune routes
// whose top colour does not open them; colour frames and lamps take pieces off.
#pragma once

#include <string>
#include <vector>

namespace app {

struct PlanPiece {
  float x, z;
  int rank;  // 0 small, 1 medium, 2 large
  std::string color;
};

struct PlanEvent {
  enum Kind { Gate, FrameSet, TakesColor, TakesOne } kind;
  float z;
  std::string color;         // gate colour, the colour a frame takes, or set frame A
  float xA = 0;              // frame set: x of frame A
  std::string colorB;        // frame set: colour of frame B
  float xB = 0;
};

struct PlanStackPiece {
  int rank;
  std::string color;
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

Plan PlanRoute(const PlanInput& input);

}  // namespace app
