// The static collider tree: insertion by least surface-area growth, removal, and
// AVL-style rotations that keep the height near log2 of the leaf count (so the
// fixed query stacks of broadphase.h never run out).
#include "platform/physics/broadphase.h"

#include <algorithm>
#include <cassert>

namespace engine::phys {

int AabbTree::Allocate() {
  if (freeList_ < 0) {
    nodes_.push_back(Node{});
    return static_cast<int>(nodes_.size()) - 1;
  }
  int id = freeList_;
  freeList_ = nodes_[id].parent;
  nodes_[id] = Node{};
  return id;
}

void AabbTree::Free(int node) {
  nodes_[node].height = -1;
  nodes_[node].parent = freeList_;
  freeList_ = node;
}

int AabbTree::Insert(const Aabb& box, int user, uint32_t layers) {
  int leaf = Allocate();
  nodes_[leaf].box = box;
  nodes_[leaf].user = user;
  nodes_[leaf].layers = layers;
  InsertLeaf(leaf);
  ++leaves_;
  return leaf;
}

void AabbTree::Remove(int leaf) {
  assert(leaf >= 0 && nodes_[leaf].IsLeaf());
  RemoveLeaf(leaf);
  Free(leaf);
  --leaves_;
}

void AabbTree::Move(int leaf, const Aabb& box) {
  RemoveLeaf(leaf);
  nodes_[leaf].box = box;
  InsertLeaf(leaf);
}

void AabbTree::SetLayers(int leaf, uint32_t layers) {
  assert(leaf >= 0 && nodes_[leaf].IsLeaf());
  nodes_[leaf].layers = layers;
  for (int i = nodes_[leaf].parent; i >= 0; i = nodes_[i].parent) {
    Node& n = nodes_[i];
    n.layers = nodes_[n.child1].layers | nodes_[n.child2].layers;
  }
}

void AabbTree::InsertLeaf(int leaf) {
  if (root_ < 0) {
    root_ = leaf;
    nodes_[leaf].parent = -1;
    return;
  }
  // Walk down towards the sibling whose union with the leaf costs least.
  Aabb box = nodes_[leaf].box;
  int index = root_;
  while (!nodes_[index].IsLeaf()) {
    const Node& n = nodes_[index];
    float area = n.box.SurfaceArea();
    float combined = n.box.Union(box).SurfaceArea();
    float cost = 2.0f * combined;
    float inherit = 2.0f * (combined - area);
    auto childCost = [&](int c) {
      const Node& cn = nodes_[c];
      float grown = cn.box.Union(box).SurfaceArea();
      return cn.IsLeaf() ? grown + inherit : grown - cn.box.SurfaceArea() + inherit;
    };
    float cost1 = childCost(n.child1), cost2 = childCost(n.child2);
    if (cost < cost1 && cost < cost2) break;
    index = cost1 <= cost2 ? n.child1 : n.child2;
  }
  int sibling = index;
  int oldParent = nodes_[sibling].parent;
  int parent = Allocate();
  nodes_[parent].parent = oldParent;
  nodes_[parent].box = nodes_[sibling].box.Union(box);
  nodes_[parent].height = nodes_[sibling].height + 1;
  nodes_[parent].child1 = sibling;
  nodes_[parent].child2 = leaf;
  nodes_[sibling].parent = parent;
  nodes_[leaf].parent = parent;
  if (oldParent < 0) {
    root_ = parent;
  } else if (nodes_[oldParent].child1 == sibling) {
    nodes_[oldParent].child1 = parent;
  } else {
    nodes_[oldParent].child2 = parent;
  }
  Refit(parent);
}

void AabbTree::RemoveLeaf(int leaf) {
  if (leaf == root_) {
    root_ = -1;
    return;
  }
  int parent = nodes_[leaf].parent;
  int grand = nodes_[parent].parent;
  int sibling = nodes_[parent].child1 == leaf ? nodes_[parent].child2 : nodes_[parent].child1;
  if (grand < 0) {
    root_ = sibling;
    nodes_[sibling].parent = -1;
    Free(parent);
    return;
  }
  if (nodes_[grand].child1 == parent)
    nodes_[grand].child1 = sibling;
  else
    nodes_[grand].child2 = sibling;
  nodes_[sibling].parent = grand;
  Free(parent);
  Refit(grand);
}

void AabbTree::Refit(int node) {
  for (int i = node; i >= 0; i = nodes_[i].parent) {
    i = Balance(i);
    Node& n = nodes_[i];
    n.box = nodes_[n.child1].box.Union(nodes_[n.child2].box);
    n.height = 1 + std::max(nodes_[n.child1].height, nodes_[n.child2].height);
    n.layers = nodes_[n.child1].layers | nodes_[n.child2].layers;
  }
}

// Rotates node `a` when one child is more than one level taller; returns the node
// that now stands where `a` stood.
int AabbTree::Balance(int a) {
  Node& A = nodes_[a];
  if (A.IsLeaf() || A.height < 2) return a;
  int b = A.child1, c = A.child2;
  int balance = nodes_[c].height - nodes_[b].height;
  if (balance > -2 && balance < 2) return a;
  // Lift the taller child `up` over `a`; `keep` is `a`'s other child.
  int up = balance > 0 ? c : b;
  Node& U = nodes_[up];
  int f = U.child1, g = U.child2;
  U.child1 = a;
  U.parent = A.parent;
  A.parent = up;
  if (U.parent < 0)
    root_ = up;
  else if (nodes_[U.parent].child1 == a)
    nodes_[U.parent].child1 = up;
  else
    nodes_[U.parent].child2 = up;
  // The taller grandchild stays under `up`, the shorter moves under `a`.
  int stay = nodes_[f].height > nodes_[g].height ? f : g;
  int move = stay == f ? g : f;
  U.child2 = stay;
  if (balance > 0)
    A.child2 = move;
  else
    A.child1 = move;
  nodes_[move].parent = a;
  A.box = nodes_[A.child1].box.Union(nodes_[A.child2].box);
  A.height = 1 + std::max(nodes_[A.child1].height, nodes_[A.child2].height);
  A.layers = nodes_[A.child1].layers | nodes_[A.child2].layers;
  U.box = A.box.Union(nodes_[stay].box);
  U.height = 1 + std::max(A.height, nodes_[stay].height);
  U.layers = A.layers | nodes_[stay].layers;
  return up;
}

}  // namespace engine::phys
