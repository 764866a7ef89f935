// The bot's route planner (see bot_plan.h).
#include "app/bot_plan.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {
constexpr size_t kBeam = 400;
constexpr float kSideSpeedPerForward = 1.5f;  // x units the traveller can cover per z unit
constexpr float kSwitchLength = 1.5f;         // z travelled while changing lane
constexpr float kClearance = 1.2f;            // a piece this close in x is run over

struct Route {
  std::vector<PlanStackPiece> stack;
  std::vector<Waypoint> route;
  float lastX, lastZ;
  std::vector<const PlanPiece*> left;  // pieces left behind since the last waypoint
  bool alive = true;
};

bool Fits(const Route& r, const PlanPiece& p) {
  return r.stack.size() <= 1 || p.rank <= r.stack.back().rank;
}

// The route goes from its last waypoint to (x, z): it holds its lane for a short
// while and then is in the new lane; no piece left behind may lie in its way.
bool ClearTo(const Route& r, float x, float z) {
  if (std::fabs(x - r.lastX) > (z - r.lastZ) * kSideSpeedPerForward + 0.01f) return false;
  for (const PlanPiece* p : r.left) {
    float laneX = p->z < r.lastZ + kSwitchLength ? r.lastX : x;
    if (std::fabs(p->x - laneX) < kClearance && Fits(r, *p)) return false;
  }
  return true;
}

void MoveTo(Route& r, float x, float z) {
  r.route.push_back({z, x});
  r.lastX = x;
  r.lastZ = z;
  r.left.clear();
}

void Apply(Route& r, const PlanEvent& e) {
  const std::string top = r.stack.empty() ? "" : r.stack.back().color;
  switch (e.kind) {
    case PlanEvent::Gate:
      r.alive = !top.empty() && top == e.color;
      break;
    case PlanEvent::FrameSet: {
      float x = top == e.color ? e.xA : (top == e.colorB ? e.xB : NAN);
      r.alive = !top.empty() && !std::isnan(x) && ClearTo(r, x, e.z);
      if (r.alive) MoveTo(r, x, e.z);
      break;
    }
    case PlanEvent::TakesColor:
      r.stack.erase(std::remove_if(r.stack.begin(), r.stack.end(),
                                   [&](const PlanStackPiece& s) { return s.color == e.color; }),
                    r.stack.end());
      break;
    case PlanEvent::TakesOne:
      if (!r.stack.empty()) r.stack.pop_back();
      break;
  }
}

float Score(const PlanInput& in, int count) {
  if (in.fewest) return -static_cast<float>(count);
  if (count > in.highest) return static_cast<float>(in.highest) - 2.0f * (count - in.highest);
  return static_cast<float>(count);
}

// Routes that hold a larger top piece keep more choices open.
float Tiebreak(const Route& r) { return r.stack.empty() ? 0 : 0.1f * r.stack.back().rank; }
}  // namespace

Plan PlanRoute(const PlanInput& in) {
  struct Step {
    float z;
    const PlanPiece* piece;
    const PlanEvent* event;
  };
  std::vector<Step> steps;
  for (auto& p : in.pieces) steps.push_back({p.z, &p, nullptr});
  for (auto& e : in.events) steps.push_back({e.z, nullptr, &e});
  std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) {
    return a.z < b.z;
  });

  std::vector<Route> beam(1);
  beam[0].stack = in.stack;
  beam[0].lastX = in.x;
  beam[0].lastZ = in.z;
  for (const Step& s : steps) {
    std::vector<Route> next;
    for (Route& r : beam) {
      if (s.event) {
        Route copy = r;
        Apply(copy, *s.event);
        if (copy.alive) next.push_back(std::move(copy));
        continue;
      }
      const PlanPiece& p = *s.piece;
      if (Fits(r, p) && ClearTo(r, p.x, p.z)) {
        Route take = r;
        take.stack.push_back({p.rank, p.color});
        MoveTo(take, p.x, p.z);
        next.push_back(std::move(take));
      }
      Route leave = r;
      leave.left.push_back(&p);
      next.push_back(std::move(leave));
    }
    std::stable_sort(next.begin(), next.end(), [&](const Route& a, const Route& b) {
      return Score(in, static_cast<int>(a.stack.size())) + Tiebreak(a) >
             Score(in, static_cast<int>(b.stack.size())) + Tiebreak(b);
    });
    if (next.size() > kBeam) next.resize(kBeam);
    beam = std::move(next);
    if (beam.empty()) break;
  }

  Plan best;
  float bestScore = -1e9f;
  for (Route& r : beam) {
    // The last stretch: the route keeps its lane to the finish.
    if (!ClearTo(r, r.lastX, r.lastZ + 1e4f)) continue;
    int n = static_cast<int>(r.stack.size());
    bool inBand = n >= in.lowest && n <= in.highest;
    float score = Score(in, n) + (inBand ? 1000.0f : 0.0f);
    if (score > bestScore) {
      bestScore = score;
      best.found = true;
      best.finalCount = n;
      best.route = r.route;
    }
  }
  return best;
}

}  // namespace app
