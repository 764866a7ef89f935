// The physics world's state, shared by the files that carry out a step.
//
// Colliders and bodies are kept in registration order; every list that decides an
// outcome (pairs, contacts, trigger events) is sorted by registration numbers, never
// by addresses, so a run repeats bit for bit.
//
// A step:
//  1. drop what was removed since the last step (keeping the order);
//  2. claim colliders for bodies: a walk of each body's subtree, stopping at children
//     that carry a body of their own, gives the nearest-body rule and, on the way
//     down, whether each body collider is shown (skipped while no parent, shown
//     state, collider or body changed anywhere; after a change of parent or shown
//     state only the colliders that joined or left a body are read afresh);
//  3. re-read the world shapes of the body colliders and of the still colliders
//     whose transforms were written since the last step (a matrix compare when
//     nothing moved); still colliders that moved are moved in the tree. A still
//     collider nobody wrote costs nothing;
//  4. contacts of dynamic bodies, solve, integrate, write the poses back;
//  5. re-read the body colliders and find trigger overlaps at the new poses; report
//     exits, then entries.
// Still colliders are checked for being shown only when something comes near them.
#pragma once

#include "platform/physics/broadphase.h"
#include "platform/physics/narrowphase.h"
#include "platform/physics/physics.h"
#include "platform/physics/solver.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace engine {

struct ShapeParams {
  Vec3 center{0, 0, 0};
  Vec3 size{0, 0, 0};
  float radius = 0, height = 0;
  int direction = 1;
  bool operator==(const ShapeParams&) const = default;
};

struct ColliderProxy {
  Collider* collider = nullptr;
  Transform* transform = nullptr;
  uint64_t seq = 0;  // registration number
  phys::ShapeKind kind = phys::ShapeKind::Box;
  bool alive = true;
  // The shape as last read, and what it was read from.
  Mat4 matrix{0.0f};
  ShapeParams params;
  bool read = false;
  phys::Shape shape;
  phys::Aabb aabb;
  Vec3 reach{0, 0, 0};  // a box's or a sphere's phys::BoundsReach, kept for moves
  uint64_t reads = 0;   // times the shape was made or moved
  // phys::Volume of the shape, and phys::Inertia for the mass `inertiaMass`: both
  // follow from the axes and extents alone, so they stand until the shape is built
  // again (a body's parts rarely turn or grow; they move with it every step).
  float volume = 0;
  float inertiaMass = -1;
  phys::Mat3 inertia{0.0f};
  bool solid = false;
  // The owning body (index into bodies) or -1 for a still collider.
  int body = -1;
  int claim = -1;
  int treeLeaf = -1;
  // Shown in the hierarchy, as of `activeStamp`.
  bool active = true;
  uint32_t activeStamp = 0;
};

struct BodyProxy {
  Rigidbody* rb = nullptr;
  Transform* transform = nullptr;
  uint64_t seq = 0;
  bool alive = true;
  bool active = false;   // shown this step
  bool dynamic = false;  // shown and not kinematic
  int solver = 0;        // index into the solver's bodies (0: none)
  Vec3 position{0, 0, 0};
  Quat rotation{1, 0, 0, 0};
  Vec3 com{0, 0, 0};
  Vec3 lastPosition{0, 0, 0};  // for a kinematic body's velocity
  bool hasLast = false;
  int firstCollider = 0, colliderCount = 0;  // range of bodyColliders
  uint8_t nearWait = 0;  // steps before its sweep shortcut is tried again
};

struct OverlapRecord {
  uint64_t a = 0, b = 0;  // registration numbers, a < b
  Collider* ca = nullptr;
  Collider* cb = nullptr;
  bool entered = false;  // entry delivered
};

struct TriggerEvent {
  Collider* a;
  Collider* b;
  uint64_t sa, sb;  // their registration numbers
  bool enter;
};

struct CachedContact {
  uint64_t a = 0, b = 0;
  int count = 0;
  Vec3 local[4];  // point in the frame of a's body (the world when a is still)
  float normalImpulse[4] = {0, 0, 0, 0};
  Vec3 friction{0, 0, 0};
  float twist = 0;
};

// Watched slots queued for a later read, each at most once (a flag per slot says
// whether it is in): room for every slot is made when the slot is, so adding one is
// a store, made several times a frame for every stacked piece.
class SlotQueue {
 public:
  void Reserve(size_t slots) {
    if (items_.size() < slots) items_.resize(std::max(slots, 2 * items_.size()));
  }
  void Push(int slot) { items_[count_++] = slot; }
  void Clear() { count_ = 0; }
  const int* begin() const { return items_.data(); }
  const int* end() const { return items_.data() + count_; }

 private:
  std::vector<int> items_;
  size_t count_ = 0;
};

struct PhysicsWorld::Impl final : TransformWatcher {
  std::vector<ColliderProxy> proxies;
  std::vector<BodyProxy> bodies;
  std::vector<int> bodyColliders;  // proxies that belong to a body, in claim order
  // Still colliders added since the last step: scene data sets their sizes after
  // they attach, so rays test them directly until a step has placed them right.
  std::vector<int> added;
  phys::AabbTree tree;
  uint64_t nextSeq = 1;
  uint32_t stamp = 1;
  bool compactNeeded = false;
  // PhysicsWorld::rereadAll as of the last step or ray: a moved shape is then built
  // afresh, never moved from what was kept, and inertia is worked out every step.
  bool rebuildShapes = false;
  uint64_t compactions = 0;  // times proxies were renumbered
  // GameObject::LayerWrites() when the tree's leaves last had their layers read.
  uint64_t treeLayerWrites = ~0ull;

  // What changed since the last step. Every collider's transform is watched: per
  // slot, the colliders on that object; a slot whose transform was written is queued
  // once. The claim is made again when a collider or a body came or went; after a
  // change of parent or shown state anywhere (Transform::HierarchyCount) the bodies'
  // subtrees are walked again, and the rest is read only when their parts changed.
  std::vector<std::vector<Collider*>> slotColliders;
  // Per slot: queued for the next step (kStepQueued), for the next ray (kRayQueued).
  static constexpr uint8_t kStepQueued = 1, kRayQueued = 2;
  std::vector<uint8_t> queued;
  std::vector<int> freeSlots;
  SlotQueue movedSlots, rayMovedSlots;
  bool structureChanged = true;
  uint64_t claimedHierarchy = 0;
  // Reclaim's scratch: the list and each body's range as the last walk left them,
  // and the colliders that joined or left a body since.
  std::vector<int> lastBodyColliders, changedHands;
  std::vector<std::pair<int, int>> lastRanges;
  // Told of every write, several times a frame for each stacked piece: one flag byte
  // read when the slot is queued for both already, two stores when it is not.
  void Moved(int slot) override {
    uint8_t& q = queued[static_cast<size_t>(slot)];
    if (q == (kStepQueued | kRayQueued)) return;
    if (!(q & kRayQueued)) rayMovedSlots.Push(slot);
    if (!(q & kStepQueued)) movedSlots.Push(slot);
    q = kStepQueued | kRayQueued;
  }
  // True when no write has moved `p`'s transform since the proxy was last read: a
  // slot leaves the queue only once a step has read every collider on it, and any
  // write puts it back. Its matrix then stands as read, to the bit.
  bool Unwritten(const ColliderProxy& p) const {
    const Transform* t = p.transform;
    return p.read && t->Watcher() == this &&
           !(queued[static_cast<size_t>(t->WatchSlot())] & kStepQueued);
  }
  // Bumped whenever bodyColliders changes (a claim, a compaction, an added collider).
  uint64_t bodyListVersion = 0;

  std::vector<OverlapRecord> overlaps;  // sorted by (a, b)
  std::vector<TriggerEvent> removedExits;
  std::vector<CachedContact> contacts;  // sorted by (a, b)

  // Scratch, kept to avoid allocating every step.
  std::vector<phys::SolverBody> solverBodies;
  std::vector<phys::ContactConstraint> constraints;
  std::vector<CachedContact> nextContacts;
  std::vector<OverlapRecord> nextOverlaps;
  std::vector<std::pair<int, int>> pairs;
  std::vector<phys::Aabb> boxes;  // per body collider: its (swept) box this pass
  std::vector<phys::Aabb> bodyBoxes;  // per body: the union of its colliders' boxes
  std::vector<char> bodyBoxHolds;     // per body: each part's box there holds its own
  std::vector<char> usable, present, triggerOf;
  std::vector<int> owner, layerOf;
  std::vector<int> nearBodies;  // the bodies near the one whose colliders are paired
  // Per body collider: the box it asked the tree with this step and the answers.
  std::vector<phys::Aabb> queried;
  std::vector<int> firstCandidate, endCandidate, candidates;
  std::vector<TriggerEvent> events, enters, delivering;
  // Per collider of the body SweepFraction looks at: the ray it casts.
  struct Sweep {
    Vec3 from, dir;
    float length, inner;
    int layer;
  };
  std::vector<Sweep> sweeps;

  // Ray casts (raycast.cpp): the body colliders in order of the bottom of their world
  // boxes, as their transforms stand. Made afresh when the list of body colliders
  // changes; otherwise only the entries whose transforms were written since are read
  // again and moved to their place.
  struct RayEntry {
    float minY = 0, maxY = 0;
    int proxy = -1;
    bool read = false, solid = false;
    uint64_t reads = 0;  // the proxy's `reads` when this entry was made from it
  };
  // Whether entry `e` still has `p`'s solidity and height range, to the bit.
  static bool KeepsRange(const RayEntry& e, const ColliderProxy& p);
  std::vector<RayEntry> rayIndex;
  std::vector<int> rayPos;              // per proxy: its entry, or -1
  uint64_t rayListVersion = ~0ull;      // bodyListVersion the index was made from
  float rayReach = 0;                   // at least the tallest entry
  // The layers of the body colliders, for rays that can meet none of them (the
  // character's radar looks for pieces on the track, never at the stack).
  uint32_t bodyLayers = 0;
  uint64_t bodyLayersList = ~0ull, bodyLayersWrites = ~0ull;
  uint32_t BodyLayers(bool afresh);

  // world_sync.cpp
  void Compact();
  void Claim();
  bool Reclaim();
  void WalkBodies();
  void Walk(GameObject* go, int body, bool active);
  bool HasOwnBody(const GameObject* go) const;
  bool Refresh(ColliderProxy& p);
  void RefreshAll();
  void RefreshMoved();
  void ForgetMoved();
  void RefreshBodyColliders();
  void WatchCollider(Collider* c);
  void UnwatchCollider(Collider* c);
  void PlaceInTree(int index);
  void SyncTreeLayers();
  bool IsActive(ColliderProxy& p);
  // world_step.cpp
  void PrepareBodies(float dt, Vec3 gravity);
  void FindPairs(float dt, bool triggers, const LayerMatrix& layers);
  phys::Aabb CandidateBox(int first, int end) const;
  bool QuietRun(size_t first, size_t end) const;
  void BuildContacts(float dt, const LayerMatrix& layers);
  void Integrate(float dt, const LayerMatrix& layers);
  float SweepFraction(BodyProxy& b, Vec3 comMove, Quat q, const LayerMatrix& layers);
  bool NothingNear(const BodyProxy& b, Vec3 comMove) const;
  void UpdateOverlaps(const LayerMatrix& layers);
  void QueueRemovedExits(uint64_t seq);
  // raycast.cpp
  void SyncRayIndex(bool afresh);
  void RebuildRayIndex();
  void PlaceRayEntry(size_t k);
  bool ReadRayEntry(RayEntry& e, bool unwritten);
  bool RayProxy(const ColliderProxy& p, Vec3 origin, Vec3 dir, float maxT, float* t,
                Vec3* n) const;
};

// What a component is to the physics, by the kind its engine class gives it (a
// subclass of a collider or body is one too): asked of every component of every
// body's subtree each step, so it is a switch on a byte, not a type test.
enum class PhysicsRole { None, Box, Sphere, Capsule, Body };
inline PhysicsRole RoleOf(const Component& c) {
  switch (c.Kind()) {
    case ComponentKind::BoxCollider:
      return PhysicsRole::Box;
    case ComponentKind::SphereCollider:
      return PhysicsRole::Sphere;
    case ComponentKind::CapsuleCollider:
      return PhysicsRole::Capsule;
    case ComponentKind::Rigidbody:
      return PhysicsRole::Body;
    default:
      return PhysicsRole::None;
  }
}

// The shape of a registered collider from its matrix and own values.
bool BuildShape(phys::ShapeKind kind, const Mat4& m, const ShapeParams& p, phys::Shape* out);

// Inline: it runs for every collider every step.
inline ShapeParams ReadParams(const Collider* c, phys::ShapeKind kind) {
  ShapeParams p;
  p.center = c->center;
  switch (kind) {
    case phys::ShapeKind::Box:
      p.size = static_cast<const BoxCollider*>(c)->size;
      break;
    case phys::ShapeKind::Sphere:
      p.radius = static_cast<const SphereCollider*>(c)->radius;
      break;
    case phys::ShapeKind::Capsule: {
      auto* cc = static_cast<const CapsuleCollider*>(c);
      p.radius = cc->radius;
      p.height = cc->height;
      p.direction = cc->direction;
      break;
    }
  }
  return p;
}

// ReadParams(c, kind) == p, without making the values: asked of every moved collider
// at every read, and of every piece by its rays and bounds.
inline bool SameParams(const Collider* c, phys::ShapeKind kind, const ShapeParams& p) {
  if (!(c->center == p.center)) return false;
  switch (kind) {
    case phys::ShapeKind::Box:
      return static_cast<const BoxCollider*>(c)->size == p.size && p.radius == 0 &&
             p.height == 0 && p.direction == 1;
    case phys::ShapeKind::Sphere:
      return static_cast<const SphereCollider*>(c)->radius == p.radius && p.size == Vec3(0) &&
             p.height == 0 && p.direction == 1;
    case phys::ShapeKind::Capsule: {
      auto* cc = static_cast<const CapsuleCollider*>(c);
      return cc->radius == p.radius && cc->height == p.height && cc->direction == p.direction &&
             p.size == Vec3(0);
    }
  }
  return false;
}

// A collider's layer as a bit of a layer mask.
inline uint32_t LayerBit(const Collider* c) { return 1u << (c->gameObject()->Layer() & 31); }

// Bitwise: cheaper than comparing floats, and a change from -0 to 0 only costs a
// needless rebuild. The first `columns` columns (all four: the whole matrix), read
// as 64-bit words, two floats at a time.
inline bool SameBits(const Mat4& a, const Mat4& b, int columns = 4) {
  // memcpy rather than std::bit_cast: the web toolchain's library lacks it.
  static_assert(sizeof(Mat4) == 8 * sizeof(uint64_t));
  const auto* pa = reinterpret_cast<const unsigned char*>(&a);
  const auto* pb = reinterpret_cast<const unsigned char*>(&b);
  uint64_t diff = 0;
  for (int i = 0; i < 2 * columns; ++i) {
    uint64_t x, y;
    std::memcpy(&x, pa + 8 * i, sizeof x);
    std::memcpy(&y, pb + 8 * i, sizeof y);
    diff |= x ^ y;
  }
  return diff == 0;
}

}  // namespace engine
