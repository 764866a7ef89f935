// One simulation step over the synchronised world: body mass and motion, pairs
// from the broadphase, contacts with warm starting, integration and write-back.
//
// A body's centre of mass and inertia come from its solid, shown, non-trigger
// colliders each step (mass spread by volume), so a compound whose parts grow,
// shrink or come and go stays right. The body's pose is its transform's; velocity
// is that of the centre of mass. Kinematic bodies move only by their transforms;
// their velocity in contacts is how far they moved since the last step.
#include "platform/physics/world_impl.h"

#include <algorithm>
#include <cmath>

namespace engine {

using phys::Mat3;

namespace {

constexpr float kBaseMargin = 0.02f;  // contact points reported this far apart
constexpr float kKeepOverlap = 1e-4f;  // an overlap ends only once this far apart
constexpr float kMatchDistance = 0.05f;
constexpr float kTeleport = 1.0f;
constexpr size_t kSharedQuery = 4;  // parts of one body that ask the tree together
constexpr uint8_t kNearRetry = 7;   // steps a body's sweep shortcut waits after a miss
const phys::SolverSettings kSettings;

bool Touching(const phys::Manifold& m) {
  for (int i = 0; i < m.count; ++i)
    if (m.points[i].separation <= kSettings.slop) return true;
  return false;
}

Mat3 FreezeMask(const Rigidbody& rb) {
  Mat3 m(1.0f);
  if (rb.freezeRotationX) m[0][0] = 0;
  if (rb.freezeRotationY) m[1][1] = 0;
  if (rb.freezeRotationZ) m[2][2] = 0;
  return m;
}

Vec3 Freeze(const Rigidbody& rb, Vec3 w) {
  return {rb.freezeRotationX ? 0.0f : w.x, rb.freezeRotationY ? 0.0f : w.y,
          rb.freezeRotationZ ? 0.0f : w.z};
}

// Every coordinate finite and within 1e18: lengths of differences of such points
// (and their sums) stay finite.
inline bool Modest(Vec3 v) {
  constexpr float kMost = 1e18f;
  return std::fabs(v.x) <= kMost && std::fabs(v.y) <= kMost && std::fabs(v.z) <= kMost;
}

template <class T>
auto FindKey(std::vector<T>& list, uint64_t a, uint64_t b) {
  auto it = std::lower_bound(list.begin(), list.end(), std::pair(a, b),
                             [](const T& r, std::pair<uint64_t, uint64_t> k) {
                               return std::pair(r.a, r.b) < k;
                             });
  return (it != list.end() && it->a == a && it->b == b) ? it : list.end();
}

}  // namespace

void PhysicsWorld::Impl::PrepareBodies(float dt, Vec3 gravity) {
  solverBodies.assign(1, phys::SolverBody{});
  for (BodyProxy& b : bodies) {
    b.solver = 0;
    if (!b.active) {
      b.hasLast = false;
      continue;
    }
    Rigidbody& rb = *b.rb;
    b.position = b.transform->Position();
    b.rotation = b.transform->Rotation();
    b.dynamic = !rb.isKinematic;
    phys::SolverBody sb;
    if (b.dynamic) {
      float mass = rb.EffectiveMass(), volume = 0;
      Vec3 weighted(0);
      for (int k = 0; k < b.colliderCount; ++k) {
        const ColliderProxy& p = proxies[bodyColliders[b.firstCollider + k]];
        if (!p.solid || !p.active || p.collider->isTrigger) continue;
        float v = p.volume;
        volume += v;
        weighted += p.shape.center * v;
      }
      b.com = volume > 0 ? weighted / volume : b.position;
      if (rb.freezeRotationX && rb.freezeRotationY && rb.freezeRotationZ) {
        // No axis may turn (the character carrying its stack): the masked inverse
        // below comes out as zeros, +0 or -0, whatever the inertia, and the solver
        // keeps such a body's spin at exactly zero for either, so the parts' inertia
        // terms are not worked out.
        sb.invInertia = Mat3(0.0f);
      } else {
        Mat3 inertia(0.0f);
        for (int k = 0; k < b.colliderCount && volume > 0; ++k) {
          ColliderProxy& p = proxies[bodyColliders[b.firstCollider + k]];
          if (!p.solid || !p.active || p.collider->isTrigger) continue;
          float m = mass * p.volume / volume;
          if (rebuildShapes || !SameBits(m, p.inertiaMass)) {
            p.inertia = phys::Inertia(p.shape, m);
            p.inertiaMass = m;
          }
          Vec3 d = p.shape.center - b.com;
          inertia += p.inertia + (Mat3(glm::dot(d, d)) - glm::outerProduct(d, d)) * m;
        }
        if (volume <= 0) inertia = Mat3(0.1f * mass);  // a ball of radius one half
        Mat3 mask = FreezeMask(rb);
        float det = glm::determinant(inertia);
        sb.invInertia = det > 1e-30f ? mask * glm::inverse(inertia) * mask : Mat3(0.0f);
      }
      sb.invMass = 1.0f / mass;
      Vec3 v = rb.velocity, w = rb.angularVelocity;
      if (rb.useGravity) v += gravity * dt;
      if (rb.drag > 0) v *= 1.0f / (1.0f + rb.drag * dt);
      if (rb.angularDrag > 0) w *= 1.0f / (1.0f + rb.angularDrag * dt);
      sb.v = v;
      sb.w = Freeze(rb, w);
    } else {
      // A kinematic body carries what it touches as fast as it moved since the last
      // step; a jump of more than a unit is a teleport and carries nothing.
      b.com = b.position;
      Vec3 moved = b.hasLast ? b.position - b.lastPosition : Vec3(0);
      sb.v = glm::dot(moved, moved) <= kTeleport * kTeleport ? moved / dt : Vec3(0);
    }
    b.lastPosition = b.position;
    b.hasLast = true;
    b.solver = static_cast<int>(solverBodies.size());
    solverBodies.push_back(sb);
  }
}

// The box around the still colliders candidates[first, end) as they stand: one that
// misses it meets none of them. When one of their boxes is not in order (a NaN), a
// box around all space, which misses nothing.
phys::Aabb PhysicsWorld::Impl::CandidateBox(int first, int end) const {
  phys::Aabb box{Vec3(1e30f), Vec3(-1e30f)};
  for (int c = first; c < end; ++c) {
    const phys::Aabb& b = proxies[static_cast<size_t>(candidates[c])].aabb;
    if (!b.Ordered()) return {Vec3(-INFINITY), Vec3(INFINITY)};
    box = box.Union(b);
  }
  return box;
}

// In the trigger pass, whether the body colliders [first, end) (one body's) hold no
// shown trigger, share one list of answers from the tree holding no trigger, and
// have no shown trigger on any body in nearBodies: the stack carried through open
// track, whose parts then meet no trigger through those answers.
bool PhysicsWorld::Impl::QuietRun(size_t first, size_t end) const {
  const int lo = firstCandidate[first], hi = endCandidate[first];
  // The lists are laid out in order, so the first and last parts asking with the
  // same list means every part between does.
  if (firstCandidate[end - 1] != lo || endCandidate[end - 1] != hi) return false;
  for (size_t m = first; m < end; ++m)
    if (present[m] && triggerOf[m]) return false;
  for (int c = lo; c < hi; ++c)
    if (proxies[static_cast<size_t>(candidates[c])].collider->isTrigger) return false;
  for (int ob : nearBodies) {
    const BodyProxy& other = bodies[static_cast<size_t>(ob)];
    for (int c = 0; c < other.colliderCount; ++c) {
      const auto m = static_cast<size_t>(other.firstCollider + c);
      if (present[m] && triggerOf[m]) return false;
    }
  }
  return true;
}

// Pairs of a body collider with anything it may touch: contacts (neither side a
// trigger, one side dynamic) with the boxes swept over the step, or trigger
// overlaps (one side a trigger) at the poses after the step. The tree is asked once
// per step, with each box grown to cover the whole move; the trigger pass reuses
// those answers unless a collider ended up outside the box it asked with.
void PhysicsWorld::Impl::FindPairs(float dt, bool triggers, const LayerMatrix& layers) {
  pairs.clear();
  SyncTreeLayers();
  const size_t n = bodyColliders.size();
  bool fresh = !triggers || queried.size() != n;
  if (fresh) {
    boxes.assign(n, phys::Aabb{});
    usable.assign(n, 0);
    present.assign(n, 0);
    queried.assign(n, phys::Aabb{});
    firstCandidate.assign(n, 0);
    endCandidate.assign(n, 0);
    candidates.clear();
  }
  owner.resize(n);
  layerOf.resize(n);
  triggerOf.resize(n);
  bodyBoxes.assign(bodies.size(), phys::Aabb{Vec3(1e30f), Vec3(-1e30f)});
  bodyBoxHolds.assign(bodies.size(), 1);
  // A run of one body's colliders at a time: each one's box, and the body's box grown
  // in a local over the run (the same unions in the same order). Written through
  // plain pointers: a store to a list of chars could be any object, the lists
  // themselves included, and would have every list read again after it.
  int* const ownerOut = owner.data();
  int* const layerOut = layerOf.data();
  char* const triggerOut = triggerOf.data();
  char* const presentOut = present.data();
  char* const usableOut = usable.data();
  phys::Aabb* const boxOut = boxes.data();
  const int* const parts = bodyColliders.data();
  const ColliderProxy* const proxy = proxies.data();
  for (size_t k = 0; k < n;) {
    const int body = proxy[parts[k]].body;
    const BodyProxy& b = bodies[body];
    const bool bodyActive = b.active, dynamic = b.dynamic;
    const bool sweep = !triggers && dynamic;
    // Made by this step's PrepareBodies, which the trigger pass may come without.
    const phys::SolverBody* sb = sweep ? &solverBodies[b.solver] : nullptr;
    const Vec3 com = b.com;
    // The body's turn over the step, and whether a part's reach below is surely finite
    // (every coordinate within 1e18, so no square overflows): then a body that does
    // not turn (the character) grows no box for spin, and the reach is not worked out.
    const float turn = sweep ? glm::length(sb->w) * dt : 0.0f;
    const bool steadyCom = sweep && turn == 0 && Modest(com);
    // Whether every shown part's box below holds the part's own (see NothingNear).
    bool holds = steadyCom && Modest(sb->v * dt);
    phys::Aabb box = bodyBoxes[body];
    for (; k < n; ++k) {
      const ColliderProxy& p = proxy[parts[k]];
      if (p.body != body) break;
      const bool trigger = p.collider->isTrigger;
      const bool shown = p.solid && p.active && bodyActive;
      ownerOut[k] = body;
      layerOut[k] = p.collider->gameObject()->Layer();
      triggerOut[k] = trigger;
      presentOut[k] = shown;
      usableOut[k] = shown && (triggers || (!trigger && dynamic));
      if (!shown) {
        boxOut[k] = p.aabb;
        continue;
      }
      phys::Aabb mine = p.aabb;
      if (sweep) {
        float spin = 0;
        if (!steadyCom || !Modest(p.aabb.min) || !Modest(p.aabb.max)) {
          holds = false;
          Vec3 c = (p.aabb.min + p.aabb.max) * 0.5f;
          float reach = glm::length(p.aabb.max - c) + glm::length(c - com);
          spin = turn * reach;
        }
        mine = p.aabb.Swept(sb->v * dt).Expanded(kBaseMargin + spin);
      }
      boxOut[k] = mine;
      box = box.Union(mine);
    }
    bodyBoxes[body] = box;
    if (!holds) bodyBoxHolds[body] = 0;
  }
  if (fresh) {
    // A body's colliders sit together in the list. A body of many parts (the
    // character and its stack) asks the tree once with the box around them all and
    // its parts share the answer; each part still keeps only what meets its own box.
    auto add = [&](int j) { candidates.push_back(j); };
    for (size_t k = 0; k < n;) {
      size_t end = k, shown = 0;
      for (; end < n && owner[end] == owner[k]; ++end) {
        if (present[end]) queried[end] = boxes[end].Expanded(kBaseMargin), ++shown;
      }
      if (shown >= kSharedQuery) {
        phys::Aabb all{Vec3(1e30f), Vec3(-1e30f)};
        uint32_t meets = 0;  // the layers any of them collides with
        for (size_t m = k; m < end; ++m)
          if (present[m]) all = all.Union(queried[m]), meets |= layers.Row(layerOf[m]);
        const int first = static_cast<int>(candidates.size());
        tree.Query(all, meets, add);
        for (size_t m = k; m < end; ++m)
          firstCandidate[m] = first, endCandidate[m] = static_cast<int>(candidates.size());
      } else {
        for (size_t m = k; m < end; ++m) {
          firstCandidate[m] = static_cast<int>(candidates.size());
          if (present[m]) tree.Query(queried[m], layers.Row(layerOf[m]), add);
          endCandidate[m] = static_cast<int>(candidates.size());
        }
      }
      k = end;
    }
  }
  int aroundFirst = -1, aroundEnd = -1;  // the answers `around` holds
  phys::Aabb around;
  bool quiet = false;  // see below
  for (size_t k = 0, end = 0; k < n; ++k) {
    if (k == end) {
      // A new run: the other bodies whose box meets this body's. Only they can hold a
      // collider that meets one of its colliders, whose boxes all lie within its box
      // (a box holding a NaN meets nothing; should the body's own box hold one, every
      // body is kept).
      const int body = owner[k];
      while (end < n && owner[end] == body) ++end;
      const phys::Aabb& own = bodyBoxes[body];
      const bool ordered = own.Ordered();
      nearBodies.clear();
      for (size_t ob = 0; ob < bodies.size(); ++ob)
        if (static_cast<int>(ob) != body && (!ordered || bodyBoxes[ob].Overlaps(own)))
          nearBodies.push_back(static_cast<int>(ob));
      if (triggers) quiet = QuietRun(k, end);
    }
    if (!usable[k]) continue;
    // A trigger pair needs a trigger on one side: none in a quiet run, nor among the
    // answers its parts share, nor on the bodies near it. A part whose box lies within
    // the box it asked with takes only those answers, and so pairs with nothing.
    if (quiet && queried[k].Contains(boxes[k])) continue;
    int i = bodyColliders[k];
    bool iTrigger = triggerOf[k];
    int layer = layerOf[k];
    auto consider = [&](int j) {
      ColliderProxy& pj = proxies[j];
      if (pj.aabb.Overlaps(boxes[k]) && (iTrigger || pj.collider->isTrigger) == triggers &&
          layers.Collides(layer, pj.collider->gameObject()->Layer()) && IsActive(pj))
        pairs.emplace_back(i, j);
    };
    if (queried[k].Contains(boxes[k])) {
      // Answers shared by a run of colliders (a tall stack's pieces) are tested only
      // by the colliders whose box meets the box around them all.
      const int lo = firstCandidate[k], hi = endCandidate[k];
      if (lo != aroundFirst || hi != aroundEnd) {
        aroundFirst = aroundEnd = -1;
        if (k + 1 < n && firstCandidate[k + 1] == lo && endCandidate[k + 1] == hi && hi > lo) {
          aroundFirst = lo, aroundEnd = hi;
          around = CandidateBox(lo, hi);
        }
      }
      if (aroundFirst < 0 || around.Overlaps(boxes[k]))
        for (int c = lo; c < hi; ++c) consider(candidates[c]);
    } else {
      tree.Query(boxes[k], layers.Row(layer), consider);
    }
    // Other bodies' colliders (a body's colliders sit together in the list, and a
    // body whose overall box is apart is passed over whole): each pair once, found
    // from its first usable side.
    for (int ob : nearBodies) {
      const BodyProxy& other = bodies[static_cast<size_t>(ob)];
      if (!bodyBoxes[static_cast<size_t>(ob)].Overlaps(boxes[k])) continue;
      for (int c = 0; c < other.colliderCount; ++c) {
        size_t m = static_cast<size_t>(other.firstCollider + c);
        if (!present[m] || (usable[m] && m < k)) continue;
        if ((iTrigger || triggerOf[m]) == triggers && layers.Collides(layer, layerOf[m]) &&
            boxes[k].Overlaps(boxes[m]))
          pairs.emplace_back(i, bodyColliders[m]);
      }
    }
  }
  if (triggers) queried.clear();  // the next step asks afresh
  // Lower registration number first, and the list in that order.
  for (auto& [i, j] : pairs)
    if (proxies[j].seq < proxies[i].seq) std::swap(i, j);
  std::sort(pairs.begin(), pairs.end(), [&](auto x, auto y) {
    return std::pair(proxies[x.first].seq, proxies[x.second].seq) <
           std::pair(proxies[y.first].seq, proxies[y.second].seq);
  });
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
}

void PhysicsWorld::Impl::BuildContacts(float dt, const LayerMatrix& layers) {
  constraints.clear();
  nextContacts.clear();
  for (auto [i, j] : pairs) {
    ColliderProxy& A = proxies[i];
    ColliderProxy& B = proxies[j];
    if (!layers.Collides(A.collider->gameObject()->Layer(), B.collider->gameObject()->Layer()))
      continue;
    const BodyProxy* ba = A.body >= 0 ? &bodies[A.body] : nullptr;
    const BodyProxy* bb = B.body >= 0 ? &bodies[B.body] : nullptr;
    int sa = ba ? ba->solver : 0, sbi = bb ? bb->solver : 0;
    const phys::SolverBody& va = solverBodies[sa];
    const phys::SolverBody& vb = solverBodies[sbi];
    if (va.invMass == 0 && vb.invMass == 0) continue;
    float reach = std::max(glm::length(A.aabb.max - A.aabb.min),
                           glm::length(B.aabb.max - B.aabb.min));
    float spin = (glm::length(va.w) + glm::length(vb.w)) * reach;
    float margin = kBaseMargin + (glm::length(vb.v - va.v) + spin) * dt;
    phys::Manifold m;
    if (!phys::Collide(A.shape, B.shape, margin, &m)) continue;
    if (!Touching(m)) {
      // Still apart: keep the points only if the pair would overlap by the end of
      // the step, so that sliding past an edge or a seam is not taken for a hit.
      phys::Shape moved = phys::Translated(B.shape, (vb.v - va.v) * dt);
      if (phys::Separation(A.shape, moved) >= spin * dt - kSettings.slop) continue;
    }
    phys::ContactConstraint c;
    c.a = sa;
    c.b = sbi;
    c.normal = m.normal;
    const Collider& ca = *A.collider;
    const Collider& cb = *B.collider;
    c.friction = CombinePhysics(ca.friction, ca.frictionCombine, cb.friction, cb.frictionCombine);
    c.restitution =
        CombinePhysics(ca.bounciness, ca.bounceCombine, cb.bounciness, cb.bounceCombine);
    c.count = m.count;
    CachedContact cache;
    cache.a = A.seq;
    cache.b = B.seq;
    cache.count = m.count;
    auto old = FindKey(contacts, A.seq, B.seq);
    if (old != contacts.end()) {
      c.frictionImpulse = old->friction;
      c.twistImpulse = old->twist;
    }
    Quat inv = ba ? glm::conjugate(ba->rotation) : Quat(1, 0, 0, 0);
    Vec3 origin = ba ? ba->position : Vec3(0);
    for (int k = 0; k < m.count; ++k) {
      phys::ContactPoint& p = c.points[k];
      Vec3 pos = m.points[k].position;
      p.rA = pos - (ba ? ba->com : pos);
      p.rB = pos - (bb ? bb->com : pos);
      p.separation = m.points[k].separation;
      cache.local[k] = inv * (pos - origin);
      if (old == contacts.end()) continue;
      for (int q = 0; q < old->count; ++q) {
        Vec3 d = old->local[q] - cache.local[k];
        if (glm::dot(d, d) < kMatchDistance * kMatchDistance) {
          p.normalImpulse = old->normalImpulse[q];
          break;
        }
      }
    }
    constraints.push_back(c);
    nextContacts.push_back(cache);
  }
  phys::SolveContacts(solverBodies, constraints, dt, kSettings);
  for (size_t n = 0; n < constraints.size(); ++n) {
    for (int k = 0; k < constraints[n].count; ++k)
      nextContacts[n].normalImpulse[k] = constraints[n].points[k].normalImpulse;
    nextContacts[n].friction = constraints[n].frictionImpulse;
    nextContacts[n].twist = constraints[n].twistImpulse;
  }
  contacts.swap(nextContacts);
}

// Whether no still collider can lie near the path of any part of `b`, a body that
// does not turn, moving by `comMove`: then no ray below is cast, and no part's path
// need be measured. Without a turn each part's path runs from its centre, inside
// its body's box from this step's pair search (when every part's box there held its
// own: bodyBoxHolds), to that centre moved by comMove (give or take a rounding far
// below the slack). That box swept by the move, grown by more than the slack below,
// holds every path and the slack around it; the tree is asked on every layer.
bool PhysicsWorld::Impl::NothingNear(const BodyProxy& b, Vec3 comMove) const {
  const auto index = static_cast<size_t>(&b - bodies.data());
  const phys::Aabb& own = bodyBoxes[index];
  if (!bodyBoxHolds[index] || !own.Ordered() || !Modest(own.min) || !Modest(own.max) ||
      !Modest(comMove) || !Modest(b.com))
    return false;
  const phys::Aabb path = own.Swept(comMove);
  const Vec3 far = glm::max(glm::abs(path.min), glm::abs(path.max));
  const float slack = 2e-3f + 2e-5f * (std::max({far.x, far.y, far.z}) + glm::length(comMove));
  return !tree.Any(path.Expanded(slack));
}

// How much of its move a fast body may make before the centre of one of its
// colliders would cross the surface of a still collider: the centre stops its own
// inner radius short of the surface, and the contacts of the next step take over.
// A collider moving less than one and a half times its inner radius still overlaps
// anything it would pass at the end of the step, which the contacts catch.
float PhysicsWorld::Impl::SweepFraction(BodyProxy& b, Vec3 comMove, Quat q,
                                        const LayerMatrix& layers) {
  float fraction = 1;
  Quat turn = q * glm::conjugate(b.rotation);
  // A body that did not turn this step (one that may not turn, like the character)
  // has a turn whose vector part is zero: turning an arm by it adds only zeros, which
  // leave a finite component other than zero as it was, so such an arm is kept.
  const bool noTurn = turn.x == 0 && turn.y == 0 && turn.z == 0 && std::isfinite(turn.w);
  const Vec3 moved = b.com + comMove;
  if (noTurn) {
    // Asked again at once while it keeps finding nothing near (the stack in the open);
    // after a miss (the character on the track) only every few steps, as the parts'
    // paths are measured below anyway.
    if (b.nearWait > 0) {
      --b.nearWait;
    } else if (NothingNear(b, comMove)) {
      return fraction;
    } else {
      b.nearWait = kNearRetry;
    }
  }
  sweeps.clear();
  phys::Aabb around{Vec3(1e30f), Vec3(-1e30f)};
  uint32_t meets = 0;
  bool finite = true;
  float longest = 0;
  for (int k = 0; k < b.colliderCount; ++k) {
    const ColliderProxy& p = proxies[bodyColliders[b.firstCollider + k]];
    if (!p.solid || !p.active || p.collider->isTrigger) continue;
    Vec3 from = p.shape.center;
    const Vec3 arm = from - b.com;
    const bool kept = noTurn && arm.x != 0 && arm.y != 0 && arm.z != 0 &&
                      std::isfinite(arm.x) && std::isfinite(arm.y) && std::isfinite(arm.z);
    Vec3 to = moved + (kept ? arm : turn * arm);
    float length = glm::length(to - from);
    float inner = phys::InnerRadius(p.shape);
    if (length < 1.5f * inner || length < 1e-6f) continue;
    Sweep w{from, (to - from) / length, length, inner, p.collider->gameObject()->Layer()};
    const Vec3 end = from + w.dir * length;
    finite = finite && std::isfinite(length) && std::isfinite(from.x) && std::isfinite(from.y) &&
             std::isfinite(from.z) && std::isfinite(end.x) && std::isfinite(end.y) &&
             std::isfinite(end.z);
    around = around.Union({glm::min(from, end), glm::max(from, end)});
    longest = std::max(longest, length);
    meets |= layers.Row(w.layer);
    sweeps.push_back(w);
  }
  if (sweeps.empty()) return fraction;
  if (finite) {
    // A still collider that one of these rays reaches has a box that meets the box
    // around all the rays' paths, grown by far more than the rounding of the ray's
    // box test: when the tree holds none (the stack in the open), no ray is cast.
    const Vec3 far = glm::max(glm::abs(around.min), glm::abs(around.max));
    const float slack = 1e-3f + 1e-5f * (std::max({far.x, far.y, far.z}) + longest);
    if (!tree.Any(around.Expanded(slack), meets)) return fraction;
  }
  for (const Sweep& w : sweeps) {
    const Vec3 from = w.from, dir = w.dir;
    const float length = w.length, inner = w.inner;
    const int layer = w.layer;
    float reach = length;
    tree.RayQuery(from, dir, &reach, layers.Row(layer), [&](int j, float*) {
      ColliderProxy& s = proxies[j];
      if (s.collider->isTrigger || !IsActive(s) ||
          !layers.Collides(layer, s.collider->gameObject()->Layer()))
        return;
      float t;
      Vec3 n;
      if (phys::RayShape(s.shape, from, dir, length, &t, &n))
        fraction = std::min(fraction, std::max(0.0f, t - inner) / length);
    });
  }
  return fraction;
}

namespace {
// No game motion comes near these; contacts of absurd shapes or speeds can, and
// without a bound their products overflow into NaN poses that never end a level.
constexpr float kMaxBodySpeed = 1e4f;     // metres per second
constexpr float kMaxBodySpin = 1e4f;      // radians per second
Vec3 Bounded(Vec3 v, float most) {
  if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return Vec3(0);
  float length = glm::length(v);
  return length > most ? v * (most / length) : v;
}
}  // namespace

void PhysicsWorld::Impl::Integrate(float dt, const LayerMatrix& layers) {
  for (BodyProxy& b : bodies) {
    if (!b.active || !b.dynamic) continue;
    Rigidbody& rb = *b.rb;
    const phys::SolverBody& sb = solverBodies[b.solver];
    Vec3 move = Bounded(sb.v + sb.pv, kMaxBodySpeed) * dt;
    Vec3 spin = Freeze(rb, Bounded(sb.w + sb.pw, kMaxBodySpin)) * dt;
    rb.velocity = Bounded(sb.v, kMaxBodySpeed);
    rb.angularVelocity = Freeze(rb, Bounded(sb.w, kMaxBodySpin));
    Quat q = b.rotation;
    if (spin != Vec3(0)) {
      Quat dq(0, spin.x, spin.y, spin.z);
      q = glm::normalize(q + (dq * q) * 0.5f);
    }
    move *= SweepFraction(b, move, q, layers);
    // A body under another moves on its own: its world pose is written even when
    // it did not move, so that the parent's move this step does not carry it.
    bool nested = b.transform->Parent() != nullptr;
    if (spin != Vec3(0)) {
      Vec3 arm = glm::conjugate(b.rotation) * (b.position - b.com);
      b.transform->SetRotation(q);
      b.transform->SetPosition(b.com + move + q * arm);
    } else if (move != Vec3(0) || nested) {
      if (nested) b.transform->SetRotation(b.rotation);
      b.transform->SetPosition(b.position + move);
    }
  }
}

void PhysicsWorld::Impl::UpdateOverlaps(const LayerMatrix& layers) {
  nextOverlaps.clear();
  for (auto [i, j] : pairs) {
    ColliderProxy& A = proxies[i];
    ColliderProxy& B = proxies[j];
    if (!layers.Collides(A.collider->gameObject()->Layer(), B.collider->gameObject()->Layer()))
      continue;
    auto was = FindKey(overlaps, A.seq, B.seq);
    bool before = was != overlaps.end();
    if (phys::Separation(A.shape, B.shape) < (before ? kKeepOverlap : 0.0f))
      nextOverlaps.push_back({A.seq, B.seq, A.collider, B.collider, before && was->entered});
  }
  // Both lists are sorted: walk them together for the ended and the new overlaps.
  events.clear();
  enters.clear();
  size_t x = 0, y = 0;
  while (x < overlaps.size() || y < nextOverlaps.size()) {
    bool takeOld = y == nextOverlaps.size() ||
                   (x < overlaps.size() && std::pair(overlaps[x].a, overlaps[x].b) <
                                               std::pair(nextOverlaps[y].a, nextOverlaps[y].b));
    bool takeNew = x == overlaps.size() ||
                   (y < nextOverlaps.size() && std::pair(nextOverlaps[y].a, nextOverlaps[y].b) <
                                                   std::pair(overlaps[x].a, overlaps[x].b));
    if (takeOld) {
      const OverlapRecord& r = overlaps[x++];
      if (r.entered) events.push_back({r.ca, r.cb, r.a, r.b, false});
    } else if (takeNew) {
      const OverlapRecord& r = nextOverlaps[y++];
      enters.push_back({r.ca, r.cb, r.a, r.b, true});
    } else {
      ++x, ++y;
    }
  }
  events.insert(events.end(), enters.begin(), enters.end());
  overlaps.swap(nextOverlaps);
}

void PhysicsWorld::Impl::QueueRemovedExits(uint64_t seq) {
  size_t n = 0;
  for (size_t i = 0; i < overlaps.size(); ++i) {
    const OverlapRecord& r = overlaps[i];
    if (r.a == seq || r.b == seq) {
      if (r.entered) removedExits.push_back({r.ca, r.cb, r.a, r.b, false});
      continue;
    }
    overlaps[n++] = r;
  }
  overlaps.resize(n);
}

}  // namespace engine
