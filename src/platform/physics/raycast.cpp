// Ray casts. Game code casts between steps, after routines have moved things (a
// stacked piece looks down at the piece below that sank a moment ago), so every
// candidate is tested against its shape as its transform stands now, not as the
// last step saw it. Still colliders are found through the tree. Body colliders move
// all the time, and a tall stack casts one ray per piece each step, so they are kept
// in order of height: a ray tests those whose height range meets its own. The order
// is checked against the transforms whenever one has been written since (a count
// says so), so a piece moved a moment ago is found where it is now; a body
// collider's own values (size, centre) changed between steps are seen from the next
// step or the next move.
#include "platform/physics/world_impl.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Room left around each height range so that rounding never drops a shape the ray
// touches.
constexpr float kRaySlack = 1e-3f;
}  // namespace

// Re-reads one entry; true when its shape changed. The proxy is brought up to date
// as the next step would (so that step finds nothing left to do for it).
bool PhysicsWorld::Impl::ReadRayEntry(RayEntry& e) {
  ColliderProxy& p = proxies[e.proxy];
  if (!p.alive) {
    // Its object may be gone already: not looked at until the slot is reused.
    e.read = false;
    e.solid = false;
    return false;
  }
  Refresh(p);
  if (e.read && SameBits(p.matrix, e.matrix) && p.params == e.params) return false;
  e.read = true;
  e.matrix = p.matrix;
  e.params = p.params;
  e.solid = p.solid;
  e.minY = p.aabb.min.y - kRaySlack;
  e.maxY = p.aabb.max.y + kRaySlack;
  return true;
}

void PhysicsWorld::Impl::SyncRayIndex() {
  const uint64_t writes = Transform::WriteCount();
  const bool sameList = rayCompactions == compactions && rayList == bodyColliders;
  if (sameList && rayWrites == writes) return;
  bool moved = false;
  if (sameList) {
    for (RayEntry& e : rayIndex) moved |= ReadRayEntry(e);
  } else {
    rayList = bodyColliders;
    rayCompactions = compactions;
    rayIndex.assign(bodyColliders.size(), RayEntry{});
    for (size_t k = 0; k < bodyColliders.size(); ++k) {
      rayIndex[k].proxy = bodyColliders[k];
      ReadRayEntry(rayIndex[k]);
    }
    moved = true;
  }
  rayWrites = writes;
  if (!moved) return;
  // Mostly in order already: an insertion sort is linear then.
  for (size_t i = 1; i < rayIndex.size(); ++i)
    for (size_t j = i; j > 0 && rayIndex[j].minY < rayIndex[j - 1].minY; --j)
      std::swap(rayIndex[j], rayIndex[j - 1]);
  rayReach = 0;
  for (const RayEntry& e : rayIndex)
    if (e.solid) rayReach = std::max(rayReach, e.maxY - e.minY);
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

  auto test = [&](const ColliderProxy& p) {
    if (!p.alive) return;
    const GameObject* go = p.collider->gameObject();
    if (!((layerMask >> (go->Layer() & 31)) & 1u) || !go->ActiveInHierarchy()) return;
    const Mat4& m = p.transform->LocalToWorld();
    ShapeParams params = ReadParams(p.collider, p.kind);
    float t;
    Vec3 n;
    if (p.read && SameBits(m, p.matrix) && params == p.params) {
      if (!p.solid || !phys::RayShape(p.shape, origin, dir, best, &t, &n)) return;
    } else {
      phys::Shape fresh;
      if (!BuildShape(p.kind, m, params, &fresh) ||
          !phys::RayShape(fresh, origin, dir, best, &t, &n))
        return;
    }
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
  w.tree.RayQuery(origin, dir, &reach, [&](int user, float* maxT) {
    test(w.proxies[user]);
    *maxT = best;
  });
  w.SyncRayIndex();
  auto it = std::lower_bound(w.rayIndex.begin(), w.rayIndex.end(), low - w.rayReach,
                             [](const Impl::RayEntry& e, float y) { return e.minY < y; });
  for (; it != w.rayIndex.end() && it->minY <= high; ++it)
    if (it->solid && it->maxY >= low) test(w.proxies[it->proxy]);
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
