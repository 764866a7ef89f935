// Broadphase: a bounding-volume tree over the static colliders.
//
// A level holds hundreds to thousands of colliders, nearly all of them still, and a
// couple of dozen bodies. The still ones sit in this tree, which is changed only
// when one of them moves, appears or goes; each body collider then asks the tree
// for what its swept box touches, and each ray walks it, so a step's cost grows
// with the logarithm of the static count rather than with the count.
//
// The tree is the usual incremental one: a new leaf goes beside the sibling that
// grows the total surface area least, and rotations on the way up keep it balanced.
// Its shape depends only on the order of the calls, so results repeat run to run.
//
// Each node also holds the layers of the leaves under it, a bit per layer, so that a
// question about some layers only (a ray that looks for pieces on the track, a part
// that meets only some layers) passes over whole branches of the others. The answers
// are the leaves it would give without the layers, less those of no asked layer, in
// the same order.
#pragma once

#include "platform/physics/geometry.h"

#include <cstdint>
#include <vector>

namespace engine::phys {

class AabbTree {
 public:
  // Adds a leaf holding `user` on `layers` (a bit per layer); returns the leaf's id.
  int Insert(const Aabb& box, int user, uint32_t layers = ~0u);
  void Remove(int leaf);
  // Moves a leaf to a new box; the id stays.
  void Move(int leaf, const Aabb& box);
  const Aabb& Box(int leaf) const { return nodes_[leaf].box; }
  void SetUser(int leaf, int user) { nodes_[leaf].user = user; }
  uint32_t Layers(int leaf) const { return nodes_[leaf].layers; }
  void SetLayers(int leaf, uint32_t layers);
  int Height() const { return root_ < 0 ? 0 : nodes_[root_].height; }
  int LeafCount() const { return leaves_; }

  // Calls f(user) for every leaf on one of `layers` whose box overlaps `box`.
  template <class F>
  void Query(const Aabb& box, uint32_t layers, F&& f) const;
  template <class F>
  void Query(const Aabb& box, F&& f) const {
    Query(box, ~0u, f);
  }
  // Whether a leaf on one of `layers` overlaps `box` (Query finding any), stopping at
  // the first found.
  bool Any(const Aabb& box, uint32_t layers = ~0u) const {
    return Walk(box, layers, [](int) { return true; });
  }
  // Calls f(user, maxT) for every leaf on one of `layers` whose box the ray (unit
  // `dir`) reaches within *maxT; f may shorten *maxT to the nearest hit found so far.
  template <class F>
  void RayQuery(Vec3 origin, Vec3 dir, float* maxT, uint32_t layers, F&& f) const;
  template <class F>
  void RayQuery(Vec3 origin, Vec3 dir, float* maxT, F&& f) const {
    RayQuery(origin, dir, maxT, ~0u, f);
  }

 private:
  struct Node {
    Aabb box;
    int parent = -1;
    int child1 = -1, child2 = -1;  // -1 for a leaf
    int user = -1;
    int height = 0;  // 0 for a leaf; -1 when free
    uint32_t layers = 0;  // a leaf's own; a branch's: those of its leaves
    bool IsLeaf() const { return child1 < 0; }
  };
  int Allocate();
  void Free(int node);
  void InsertLeaf(int leaf);
  void RemoveLeaf(int leaf);
  int Balance(int a);
  void Refit(int node);

  std::vector<Node> nodes_;
  int root_ = -1;
  int freeList_ = -1;
  // The walk behind Query and Any: calls stop(user) for every leaf on one of `layers`
  // whose box overlaps `box`, until one returns true; true when one did.
  template <class F>
  bool Walk(const Aabb& box, uint32_t layers, F&& stop) const;

  int leaves_ = 0;
};

template <class F>
bool AabbTree::Walk(const Aabb& box, uint32_t layers, F&& stop) const {
  if (root_ < 0) return false;
  int stack[128];
  int top = 0;
  stack[top++] = root_;
  while (top > 0) {
    const Node& n = nodes_[stack[--top]];
    if (!(n.layers & layers) || !n.box.Overlaps(box)) continue;
    if (n.IsLeaf()) {
      if (stop(n.user)) return true;
    } else if (top + 2 <= 128) {
      stack[top++] = n.child2;
      stack[top++] = n.child1;
    }
  }
  return false;
}

template <class F>
void AabbTree::Query(const Aabb& box, uint32_t layers, F&& f) const {
  Walk(box, layers, [&f](int user) {
    f(user);
    return false;
  });
}

template <class F>
void AabbTree::RayQuery(Vec3 origin, Vec3 dir, float* maxT, uint32_t layers, F&& f) const {
  if (root_ < 0) return;
  Vec3 inv(1.0f / dir.x, 1.0f / dir.y, 1.0f / dir.z);
  int stack[128];
  int top = 0;
  stack[top++] = root_;
  while (top > 0) {
    const Node& n = nodes_[stack[--top]];
    if (!(n.layers & layers) || !RayAabb(n.box, origin, inv, *maxT)) continue;
    if (n.IsLeaf()) {
      f(n.user, maxT);
    } else if (top + 2 <= 128) {
      stack[top++] = n.child2;
      stack[top++] = n.child1;
    }
  }
}

}  // namespace engine::phys
