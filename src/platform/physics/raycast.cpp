// Ray casts. Game code casts between steps, after routines have moved things (a
// stacked piece looks down at the piece below that sank a moment ago), so every
// candidate is tested against its shape as its transform stands now, not as the
// last step saw it. Still colliders are found through the tree. Body colliders move
// all the time, and a tall stack casts one ray per piece each step, so they are kept
// in order of height: a ray tests those whose height range meets its own. The
// entries whose transforms were written since the last ray are read again and moved
// to their place, so a piece moved a moment ago is found where it is now; a body
// collider's own values (size, centre) changed between steps are seen once its
// transform is written or the claim is made again.
#include "platform/physics/world_impl.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Room left around each height range so that rounding never drops a shape the ray
// touches.
constexpr float kRaySlack = 1e-3f;
}  // namespace

// A piece carried along level: its entry, read before, keeps its place in the index.
bool PhysicsWorld::Impl::KeepsRange(const RayEntry& e, const ColliderProxy& p) {
  return e.read && e.solid == p.solid && SameBits(e.minY, p.aabb.min.y - kRaySlack) &&
         SameBits(e.maxY, p.aabb.max.y + kRaySlack);
}

// Re-reads one entry; true when its proxy's shape was read again since and its height
// range or solidity changed, so that it must be placed again. The proxy is brought
// up to date as the next step would (so that step finds nothing left to do for it).
// `unwritten`: its transform was not written since the proxy was last read, so its
// matrix stands as read and only its own values may differ.
bool PhysicsWorld::Impl::ReadRayEntry(RayEntry& e, bool unwritten) {
  ColliderProxy& p = proxies[e.proxy];
  if (!p.alive) {
    // Its object may be gone already: not looked at until the slot is reused.
    e.read = false;
    e.solid = false;
    return false;
  }
  if (!unwritten || !p.read || !SameParams(p.collider, p.kind, p.params)) Refresh(p);
  if (e.read && e.reads == p.reads) return false;
  // A piece carried along level keeps its height range: its place and the reach it
  // counted stand, and it is not placed again.
  const bool same = KeepsRange(e, p);
  e.read = true;
  e.reads = p.reads;
  e.solid = p.solid;
  e.minY = p.aabb.min.y - kRaySlack;
  e.maxY = p.aabb.max.y + kRaySlack;
  return !same;
}

void PhysicsWorld::Impl::RebuildRayIndex() {
  rayListVersion = bodyListVersion;
  // Only the places the old entries took are cleared: the list of all colliders
  // can be long (the track's) while the bodies carry a few.
  for (const RayEntry& e : rayIndex)
    if (static_cast<size_t>(e.proxy) < rayPos.size()) rayPos[static_cast<size_t>(e.proxy)] = -1;
  rayPos.resize(proxies.size(), -1);
  rayIndex.assign(bodyColliders.size(), RayEntry{});
  for (size_t k = 0; k < bodyColliders.size(); ++k) {
    rayIndex[k].proxy = bodyColliders[k];
    ReadRayEntry(rayIndex[k], false);
  }
  std::stable_sort(rayIndex.begin(), rayIndex.end(),
                   [](const RayEntry& a, const RayEntry& b) { return a.minY < b.minY; });
  rayReach = 0;
  for (size_t k = 0; k < rayIndex.size(); ++k) {
    const RayEntry& e = rayIndex[k];
    rayPos[e.proxy] = static_cast<int>(k);
    if (e.solid) rayReach = std::max(rayReach, e.maxY - e.minY);
  }
}

// Moves entry `k`, whose height changed, to its place in the order.
void PhysicsWorld::Impl::PlaceRayEntry(size_t k) {
  auto swap = [&](size_t a, size_t b) {
    std::swap(rayIndex[a], rayIndex[b]);
    rayPos[rayIndex[a].proxy] = static_cast<int>(a);
    rayPos[rayIndex[b].proxy] = static_cast<int>(b);
  };
  while (k > 0 && rayIndex[k].minY < rayIndex[k - 1].minY) swap(k, k - 1), --k;
  while (k + 1 < rayIndex.size() && rayIndex[k + 1].minY < rayIndex[k].minY) swap(k, k + 1), ++k;
  const RayEntry& e = rayIndex[k];
  // The reach only grows between rebuilds: a wider search never loses a hit.
  if (e.solid) rayReach = std::max(rayReach, e.maxY - e.minY);
}

uint32_t PhysicsWorld::Impl::BodyLayers(bool afresh) {
  const uint64_t writes = GameObject::LayerWrites();
  if (afresh || bodyLayersList != bodyListVersion || bodyLayersWrites != writes) {
    bodyLayers = 0;
    for (int i : bodyColliders) {
      const ColliderProxy& p = proxies[static_cast<size_t>(i)];
      if (p.alive) bodyLayers |= 1u << (p.collider->gameObject()->Layer() & 31);
    }
    bodyLayersList = bodyListVersion;
    bodyLayersWrites = writes;
  }
  return bodyLayers;
}

void PhysicsWorld::Impl::SyncRayIndex(bool afresh) {
  if (afresh || rayListVersion != bodyListVersion) {
    RebuildRayIndex();
    for (int slot : rayMovedSlots) queued[static_cast<size_t>(slot)] &= ~kRayQueued;
  } else {
    for (int slot : rayMovedSlots) {
      uint8_t& q = queued[static_cast<size_t>(slot)];
      // Not queued for the next step: the last step read its colliders after their
      // last write (the stack as the character ran), so the matrices are as read.
      const bool unwritten = !(q & kStepQueued);
      q &= ~kRayQueued;
      for (Collider* c : slotColliders[slot]) {
        const auto i = static_cast<size_t>(c->proxy);
        if (i >= rayPos.size() || rayPos[i] < 0) continue;  // not a body collider
        const auto k = static_cast<size_t>(rayPos[i]);
        RayEntry& e = rayIndex[k];
        // The usual case, decided here: a piece the step read after it was carried
        // along level, its own values untouched, keeps its height range to the bit.
        const ColliderProxy& p = proxies[i];
        if (unwritten && p.alive && p.read && KeepsRange(e, p) &&
            SameParams(p.collider, p.kind, p.params)) {
          e.reads = p.reads;
          continue;
        }
        if (ReadRayEntry(e, unwritten)) PlaceRayEntry(k);
      }
    }
  }
  rayMovedSlots.Clear();
}

// The ray against one registered collider as its transform stands now (the shape the
// last step read when nothing changed since); false when it is not solid.
bool PhysicsWorld::Impl::RayProxy(const ColliderProxy& p, Vec3 origin, Vec3 dir, float maxT,
                                  float* t, Vec3* n) const {
  const bool sameParams = SameParams(p.collider, p.kind, p.params);
  if (Unwritten(p) && sameParams) return p.solid && phys::RayShape(p.shape, origin, dir, maxT, t, n);
  const Mat4& m = p.transform->LocalToWorld();
  if (p.read && SameBits(m, p.matrix) && sameParams)
    return p.solid && phys::RayShape(p.shape, origin, dir, maxT, t, n);
  phys::Shape fresh;
  return BuildShape(p.kind, m, ReadParams(p.collider, p.kind), &fresh) &&
         phys::RayShape(fresh, origin, dir, maxT, t, n);
}

bool Collider::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit) const {
  return registry && registry->RaycastCollider(*this, origin, direction, maxDistance, hit);
}

bool PhysicsWorld::RaycastCollider(const Collider& c, Vec3 origin, Vec3 direction,
                                   float maxDistance, RaycastHit* hit) const {
  float len = glm::length(direction);
  if (!(len > 0) || !(maxDistance > 0) || !std::isfinite(len)) return false;
  const Impl& w = *impl_;
  if (c.registry != this || c.proxy < 0) return false;
  const ColliderProxy& p = w.proxies[static_cast<size_t>(c.proxy)];
  if (!p.alive || p.collider != &c || !c.gameObject()->ActiveInHierarchy()) return false;
  Vec3 dir = direction / len;
  float t;
  Vec3 n;
  if (!w.RayProxy(p, origin, dir, std::min(maxDistance, 1e30f), &t, &n)) return false;
  if (hit) {
    hit->collider = p.collider;
    hit->distance = t;
    hit->point = origin + dir * t;
    hit->normal = n;
  }
  return true;
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                           RaycastHit* hit) const {
  float len = glm::length(direction);
  if (!(len > 0) || !(maxDistance > 0) || !std::isfinite(len)) return false;
  Vec3 dir = direction / len;
  float best = std::min(maxDistance, 1e30f);
  const ColliderProxy* bestProxy = nullptr;
  Vec3 bestNormal(0);
  Impl& w = *impl_;
  w.rebuildShapes = rereadAll;

  auto test = [&](const ColliderProxy& p) {
    if (!p.alive) return;
    const GameObject* go = p.collider->gameObject();
    if (!((layerMask >> (go->Layer() & 31)) & 1u) || !go->ActiveInHierarchy()) return;
    float t;
    Vec3 n;
    if (!w.RayProxy(p, origin, dir, best, &t, &n)) return;
    // Equal distances go to the earlier registered collider, so ties repeat.
    if (t < best || !bestProxy || p.seq < bestProxy->seq) {
      best = t;
      bestProxy = &p;
      bestNormal = n;
    }
  };

  // The heights the ray passes through, before the tree shortens it.
  const float y1 = origin.y + dir.y * best;
  const float low = std::min(origin.y, y1), high = std::max(origin.y, y1);
  float reach = best;
  // Only branches holding a collider on one of the ray's layers are walked.
  w.SyncTreeLayers();
  w.tree.RayQuery(origin, dir, &reach, layerMask, [&](int user, float* maxT) {
    test(w.proxies[user]);
    *maxT = best;
  });
  // No body collider on the ray's layers: the index is left to be brought up to date
  // by a ray that can meet one.
  if (layerMask & w.BodyLayers(rereadAll)) {
    w.SyncRayIndex(rereadAll);
    auto it = std::lower_bound(w.rayIndex.begin(), w.rayIndex.end(), low - w.rayReach,
                               [](const Impl::RayEntry& e, float y) { return e.minY < y; });
    for (; it != w.rayIndex.end() && it->minY <= high; ++it)
      if (it->solid && it->maxY >= low) test(w.proxies[it->proxy]);
  }
  for (int i : w.added) test(w.proxies[i]);
  if (!bestProxy) return false;
  if (hit) {
    hit->collider = bestProxy->collider;
    hit->distance = best;
    hit->point = origin + dir * best;
    hit->normal = bestNormal;
  }
  return true;
}

}  // namespace engine
