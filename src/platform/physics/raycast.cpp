// Ray casts. Game code casts between steps, after routines have moved things (a
// stacked piece looks down at the piece below that sank a moment ago), so every
// candidate is tested against its shape as its transform stands now, not as the
// last step saw it. Still colliders are found through the tree; body colliders,
// which are few and move all the time, are all tested.
#include "platform/physics/world_impl.h"

#include <cmath>

namespace engine {

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                           RaycastHit* hit) const {
  float len = glm::length(direction);
  if (!(len > 0) || !(maxDistance > 0) || !std::isfinite(len)) return false;
  Vec3 dir = direction / len;
  float best = std::min(maxDistance, 1e30f);
  const ColliderProxy* bestProxy = nullptr;
  Vec3 bestNormal(0);
  const Impl& w = *impl_;

  auto test = [&](const ColliderProxy& p) {
    if (!p.alive) return;
    const GameObject* go = p.collider->gameObject();
    if (!((layerMask >> (go->Layer() & 31)) & 1u) || !go->ActiveInHierarchy()) return;
    const Mat4& m = p.transform->LocalToWorld();
    ShapeParams params = ReadParams(p.collider, p.kind);
    const phys::Shape* shape = &p.shape;
    bool solid = p.solid;
    phys::Shape fresh;
    if (!p.read || !SameBits(m, p.matrix) || params != p.params) {
      solid = BuildShape(p.kind, m, params, &fresh);
      shape = &fresh;
    }
    float t;
    Vec3 n;
    if (!solid || !phys::RayShape(*shape, origin, dir, best, &t, &n)) return;
    // Equal distances go to the earlier registered collider, so ties repeat.
    if (t < best || !bestProxy || p.seq < bestProxy->seq) {
      best = t;
      bestProxy = &p;
      bestNormal = n;
    }
  };

  float reach = best;
  w.tree.RayQuery(origin, dir, &reach, [&](int user, float* maxT) {
    test(w.proxies[user]);
    *maxT = best;
  });
  for (int i : w.bodyColliders) test(w.proxies[i]);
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
