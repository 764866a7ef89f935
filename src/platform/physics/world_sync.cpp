// Keeping the physics world in step with the scene: dropping what was removed,
// working out which body each collider moves with, and re-reading world shapes.
//
// Re-reading costs a matrix compare per collider when nothing moved; the shape and
// its tree entry are rebuilt only for colliders whose matrix or own values changed.
#include "platform/physics/world_impl.h"

#include <algorithm>

namespace engine {

void PhysicsWorld::Impl::Compact() {
  added.clear();  // the refresh that follows puts them in the tree right
  if (!compactNeeded) return;
  compactNeeded = false;
  ++compactions;
  std::vector<int> bodyMap(bodies.size(), -1);
  size_t n = 0;
  for (size_t i = 0; i < bodies.size(); ++i) {
    if (!bodies[i].alive) continue;
    bodyMap[i] = static_cast<int>(n);
    if (i != n) bodies[n] = bodies[i];
    bodies[n].rb->proxy = static_cast<int>(n);
    ++n;
  }
  bodies.resize(n);
  n = 0;
  for (size_t i = 0; i < proxies.size(); ++i) {
    if (!proxies[i].alive) continue;
    if (i != n) proxies[n] = proxies[i];
    ColliderProxy& p = proxies[n];
    p.collider->proxy = static_cast<int>(n);
    if (p.treeLeaf >= 0) tree.SetUser(p.treeLeaf, static_cast<int>(n));
    if (p.body >= 0) p.body = bodyMap[p.body];
    ++n;
  }
  proxies.resize(n);
  // Claim() rebuilds the body collider list from scratch.
  bodyColliders.clear();
  ++bodyListVersion;
}

bool PhysicsWorld::Impl::HasOwnBody(const GameObject* go) const {
  for (const auto& c : go->Components()) {
    if (c->IsDestroyed()) continue;
    if (RoleOf(*c) != PhysicsRole::Body) continue;
    auto* rb = static_cast<const Rigidbody*>(c.get());
    if (rb->proxy >= 0 && bodies[rb->proxy].rb == rb) return true;
  }
  return false;
}

void PhysicsWorld::Impl::Walk(GameObject* go, int body, bool active) {
  for (const auto& c : go->Components()) {
    if (c->IsDestroyed()) continue;
    PhysicsRole role = RoleOf(*c);
    if (role == PhysicsRole::None || role == PhysicsRole::Body) continue;
    auto* col = static_cast<Collider*>(c.get());
    if (col->proxy < 0 || proxies[col->proxy].collider != col) continue;
    ColliderProxy& p = proxies[col->proxy];
    p.claim = body;
    p.active = active;
    p.activeStamp = stamp;
    bodyColliders.push_back(col->proxy);
  }
  for (Transform* child : go->transform()->Children()) {
    GameObject* cg = child->gameObject();
    if (cg->IsDestroyed() || HasOwnBody(cg)) continue;
    Walk(cg, body, active && cg->ActiveSelf());
  }
}

void PhysicsWorld::Impl::Claim() {
  for (ColliderProxy& p : proxies) p.claim = -1;
  bodyColliders.clear();
  ++bodyListVersion;
  WalkBodies();
}

void PhysicsWorld::Impl::WalkBodies() {
  for (size_t i = 0; i < bodies.size(); ++i) {
    BodyProxy& b = bodies[i];
    GameObject* go = b.rb->gameObject();
    b.active = go->ActiveInHierarchy();
    b.firstCollider = static_cast<int>(bodyColliders.size());
    Walk(go, static_cast<int>(i), b.active);
    b.colliderCount = static_cast<int>(bodyColliders.size()) - b.firstCollider;
  }
}

// A parent or a shown state changed somewhere, and nothing came or went: only the
// colliders under a body can change hands (a still collider that joins a body is
// under it now), so the bodies' subtrees are walked again and compared with the
// last walk. Those that joined or left a body are treated as RefreshAll treats them,
// in the same order; a still collider that stayed still is left to RefreshMoved,
// as between any two steps. True when the list of body colliders changed.
bool PhysicsWorld::Impl::Reclaim() {
  lastBodyColliders.swap(bodyColliders);
  lastRanges.clear();
  for (const BodyProxy& b : bodies) lastRanges.emplace_back(b.firstCollider, b.colliderCount);
  // Every collider outside the list has no claim (Claim cleared them all).
  for (int i : lastBodyColliders) proxies[static_cast<size_t>(i)].claim = -1;
  bodyColliders.clear();
  WalkBodies();
  bool same = bodyColliders == lastBodyColliders;
  for (size_t i = 0; same && i < bodies.size(); ++i)
    same = lastRanges[i] == std::pair(bodies[i].firstCollider, bodies[i].colliderCount);
  if (same) return false;
  ++bodyListVersion;
  changedHands.clear();
  for (const auto* list : {&lastBodyColliders, &bodyColliders})
    for (int i : *list)
      if (proxies[static_cast<size_t>(i)].claim != proxies[static_cast<size_t>(i)].body)
        changedHands.push_back(i);
  std::sort(changedHands.begin(), changedHands.end());
  changedHands.erase(std::unique(changedHands.begin(), changedHands.end()), changedHands.end());
  for (int i : changedHands) {
    ColliderProxy& p = proxies[static_cast<size_t>(i)];
    Refresh(p);
    p.body = p.claim;
    PlaceInTree(i);
  }
  return true;
}

bool PhysicsWorld::Impl::Refresh(ColliderProxy& p) {
  const Mat4& m = p.transform->LocalToWorld();
  const bool sameParams = p.read && SameParams(p.collider, p.kind, p.params);
  // The axes and scale (the first three columns) apart from the position.
  const bool sameAxes = sameParams && SameBits(m, p.matrix, 3);
  if (sameAxes && SameBits(m[3], p.matrix[3])) return false;
  if (sameAxes && !rebuildShapes && p.kind != phys::ShapeKind::Capsule) {
    // Moved without turning or scaling (a stacked piece as the character runs): the
    // axes, extents, radius and solidity stand, and the centre and bounds come out
    // of the same sums as building the shape afresh, so the numbers are the same.
    p.matrix = m;
    ++p.reads;
    Vec3 c = phys::ShapeCenter(m, p.collider->center);  // as read now (a -0 stays -0)
    p.shape.center = c;
    if (p.kind == phys::ShapeKind::Sphere) p.shape.p0 = p.shape.p1 = c;
    p.aabb = p.solid ? phys::Aabb{c - p.reach, c + p.reach} : phys::Aabb{c, c};
    return true;
  }
  p.matrix = m;
  p.params = ReadParams(p.collider, p.kind);
  p.read = true;
  ++p.reads;
  p.solid = BuildShape(p.kind, m, p.params, &p.shape);
  p.reach = phys::BoundsReach(p.shape);
  p.volume = phys::Volume(p.shape);
  p.inertiaMass = -1;
  // A box's or a sphere's bounds are its centre less and plus the reach just found
  // (phys::Bounds works them out the same way); a capsule's come from its ends.
  if (!p.solid)
    p.aabb = phys::Aabb{p.shape.center, p.shape.center};
  else if (p.kind == phys::ShapeKind::Capsule)
    p.aabb = phys::Bounds(p.shape);
  else
    p.aabb = phys::Aabb{p.shape.center - p.reach, p.shape.center + p.reach};
  return true;
}

void PhysicsWorld::Impl::PlaceInTree(int index) {
  ColliderProxy& p = proxies[index];
  bool wanted = p.alive && p.body < 0 && p.solid;
  if (wanted && p.treeLeaf < 0) p.treeLeaf = tree.Insert(p.aabb, index, LayerBit(p.collider));
  if (!wanted && p.treeLeaf >= 0) {
    tree.Remove(p.treeLeaf);
    p.treeLeaf = -1;
  }
}

// The tree's leaves hold their colliders' layers; after any layer write anywhere they
// are all read again (layers change at pick-ups, a few times a level).
void PhysicsWorld::Impl::SyncTreeLayers() {
  const uint64_t writes = GameObject::LayerWrites();
  if (writes == treeLayerWrites) return;
  treeLayerWrites = writes;
  for (const ColliderProxy& p : proxies)
    if (p.alive && p.treeLeaf >= 0) {
      const uint32_t bit = LayerBit(p.collider);
      if (tree.Layers(p.treeLeaf) != bit) tree.SetLayers(p.treeLeaf, bit);
    }
}

void PhysicsWorld::Impl::RefreshAll() {
  for (size_t i = 0; i < proxies.size(); ++i) {
    ColliderProxy& p = proxies[i];
    int body = p.claim;
    bool moved = Refresh(p);
    if (body != p.body) {
      p.body = body;
      PlaceInTree(static_cast<int>(i));
    } else if (moved) {
      bool inTree = p.treeLeaf >= 0;
      PlaceInTree(static_cast<int>(i));
      if (inTree && p.treeLeaf >= 0) tree.Move(p.treeLeaf, p.aabb);
    }
  }
}

// The same as RefreshAll while the claim stands: only the colliders whose transforms
// were written since the last refresh (the others would compare equal).
void PhysicsWorld::Impl::RefreshMoved() {
  for (int slot : movedSlots) {
    for (Collider* c : slotColliders[slot]) {
      ColliderProxy& p = proxies[c->proxy];
      if (!Refresh(p) || p.body >= 0) continue;
      bool inTree = p.treeLeaf >= 0;
      PlaceInTree(c->proxy);
      if (inTree && p.treeLeaf >= 0) tree.Move(p.treeLeaf, p.aabb);
    }
  }
  ForgetMoved();
}

void PhysicsWorld::Impl::ForgetMoved() {
  for (int slot : movedSlots) queued[static_cast<size_t>(slot)] &= ~kStepQueued;
  movedSlots.Clear();
}

void PhysicsWorld::Impl::WatchCollider(Collider* c) {
  Transform* t = c->transform();
  if (t->Watcher() == this) {
    slotColliders[t->WatchSlot()].push_back(c);
    return;
  }
  int slot;
  if (!freeSlots.empty()) {
    slot = freeSlots.back();
    freeSlots.pop_back();
  } else {
    slot = static_cast<int>(slotColliders.size());
    slotColliders.emplace_back();
    queued.push_back(0);
    movedSlots.Reserve(slotColliders.size());
    rayMovedSlots.Reserve(slotColliders.size());
  }
  slotColliders[slot].assign(1, c);
  t->Watch(this, slot);
}

void PhysicsWorld::Impl::UnwatchCollider(Collider* c) {
  Transform* t = c->transform();
  if (t->Watcher() != this) return;
  int slot = t->WatchSlot();
  auto& list = slotColliders[slot];
  list.erase(std::remove(list.begin(), list.end(), c), list.end());
  if (!list.empty()) return;
  t->Watch(nullptr, -1);
  // A queued slot stays queued; whoever takes it next is merely refreshed once more.
  freeSlots.push_back(slot);
}

void PhysicsWorld::Impl::RefreshBodyColliders() {
  for (int i : bodyColliders) Refresh(proxies[i]);
}

bool PhysicsWorld::Impl::IsActive(ColliderProxy& p) {
  if (p.activeStamp != stamp) {
    p.active = p.collider->gameObject()->ActiveInHierarchy();
    p.activeStamp = stamp;
  }
  return p.active;
}

}  // namespace engine
