// Physics: colliders, rigid bodies, contacts, triggers and ray casts.
//
// A small deterministic physics layer written for this game; the same natively and in
// the browser. The world shape of a collider follows its transform's position,
// rotation and scale; a collider scaled to zero touches and blocks nothing. A collider
// belongs to the nearest Rigidbody up its parent chain; with none it is static.
// Trigger entry and exit are gathered during a step and delivered after it, in a
// fixed order, so nothing calls back into the world mid-step.
#pragma once

#include "platform/scene/scene.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class Rigidbody;
class PhysicsWorld;
struct RaycastHit;

struct Bounds {
  Vec3 center{0, 0, 0};
  Vec3 extents{0, 0, 0};  // half the size
  Vec3 Min() const { return center - extents; }
  Vec3 Max() const { return center + extents; }
  Vec3 Size() const { return extents * 2.0f; }
};

// How the friction or the bounce of two touching colliders make the contact's. When
// the two colliders ask for different rules, the one ranked higher here wins:
// average < minimum < multiply < maximum (so a frictionless "minimum" surface slides
// on anything that averages).
enum class PhysicsCombine { Average, Minimum, Multiply, Maximum };
float CombinePhysics(float a, PhysicsCombine ruleA, float b, PhysicsCombine ruleB);
// The rule's name in scene data ("average", "minimum", "multiply", "maximum"), and
// back; false for a name that is none of them.
const char* PhysicsCombineName(PhysicsCombine rule);
bool PhysicsCombineFromName(std::string_view name, PhysicsCombine* rule);

class Collider : public Component {
 public:
  explicit Collider(ComponentKind shape) : Component(shape) {}
  Collider(const Collider& o)
      : Component(o),
        isTrigger(o.isTrigger),
        center(o.center),
        friction(o.friction),
        bounciness(o.bounciness),
        frictionCombine(o.frictionCombine),
        bounceCombine(o.bounceCombine) {}
  ~Collider() override;

  bool isTrigger = false;
  Vec3 center{0, 0, 0};  // in the object's local space
  // The surface: Coulomb friction and the share of an impact's speed given back
  // (impacts slower than 1 unit per second never bounce), each combined with the
  // other collider's by the rules below. Scene data may set them; the defaults
  // give every pair 0.6 and 0.1.
  float friction = 0.6f;    // 0 to kMaxFriction
  float bounciness = 0.1f;  // 0 to 1
  PhysicsCombine frictionCombine = PhysicsCombine::Average;
  PhysicsCombine bounceCombine = PhysicsCombine::Average;
  static constexpr float kMaxFriction = 10.0f;

  // World box around the world shape (empty at the centre when scaled to zero).
  Bounds WorldBounds() const;
  // The body this collider moves with: the nearest Rigidbody up the parent chain.
  Rigidbody* AttachedRigidbody() const;
  // Shown, not destroyed, and with a non-zero world scale.
  bool IsSolid() const;
  // This collider alone, tested exactly as PhysicsWorld::Raycast tests each
  // candidate (layers aside): a hit here is a hit there. False for a collider the
  // physics does not know (a template, or destroyed) or that is not shown.
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit) const;

 protected:
  void OnAttach() override;
  void OnDetach() override;

 private:
  // The physics world's bookkeeping, kept from game code (copies start unregistered).
  friend class PhysicsWorld;
  int proxy = -1;
  PhysicsWorld* registry = nullptr;
};

class BoxCollider : public Collider {
  ENGINE_COMPONENT(BoxCollider)
  BoxCollider() : Collider(ComponentKind::BoxCollider) {}
  Vec3 size{1, 1, 1};  // own size, unscaled
};

class SphereCollider : public Collider {
  ENGINE_COMPONENT(SphereCollider)
  SphereCollider() : Collider(ComponentKind::SphereCollider) {}
  float radius = 0.5f;
};

class CapsuleCollider : public Collider {
  ENGINE_COMPONENT(CapsuleCollider)
  CapsuleCollider() : Collider(ComponentKind::CapsuleCollider) {}
  float radius = 0.5f;
  float height = 2.0f;  // end to end, caps included
  int direction = 1;    // axis: 0 x, 1 y, 2 z
};

class Rigidbody : public Component {
  ENGINE_COMPONENT(Rigidbody)
  Rigidbody() : Component(ComponentKind::Rigidbody) {}
  Rigidbody(const Rigidbody& o);  // copies the settings and motion, not the registration
  ~Rigidbody() override;

  float mass = 1.0f;  // no positive mass: the smallest accepted
  bool useGravity = true;
  bool isKinematic = false;  // moved by its transform only
  bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;
  float drag = 0.0f;
  float angularDrag = 0.05f;
  Vec3 velocity{0, 0, 0};
  Vec3 angularVelocity{0, 0, 0};  // radians per second, world axes

  Vec3 Position() const;
  void SetPosition(Vec3 p);  // moves the body at once
  // Instantaneous changes that ignore mass.
  void AddVelocityChange(Vec3 dv) { velocity += dv; }
  void AddAngularVelocityChange(Vec3 dw) { angularVelocity += dw; }
  float EffectiveMass() const;
  // The smallest mass the physics accepts; a body with less uses it.
  static constexpr float kMinMass = 1e-4f;

 protected:
  void OnAttach() override;
  void OnDetach() override;

 private:
  friend class PhysicsWorld;  // its bookkeeping, as for colliders
  int proxy = -1;
  PhysicsWorld* registry = nullptr;
};

struct RaycastHit {
  Collider* collider = nullptr;
  Vec3 point{0, 0, 0};
  float distance = 0;
  Vec3 normal{0, 0, 0};
  // The object hit (the collider's object).
  GameObject* gameObject() const { return collider ? collider->gameObject() : nullptr; }
};

// Which layers collide (and which triggers see which layers).
class LayerMatrix {
 public:
  LayerMatrix();  // every layer collides with every layer
  bool Collides(int a, int b) const { return (rows_[a & 31] >> (b & 31)) & 1u; }
  // The layers `a` collides with, a bit per layer.
  uint32_t Row(int a) const { return rows_[a & 31]; }
  void Set(int a, int b, bool collide);

 private:
  uint32_t rows_[32];
};

// Receives trigger calls after a step: `self`'s behaviours are told `other`.
using TriggerSink = std::function<void(Collider& self, Collider& other, bool enter)>;

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();

  Vec3 gravity{0, -9.81f, 0};
  LayerMatrix& Layers() { return layers_; }
  const LayerMatrix& Layers() const { return layers_; }
  // A check on the world's memory of what changed: when set, every step re-reads
  // every collider and every body's parts, every shape that moved is built afresh,
  // and the ray index is made afresh, as if nothing were remembered between steps. Slow; the trace-identity test plays every
  // level both ways and expects the same trace.
  bool rereadAll = false;

  // One simulation step of `dt` seconds: integrate, collide, resolve, then report
  // trigger entry and exit through `sink` (exits first, each call for both sides).
  // A still collider is read again only when its transform (or a parent's) was
  // written since the last step, so one that nobody moves costs nothing; its own
  // values (size, centre, radius) are read when it is added and whenever its
  // transform is written. The rest of the cost follows the bodies and what is near
  // them.
  void Step(float dt, const TriggerSink& sink);
  // Exit calls for overlaps that ended because a collider was destroyed this frame;
  // the frame loop calls it before destroyed memory is reclaimed.
  void FlushRemoved(const TriggerSink& sink);

  // Nearest hit along `direction` (normalised here) within `maxDistance`, against
  // colliders whose layer is in `layerMask`. Triggers are hit too. A ray that starts
  // inside a collider does not hit that collider. Shapes are taken as their
  // transforms stand now; a still collider that moved far since the last step is
  // found at its new place once a step has passed. Costs a walk of the still
  // colliders' tree plus a test of each body collider.
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
               RaycastHit* hit) const;

  // One registered collider, as Raycast tests it (see Collider::Raycast).
  bool RaycastCollider(const Collider& c, Vec3 origin, Vec3 direction, float maxDistance,
                       RaycastHit* hit) const;

  // Bookkeeping called by the components.
  void Add(Collider* c);
  void Remove(Collider* c);
  void Add(Rigidbody* b);
  void Remove(Rigidbody* b);
  int ColliderCount() const;
  int BodyCount() const;

 private:
  friend class Collider;  // reads the shapes the world holds
  struct Impl;
  std::unique_ptr<Impl> impl_;
  LayerMatrix layers_;
};

}  // namespace engine
