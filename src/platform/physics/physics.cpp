// Colliders and bodies as components, and the physics world's public face: the
// components register on attach and leave on destroy; the world runs the step
// (see world_impl.h for its stages) and hands trigger calls to the frame loop.
#include "platform/physics/physics.h"

#include "platform/loop/loop.h"
#include "platform/physics/world_impl.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

using phys::ShapeKind;

namespace {

bool KindOf(const Collider* c, ShapeKind* kind) {
  switch (RoleOf(*c)) {
    case PhysicsRole::Box:
      *kind = ShapeKind::Box;
      return true;
    case PhysicsRole::Sphere:
      *kind = ShapeKind::Sphere;
      return true;
    case PhysicsRole::Capsule:
      *kind = ShapeKind::Capsule;
      return true;
    default:
      return false;
  }
}

}  // namespace

bool BuildShape(ShapeKind kind, const Mat4& m, const ShapeParams& p, phys::Shape* out) {
  switch (kind) {
    case ShapeKind::Box:
      return phys::MakeBox(m, p.center, p.size, out);
    case ShapeKind::Sphere:
      return phys::MakeSphere(m, p.center, p.radius, out);
    case ShapeKind::Capsule:
      return phys::MakeCapsule(m, p.center, p.radius, p.height, p.direction, out);
  }
  return false;
}

float CombinePhysics(float a, PhysicsCombine ruleA, float b, PhysicsCombine ruleB) {
  switch (std::max(ruleA, ruleB)) {
    case PhysicsCombine::Average:
      return (a + b) * 0.5f;
    case PhysicsCombine::Minimum:
      return std::min(a, b);
    case PhysicsCombine::Multiply:
      return a * b;
    case PhysicsCombine::Maximum:
      return std::max(a, b);
  }
  return (a + b) * 0.5f;
}

namespace {
constexpr std::pair<PhysicsCombine, const char*> kCombineNames[] = {
    {PhysicsCombine::Average, "average"},
    {PhysicsCombine::Minimum, "minimum"},
    {PhysicsCombine::Multiply, "multiply"},
    {PhysicsCombine::Maximum, "maximum"}};
}

const char* PhysicsCombineName(PhysicsCombine rule) {
  for (auto [r, name] : kCombineNames)
    if (r == rule) return name;
  return "average";
}

bool PhysicsCombineFromName(std::string_view name, PhysicsCombine* rule) {
  for (auto [r, n] : kCombineNames)
    if (name == n) return *rule = r, true;
  return false;
}

Collider::~Collider() {
  if (registry) registry->Remove(this);
}

void Collider::OnAttach() {
  if (gameObject()->IsTemplate()) return;
  engine().physics().Add(this);
}

void Collider::OnDetach() {
  if (registry) registry->Remove(this);
}

Bounds Collider::WorldBounds() const {
  // The box the physics holds, when it was read from this very matrix and these
  // values (the same numbers as building the shape again); a stacked piece asks for
  // its centre every step.
  if (registry && proxy >= 0) {
    const PhysicsWorld::Impl& w = *registry->impl_;
    const ColliderProxy& p = w.proxies[static_cast<size_t>(proxy)];
    if (p.alive && p.collider == this && p.read &&
        (w.Unwritten(p) || SameBits(transform()->LocalToWorld(), p.matrix)) &&
        SameParams(this, p.kind, p.params))
      return {(p.aabb.min + p.aabb.max) * 0.5f, (p.aabb.max - p.aabb.min) * 0.5f};
  }
  ShapeKind kind;
  if (!KindOf(this, &kind)) return {};
  phys::Shape s;
  if (!BuildShape(kind, transform()->LocalToWorld(), ReadParams(this, kind), &s))
    return {s.center, Vec3(0)};
  phys::Aabb b = phys::Bounds(s);
  return {(b.min + b.max) * 0.5f, (b.max - b.min) * 0.5f};
}

Rigidbody* Collider::AttachedRigidbody() const {
  return gameObject()->GetComponentInParent<Rigidbody>();
}

bool Collider::IsSolid() const {
  if (IsDestroyed() || !gameObject()->ActiveInHierarchy()) return false;
  ShapeKind kind;
  if (!KindOf(this, &kind)) return false;
  phys::Shape s;
  return BuildShape(kind, transform()->LocalToWorld(), ReadParams(this, kind), &s);
}

Rigidbody::Rigidbody(const Rigidbody& o)
    : Component(o),
      mass(o.mass),
      useGravity(o.useGravity),
      isKinematic(o.isKinematic),
      freezeRotationX(o.freezeRotationX),
      freezeRotationY(o.freezeRotationY),
      freezeRotationZ(o.freezeRotationZ),
      drag(o.drag),
      angularDrag(o.angularDrag),
      velocity(o.velocity),
      angularVelocity(o.angularVelocity) {}

Rigidbody::~Rigidbody() {
  if (registry) registry->Remove(this);
}

void Rigidbody::OnAttach() {
  if (gameObject()->IsTemplate()) return;
  engine().physics().Add(this);
}

void Rigidbody::OnDetach() {
  if (registry) registry->Remove(this);
}

Vec3 Rigidbody::Position() const { return transform()->Position(); }
void Rigidbody::SetPosition(Vec3 p) { transform()->SetPosition(p); }

float Rigidbody::EffectiveMass() const {
  // Zero, negative and not-a-number masses all fall back to the smallest accepted.
  return mass >= kMinMass ? mass : kMinMass;
}

LayerMatrix::LayerMatrix() { std::fill(std::begin(rows_), std::end(rows_), ~0u); }

void LayerMatrix::Set(int a, int b, bool collide) {
  a &= 31;
  b &= 31;
  if (collide) {
    rows_[a] |= 1u << b;
    rows_[b] |= 1u << a;
  } else {
    rows_[a] &= ~(1u << b);
    rows_[b] &= ~(1u << a);
  }
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() {
  // Components that outlive the world must not call back into it.
  for (ColliderProxy& p : impl_->proxies) {
    if (!p.alive) continue;
    p.collider->registry = nullptr, p.collider->proxy = -1;
    if (p.transform->Watcher() == impl_.get()) p.transform->Watch(nullptr, -1);
  }
  for (BodyProxy& b : impl_->bodies)
    if (b.alive) b.rb->registry = nullptr, b.rb->proxy = -1;
}

void PhysicsWorld::Add(Collider* c) {
  Impl& w = *impl_;
  ShapeKind kind;
  if (!c || c->registry || !KindOf(c, &kind)) return;
  ColliderProxy p;
  p.collider = c;
  p.transform = c->transform();
  p.seq = w.nextSeq++;
  p.kind = kind;
  w.Refresh(p);
  int index = static_cast<int>(w.proxies.size());
  w.proxies.push_back(p);
  c->proxy = index;
  c->registry = this;
  w.WatchCollider(c);
  w.structureChanged = true;
  // Until the next step claims it, a collider under a body counts as the body's.
  if (Rigidbody* rb = c->AttachedRigidbody(); rb && rb->registry == this) {
    w.proxies[index].body = rb->proxy;
    w.bodyColliders.push_back(index);
    ++w.bodyListVersion;
  } else {
    w.PlaceInTree(index);
    w.added.push_back(index);
  }
}

void PhysicsWorld::Remove(Collider* c) {
  Impl& w = *impl_;
  if (!c || c->registry != this || c->proxy < 0) return;
  ColliderProxy& p = w.proxies[c->proxy];
  if (p.treeLeaf >= 0) w.tree.Remove(p.treeLeaf);
  p.treeLeaf = -1;
  p.alive = false;
  w.QueueRemovedExits(p.seq);
  w.UnwatchCollider(c);
  c->proxy = -1;
  c->registry = nullptr;
  w.compactNeeded = true;
}

void PhysicsWorld::Add(Rigidbody* b) {
  Impl& w = *impl_;
  if (!b || b->registry) return;
  BodyProxy p;
  p.rb = b;
  p.transform = b->transform();
  p.seq = w.nextSeq++;
  b->proxy = static_cast<int>(w.bodies.size());
  b->registry = this;
  w.bodies.push_back(p);
  w.structureChanged = true;
}

void PhysicsWorld::Remove(Rigidbody* b) {
  Impl& w = *impl_;
  if (!b || b->registry != this || b->proxy < 0) return;
  w.bodies[b->proxy].alive = false;
  b->proxy = -1;
  b->registry = nullptr;
  w.compactNeeded = true;
}

int PhysicsWorld::ColliderCount() const {
  int n = 0;
  for (const ColliderProxy& p : impl_->proxies) n += p.alive ? 1 : 0;
  return n;
}

int PhysicsWorld::BodyCount() const {
  int n = 0;
  for (const BodyProxy& b : impl_->bodies) n += b.alive ? 1 : 0;
  return n;
}

void PhysicsWorld::Step(float dt, const TriggerSink& sink) {
  Impl& w = *impl_;
  ++w.stamp;
  w.rebuildShapes = rereadAll;
  const bool full = rereadAll || w.structureChanged || w.compactNeeded;
  const bool hierarchy = Transform::HierarchyCount() != w.claimedHierarchy;
  w.Compact();
  if (full) {
    w.Claim();
    w.RefreshAll();
    w.ForgetMoved();
    w.structureChanged = false;
  } else {
    if (hierarchy) w.Reclaim();
    w.RefreshMoved();
  }
  w.claimedHierarchy = Transform::HierarchyCount();
  if (dt > 0) {
    w.PrepareBodies(dt, gravity);
    w.FindPairs(dt, false, layers_);
    w.BuildContacts(dt, layers_);
    w.Integrate(dt, layers_);
    // What Integrate wrote: the bodies that moved (and what they carry).
    if (full)
      w.RefreshBodyColliders();
    else
      w.RefreshMoved();
  }
  w.FindPairs(0, true, layers_);
  w.UpdateOverlaps(layers_);
  // Exits of colliders destroyed since the last delivery come first, then this
  // step's exits and entries (already in that order in `events`).
  std::vector<TriggerEvent>& events = w.delivering;
  events.clear();
  events.swap(w.removedExits);
  events.insert(events.end(), w.events.begin(), w.events.end());
  for (const TriggerEvent& e : events) {
    if (e.enter) {
      // An entry whose collider was destroyed by an earlier call is dropped (its
      // overlap is gone), and then no exit is owed for it either.
      auto it = std::lower_bound(w.overlaps.begin(), w.overlaps.end(), std::pair(e.sa, e.sb),
                                 [](const OverlapRecord& r, std::pair<uint64_t, uint64_t> k) {
                                   return std::pair(r.a, r.b) < k;
                                 });
      if (it == w.overlaps.end() || it->a != e.sa || it->b != e.sb) continue;
      it->entered = true;
    }
    if (sink) {
      sink(*e.a, *e.b, e.enter);
      sink(*e.b, *e.a, e.enter);
    }
  }
}

void PhysicsWorld::FlushRemoved(const TriggerSink& sink) {
  std::vector<TriggerEvent> events;
  events.swap(impl_->removedExits);
  if (!sink) return;
  for (const TriggerEvent& e : events) {
    sink(*e.a, *e.b, false);
    sink(*e.b, *e.a, false);
  }
}

}  // namespace engine
