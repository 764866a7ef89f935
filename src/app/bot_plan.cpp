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

float Score(const PlanInput& in, int count) {
  if (in.fewest) return -static_cast<float>(count);
  if (count > in.highest) return static_cast<float>(in.highest) - 2.0f * (count - in.highest);
  return static_cast<float>(count);
}
}  // namespace

bool Planner::Fits(const Route& r, const PlanPiece& p) const {
  return r.count <= 1 || p.rank <= stackNodes_[r.top].rank;
}

// The route goes from its last waypoint to (x, z): it holds its lane for a short
// while and then is in the new lane; no piece left behind (every piece since the
// last waypoint's step, up to `step`) may lie in its way.
bool Planner::ClearTo(const Route& r, size_t step, float x, float z) const {
  if (std::fabs(x - r.lastX) > (z - r.lastZ) * kSideSpeedPerForward + 0.01f) return false;
  for (size_t i = static_cast<size_t>(r.lastStep + 1); i < step; ++i) {
    const PlanPiece* p = steps_[i].piece;
    if (!p) continue;
    float laneX = p->z < r.lastZ + kSwitchLength ? r.lastX : x;
    if (std::fabs(p->x - laneX) < kClearance && Fits(r, *p)) return false;
  }
  return true;
}

void Planner::MoveTo(Route& r, size_t step, float x, float z) {
  wayNodes_.push_back({r.way, {z, x}});
  r.way = static_cast<int>(wayNodes_.size()) - 1;
  r.lastStep = static_cast<int>(step);
  r.lastX = x;
  r.lastZ = z;
}

void Planner::Push(Route& r, int rank, PlanColor color) {
  stackNodes_.push_back({r.top, static_cast<int8_t>(rank), color});
  r.top = static_cast<int>(stackNodes_.size()) - 1;
  ++r.count;
}

// Runs a hazard on the route; false when the route cannot pass it.
bool Planner::Apply(Route& r, size_t step, const PlanEvent& e) {
  const PlanColor top = r.count ? stackNodes_[r.top].color : 0;
  switch (e.kind) {
    case PlanEvent::Gate:
      return top != 0 && top == e.color;
    case PlanEvent::FrameSet: {
      float x = top == e.color ? e.xA : (top == e.colorB ? e.xB : NAN);
      if (top == 0 || std::isnan(x) || !ClearTo(r, step, x, e.z)) return false;
      MoveTo(r, step, x, e.z);
      return true;
    }
    case PlanEvent::TakesColor: {
      // The pieces of other colours keep their order: the chain is laid again
      // from the lowest piece that goes.
      scratch_.clear();
      int lowestGone = -1;
      for (int n = r.top; n >= 0; n = stackNodes_[n].below) {
        scratch_.push_back(n);
        if (stackNodes_[n].color == e.color) lowestGone = static_cast<int>(scratch_.size()) - 1;
      }
      if (lowestGone < 0) return true;
      r.top = stackNodes_[scratch_[lowestGone]].below;
      r.count -= lowestGone + 1;
      for (int i = lowestGone - 1; i >= 0; --i) {
        const StackNode n = stackNodes_[scratch_[i]];
        if (n.color != e.color) Push(r, n.rank, n.color);
      }
      return true;
    }
    case PlanEvent::TakesOne:
      if (r.count) {
        r.top = stackNodes_[r.top].below;
        --r.count;
      }
      return true;
  }
  return true;
}

// The beam keeps the kBeam best candidates, best first; among equal keys the one
// made first comes first, as a stable sort would leave them.
void Planner::KeepBest() {
  order_.clear();
  for (size_t i = 0; i < next_.size(); ++i) order_.push_back({next_[i].key, static_cast<int>(i)});
  auto better = [](const Ranked& a, const Ranked& b) {
    return a.key > b.key || (a.key == b.key && a.index < b.index);
  };
  size_t keep = std::min(kBeam, order_.size());
  if (keep < order_.size()) std::nth_element(order_.begin(), order_.begin() + keep, order_.end(), better);
  std::sort(order_.begin(), order_.begin() + keep, better);
  beam_.clear();
  for (size_t i = 0; i < keep; ++i) beam_.push_back(next_[order_[i].index]);
}

Plan Planner::PlanRoute(const PlanInput& in) {
  steps_.clear();
  stackNodes_.clear();
  wayNodes_.clear();
  for (auto& p : in.pieces) steps_.push_back({p.z, &p, nullptr});
  for (auto& e : in.events) steps_.push_back({e.z, nullptr, &e});
  std::stable_sort(steps_.begin(), steps_.end(),
                   [](const Step& a, const Step& b) { return a.z < b.z; });

  // Routes that hold a larger top piece keep more choices open.
  auto keyed = [&](Route r) {
    float tiebreak = r.count ? 0.1f * stackNodes_[r.top].rank : 0;
    r.key = Score(in, r.count) + tiebreak;
    return r;
  };
  Route start;
  start.lastX = in.x;
  start.lastZ = in.z;
  for (const PlanStackPiece& s : in.stack) Push(start, s.rank, s.color);
  beam_.assign(1, start);
  for (size_t i = 0; i < steps_.size() && !beam_.empty(); ++i) {
    const Step& s = steps_[i];
    next_.clear();
    for (const Route& r : beam_) {
      if (s.event) {
        Route passed = r;
        if (Apply(passed, i, *s.event)) next_.push_back(keyed(passed));
        continue;
      }
      const PlanPiece& p = *s.piece;
      if (Fits(r, p) && ClearTo(r, i, p.x, p.z)) {
        Route take = r;
        Push(take, p.rank, p.color);
        MoveTo(take, i, p.x, p.z);
        next_.push_back(keyed(take));
      }
      next_.push_back(keyed(r));  // leaves the piece: it lies behind the last waypoint
    }
    KeepBest();
  }

  Plan best;
  float bestScore = -1e9f;
  const Route* chosen = nullptr;
  for (const Route& r : beam_) {
    // The last stretch: the route keeps its lane to the finish.
    if (!ClearTo(r, steps_.size(), r.lastX, r.lastZ + 1e4f)) continue;
    bool inBand = r.count >= in.lowest && r.count <= in.highest;
    float score = Score(in, r.count) + (inBand ? 1000.0f : 0.0f);
    if (score > bestScore) {
      bestScore = score;
      chosen = &r;
    }
  }
  if (!chosen) return best;
  best.found = true;
  best.finalCount = chosen->count;
  for (int n = chosen->way; n >= 0; n = wayNodes_[n].before) best.route.push_back(wayNodes_[n].at);
  std::reverse(best.route.begin(), best.route.end());
  return best;
}

Plan PlanRoute(const PlanInput& input) { return Planner().PlanRoute(input); }

}  // namespace app
