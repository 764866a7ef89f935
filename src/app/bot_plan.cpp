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

// The dog's chase, with the run speeds the game has.
constexpr float kRunSpeed = 12.0f, kWalkwaySpeed = 20.0f, kDogSpeed = 12.6f;
constexpr float kBiteLead = 3.3f, kGiveUpLead = 11.0f;
constexpr float kBiteDelay = 0.3f;       // from the attack to the pieces leaving
constexpr float kDogHalfLength = 0.65f;  // of its collider along z
constexpr float kCourseStep = 0.25f;     // z of the traveller between two looks at the chase
constexpr float kCourseMax = 600.0f;     // no chase is followed further than this
// The lane is held from a little before the dog reaches a pad to a little after:
// the dog's side position trails the traveller's by about 0.2 s.
constexpr float kPadBefore = 2.5f, kPadAfter = 1.5f;

bool FullWidth(const PlanZone& z) { return z.x0 <= -3.5f && z.x1 >= 3.5f; }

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

// Takes out the piece `fromTop` places below the top; the pieces above it keep
// their order.
void Planner::RemoveAt(Route& r, int fromTop) {
  scratch_.clear();
  int n = r.top;
  for (int i = 0; i < fromTop; ++i, n = stackNodes_[n].below) scratch_.push_back(n);
  r.top = stackNodes_[n].below;
  r.count -= fromTop + 1;
  for (int i = fromTop - 1; i >= 0; --i) {
    const StackNode kept = stackNodes_[scratch_[i]];
    Push(r, kept.rank, kept.color);
  }
}

// The dog's bite: three pieces from the top, or all but the bottom one of two or
// three; a single piece stays.
void Planner::Bite(Route& r) {
  int gone = r.count >= 4 ? 3 : (r.count >= 2 ? r.count - 1 : 0);
  for (int i = 0; i < gone; ++i) r.top = stackNodes_[r.top].below;
  r.count -= gone;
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
      if (r.holdUntil > e.z && std::fabs(x - r.holdX) > 0.5f) return false;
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
      // The lamp frame's volume meets the second piece from the bottom first; a
      // single piece rides below it.
      if (r.count >= 2) RemoveAt(r, r.count - 2);
      return true;
  }
  return true;
}

// Follows dog `d`'s chase along the traveller's z and adds its steps: where it is let
// out, the escapes the route may choose (a pad in its lane, a walkway ridden long
// enough) and the bite. A dog that a full-width pad or walkway stops, or that would
// bite past the finish, adds nothing.
void Planner::AddDogSteps(const PlanInput& in, int d) {
  const PlanDog& dog = in.dogs[d];
  auto speedAt = [&](float z) {
    for (const PlanZone& w : in.zones)
      if (w.kind == PlanZone::Walkway && FullWidth(w) && z >= w.z0 && z <= w.z1)
        return kWalkwaySpeed;
    return kRunSpeed;
  };
  course_.clear();
  float z = dog.z, lead = dog.lead, attackZ = NAN;
  for (; z < dog.z + kCourseMax && z < in.finishZ; z += kCourseStep) {
    if (lead <= kBiteLead) {
      attackZ = z;
      break;
    }
    if (lead >= kGiveUpLead) return;
    const float front = z - lead + kDogHalfLength;
    for (const PlanZone& p : in.zones)
      if (p.kind == PlanZone::Stopper && FullWidth(p) && front >= p.z0 &&
          front - 2 * kDogHalfLength <= p.z1)
        return;
    course_.push_back({z, lead});
    const float speed = speedAt(z);
    lead += kCourseStep * (speed - kDogSpeed) / speed;
  }
  if (std::isnan(attackZ)) return;
  const float biteZ = attackZ + kBiteDelay * speedAt(attackZ);
  if (biteZ >= in.finishZ || course_.empty()) return;

  escapeBegin_[d] = static_cast<int>(escapes_.size());
  const float earliest = std::max(dog.z + 0.01f, in.z + 0.3f);
  for (const PlanZone& zone : in.zones) {
    if (FullWidth(zone) || escapes_.size() - escapeBegin_[d] >= kMaxEscapes) continue;
    Escape e{(zone.x0 + zone.x1) / 2, 0, 0};
    if (zone.kind == PlanZone::Stopper) {
      // The traveller's z when the dog's front reaches the pad.
      if (course_[0].z - course_[0].lead + kDogHalfLength >= zone.z0) continue;
      auto at = std::find_if(course_.begin(), course_.end(), [&](const CoursePoint& c) {
        return c.z - c.lead + kDogHalfLength >= zone.z0;
      });
      if (at == course_.end()) continue;
      e.z0 = at->z - kPadBefore;
      e.z1 = at->z + kPadAfter;
    } else {
      // Ridden from its start until the lead passes the give-up distance.
      if (zone.z0 < course_[0].z) continue;
      auto at = std::find_if(course_.begin(), course_.end(),
                             [&](const CoursePoint& c) { return c.z >= zone.z0 + 0.5f; });
      if (at == course_.end()) continue;
      const float gain = (kWalkwaySpeed - kDogSpeed) / kWalkwaySpeed;
      e.z0 = zone.z0 + 0.5f;
      e.z1 = e.z0 + (kGiveUpLead - at->lead) / gain + 1.0f;
      if (e.z1 > zone.z1 - 0.5f) continue;
    }
    e.z0 = std::max(e.z0, earliest);
    if (e.z1 <= e.z0 || e.z1 >= attackZ) continue;
    escapes_.push_back(e);
  }
  escapeEnd_[d] = static_cast<int>(escapes_.size());
  steps_.push_back({Step::DogLoose, dog.z, nullptr, nullptr, d, -1});
  for (int k = escapeBegin_[d]; k < escapeEnd_[d]; ++k) {
    steps_.push_back({Step::EscapeFrom, escapes_[k].z0, nullptr, nullptr, d, k});
    steps_.push_back({Step::EscapeTo, escapes_[k].z1, nullptr, nullptr, d, k});
  }
  steps_.push_back({Step::Bite, biteZ, nullptr, nullptr, d, -1});
}

// The beam's order: the count the aim scores, after the bites still to come.
float Planner::Key(const PlanInput& in, const Route& r) const {
  int n = r.count;
  for (uint8_t state : r.dogs)
    if (state == 1) n = n >= 4 ? n - 3 : std::min(n, 1);
  // Routes that hold a larger top piece keep more choices open.
  float tiebreak = r.count ? 0.1f * stackNodes_[r.top].rank : 0;
  return Score(in, n) + tiebreak;
}

// Every way route `r` can pass step `i`, onto next_.
void Planner::Advance(const PlanInput& in, const Route& r, size_t i) {
  const Step& s = steps_[i];
  auto keep = [&](Route& out) {
    out.key = Key(in, out);
    next_.push_back(out);
  };
  Route out = r;
  switch (s.kind) {
    case Step::Piece: {
      const PlanPiece& p = *s.piece;
      bool held = r.holdUntil > p.z && std::fabs(p.x - r.holdX) > 0.5f;
      if (!held && Fits(r, p) && ClearTo(r, i, p.x, p.z)) {
        Route take = r;
        Push(take, p.rank, p.color);
        MoveTo(take, i, p.x, p.z);
        keep(take);
      }
      keep(out);  // leaves the piece: it lies behind the last waypoint
      return;
    }
    case Step::Event:
      if (Apply(out, i, *s.event)) keep(out);
      return;
    case Step::DogLoose:
      out.dogs[s.dog] = 1;
      keep(out);
      for (int k = escapeBegin_[s.dog]; k < escapeEnd_[s.dog]; ++k) {
        Route escaping = r;
        escaping.dogs[s.dog] = static_cast<uint8_t>(2 + k - escapeBegin_[s.dog]);
        keep(escaping);
      }
      return;
    case Step::EscapeFrom:
    case Step::EscapeTo: {
      if (r.dogs[s.dog] != 2 + s.escape - escapeBegin_[s.dog]) break;
      const Escape& e = escapes_[s.escape];
      const float at = s.kind == Step::EscapeFrom ? e.z0 : e.z1;
      if (s.kind == Step::EscapeFrom && r.holdUntil > e.z0 && std::fabs(r.holdX - e.x) > 0.01f)
        return;
      if (!ClearTo(r, i, e.x, at)) return;
      MoveTo(out, i, e.x, at);
      if (s.kind == Step::EscapeFrom) {
        out.holdX = e.x;
        out.holdUntil = std::max(out.holdUntil, e.z1);
      } else {
        out.dogs[s.dog] = 0;
      }
      break;
    }
    case Step::Bite:
      if (out.dogs[s.dog] != 0) Bite(out);
      out.dogs[s.dog] = 0;
      break;
  }
  keep(out);
}

// The beam keeps the kBeam best candidates, best first; among equal keys the one
// made first comes first, as a stable sort would leave them. Keys take few values
// (a count and a tie-break), so the candidates are counted into one bucket per key.
void Planner::KeepBest() {
  // The distinct keys, in the order first met; neighbours often share theirs.
  keys_.clear();
  bucketOf_.clear();
  int last = -1;
  for (const Route& r : next_) {
    if (last < 0 || keys_[last] != r.key) {
      last = static_cast<int>(std::find(keys_.begin(), keys_.end(), r.key) - keys_.begin());
      if (last == static_cast<int>(keys_.size())) keys_.push_back(r.key);
    }
    bucketOf_.push_back(last);
  }
  // Each key's place among them, best first.
  order_.resize(keys_.size());
  for (size_t k = 0; k < keys_.size(); ++k) order_[k] = static_cast<int>(k);
  std::sort(order_.begin(), order_.end(), [&](int a, int b) { return keys_[a] > keys_[b]; });
  rank_.resize(keys_.size());
  for (size_t k = 0; k < order_.size(); ++k) rank_[order_[k]] = static_cast<int>(k);
  starts_.assign(keys_.size() + 1, 0);
  for (int& b : bucketOf_) {
    b = rank_[b];
    ++starts_[b + 1];
  }
  for (size_t k = 1; k < starts_.size(); ++k) starts_[k] += starts_[k - 1];
  const size_t keep = std::min(kBeam, next_.size());
  beam_.resize(keep);
  for (size_t i = 0; i < next_.size(); ++i) {
    int at = starts_[bucketOf_[i]]++;
    if (static_cast<size_t>(at) < keep) beam_[at] = next_[i];
  }
}

Plan Planner::PlanRoute(const PlanInput& in) {
  steps_.clear();
  escapes_.clear();
  stackNodes_.clear();
  wayNodes_.clear();
  for (auto& p : in.pieces) steps_.push_back({Step::Piece, p.z, &p});
  for (auto& e : in.events) steps_.push_back({Step::Event, e.z, nullptr, &e});
  const int dogs = std::min(static_cast<int>(in.dogs.size()), kMaxDogs);
  for (int d = 0; d < dogs; ++d) AddDogSteps(in, d);
  std::stable_sort(steps_.begin(), steps_.end(),
                   [](const Step& a, const Step& b) { return a.z < b.z; });

  Route start;
  start.lastX = in.x;
  start.lastZ = in.z;
  for (const PlanStackPiece& s : in.stack) Push(start, s.rank, s.color);
  beam_.assign(1, start);
  for (size_t i = 0; i < steps_.size() && !beam_.empty(); ++i) {
    next_.clear();
    for (const Route& r : beam_) Advance(in, r, i);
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
