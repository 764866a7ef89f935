// Walks the canvases of a world into a flat draw list (see ui_layout.h).
#include "platform/ui/ui_layout.h"

#include "platform/render/render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

namespace {

bool UnderAnotherCanvas(const GameObject* o) {
  for (const Transform* p = o->transform()->Parent(); p; p = p->Parent())
    if (p->gameObject()->GetComponent<Canvas>()) return true;
  return false;
}

Vec4 gSafeInsets{0, 0, 0, 0};

bool StretchedOver(const RectTransform* rt) {
  return rt && rt->anchorMin == Vec2(0, 0) && rt->anchorMax == Vec2(1, 1);
}

}  // namespace

void SetScreenSafeInsets(Vec4 insets) {
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(insets[i]) || insets[i] < 0) insets[i] = 0;
  gSafeInsets = insets;
}

Vec4 ScreenSafeInsets() { return gSafeInsets; }

namespace {

// What one shown object brings to the layout: the rectangle that places it and what
// it draws, with its parent's place in the list (its canvas's children have none).
struct Node {
  const RectTransform* rect;
  const Image* image;
  const Text* text;
  const Camera* camera;
  size_t parent;
};
constexpr size_t kTopLevel = SIZE_MAX;

// The shown trees of the outermost shown canvases of a world, in its order, each
// depth first in child order: found by a walk over every object and a look-up of each
// object's components (the most of a layout's work). Kept while no object or
// component is made, no parent or shown state changes, and every object and
// component found lives (ids are never reused, so a live id means the pointer
// beside it is still good). Only the rectangles, which move freely, are worked out
// on every layout.
struct ShownTrees {
  struct Tree {
    const Canvas* canvas;
    Node root;                   // the canvas's own object
    size_t first = 0, last = 0;  // its nodes in `nodes`
  };
  const World* world = nullptr;
  uint64_t nextId = 0, hierarchy = 0;
  std::vector<Tree> trees;
  std::vector<Node> nodes;
  std::vector<uint64_t> ids;  // of every canvas, object and component above
  size_t elements = 0;        // what a layout lists
  // Scratch of each layout: the trees by sorting order, each node's rectangle in
  // canvas units.
  std::vector<const Tree*> order;
  std::vector<Vec4> rects;

  bool Holds(const World& w) const {
    if (world != &w || nextId != NextId() || hierarchy != Transform::HierarchyCount())
      return false;
    return std::all_of(ids.begin(), ids.end(), [](uint64_t id) { return IsAlive(id); });
  }

  void Find(const World& w) {
    world = &w;
    nextId = NextId();
    hierarchy = Transform::HierarchyCount();
    trees.clear();
    nodes.clear();
    ids.clear();
    elements = 0;
    for (const GameObject* o : w.Objects()) {
      if (o->IsDestroyed() || !o->ActiveInHierarchy()) continue;
      const Canvas* c = o->GetComponent<Canvas>();
      // A canvas inside another is laid out as part of the outer one.
      if (!c || UnderAnotherCanvas(o)) continue;
      ids.push_back(c->Id());
      Tree tree{c, Look(o, kTopLevel)};
      tree.first = nodes.size();
      for (const Transform* child : o->transform()->Children()) Add(child, kTopLevel);
      tree.last = nodes.size();
      trees.push_back(tree);
    }
  }

 private:
  Node Look(const GameObject* o, size_t parent) {
    Node n{o->GetComponent<RectTransform>(),
           o->GetComponent<Image>(),
           o->GetComponent<Text>(),
           o->GetComponent<Camera>(),
           parent};
    ids.push_back(o->Id());
    for (const Component* c : {static_cast<const Component*>(n.rect),
                               static_cast<const Component*>(n.image),
                               static_cast<const Component*>(n.text),
                               static_cast<const Component*>(n.camera)})
      if (c) ids.push_back(c->Id());
    elements += (n.image != nullptr) + (n.text != nullptr) + (n.camera != nullptr);
    return n;
  }
  void Add(const Transform* t, size_t parent) {
    const GameObject* o = t->gameObject();
    if (!o->ActiveSelf() || o->IsDestroyed()) return;
    const size_t at = nodes.size();
    nodes.push_back(Look(o, parent));
    for (const Transform* child : t->Children()) Add(child, at);
  }
};

void Emit(const Node& n, Vec4 rect, float scale, std::vector<UiElement>& out) {
  if (n.image) out.push_back({rect, scale, n.image, nullptr});
  if (n.text) out.push_back({rect, scale, nullptr, n.text});
  if (n.camera) out.push_back({rect, scale, nullptr, nullptr, n.camera});
}

}  // namespace

std::vector<UiElement> LayoutUi(const World& world, int width, int height) {
  static ShownTrees shown;
  if (!shown.Holds(world)) shown.Find(world);
  auto& order = shown.order;
  order.clear();
  for (const auto& t : shown.trees) order.push_back(&t);
  std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
    return a->canvas->sortingOrder < b->canvas->sortingOrder;
  });
  // The safe rectangle in pixels; margins that would leave less than half the
  // screen are taken as a fault of whoever reported them and left out.
  Vec4 in = gSafeInsets;
  if (in.x + in.z > width * 0.5f) in.x = in.z = 0;
  if (in.y + in.w > height * 0.5f) in.y = in.w = 0;
  const float safeW = width - in.x - in.z, safeH = height - in.y - in.w;
  std::vector<UiElement> out;
  out.reserve(shown.elements);
  auto& rects = shown.rects;
  rects.resize(shown.nodes.size());
  for (const ShownTrees::Tree* tree : order) {
    float scale = tree->canvas->ScaleFor(static_cast<int>(safeW), static_cast<int>(safeH));
    if (scale <= 0) continue;
    Vec4 screen(0, 0, width / scale, height / scale);
    Vec4 safe(in.x / scale, in.y / scale, safeW / scale, safeH / scale);
    Emit(tree->root, screen * scale, scale, out);
    for (size_t i = tree->first; i < tree->last; ++i) {
      const Node& n = shown.nodes[i];
      Vec4 parent = n.parent != kTopLevel ? rects[n.parent]
                    : StretchedOver(n.rect) ? screen
                                            : safe;
      Vec4 rect = n.rect ? n.rect->RectIn(parent) : parent;
      rects[i] = rect;
      Emit(n, rect * scale, scale, out);
    }
  }
  return out;
}

}  // namespace engine
