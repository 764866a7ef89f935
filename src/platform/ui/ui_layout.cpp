// Walks the canvases of a world into a flat draw list (see ui_layout.h).
#include "platform/ui/ui_layout.h"

#include "platform/render/render.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

void Emit(const GameObject* o, Vec4 rect, float scale, std::vector<UiElement>& out) {
  if (const Image* image = o->GetComponent<Image>()) out.push_back({rect, scale, image, nullptr});
  if (const Text* text = o->GetComponent<Text>()) out.push_back({rect, scale, nullptr, text});
  if (const Camera* camera = o->GetComponent<Camera>())
    out.push_back({rect, scale, nullptr, nullptr, camera});
}

// `parent` is in canvas units; the output is in pixels.
void Walk(const Transform* t, Vec4 parent, float scale, std::vector<UiElement>& out) {
  for (const Transform* child : t->Children()) {
    const GameObject* o = child->gameObject();
    if (!o->ActiveSelf() || o->IsDestroyed()) continue;
    const RectTransform* rt = o->GetComponent<RectTransform>();
    Vec4 rect = rt ? rt->RectIn(parent) : parent;
    Emit(o, rect * scale, scale, out);
    Walk(child, rect, scale, out);
  }
}

bool UnderAnotherCanvas(const GameObject* o) {
  for (const Transform* p = o->transform()->Parent(); p; p = p->Parent())
    if (p->gameObject()->GetComponent<Canvas>()) return true;
  return false;
}

Vec4 gSafeInsets{0, 0, 0, 0};

bool StretchedOver(const GameObject* o) {
  const RectTransform* rt = o->GetComponent<RectTransform>();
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

// The outermost shown canvases of a world in its order, found by a walk over every
// object (the most of a layout's work): kept while no object or component is made, no
// parent or shown state changes, and every canvas found lives (ids are never reused,
// so a live id means the pointer beside it is still good).
struct CanvasList {
  const World* world = nullptr;
  uint64_t nextId = 0, hierarchy = 0;
  std::vector<std::pair<const Canvas*, uint64_t>> canvases;

  bool Holds(const World& w) const {
    if (world != &w || nextId != NextId() || hierarchy != Transform::HierarchyCount())
      return false;
    return std::all_of(canvases.begin(), canvases.end(),
                       [](const auto& c) { return IsAlive(c.second); });
  }
  void Find(const World& w) {
    world = &w;
    nextId = NextId();
    hierarchy = Transform::HierarchyCount();
    canvases.clear();
    for (const GameObject* o : w.Objects()) {
      if (o->IsDestroyed() || !o->ActiveInHierarchy()) continue;
      const Canvas* c = o->GetComponent<Canvas>();
      // A canvas inside another is laid out as part of the outer one.
      if (c && !UnderAnotherCanvas(o)) canvases.push_back({c, c->Id()});
    }
  }
};

}  // namespace

std::vector<UiElement> LayoutUi(const World& world, int width, int height) {
  static CanvasList found;
  if (!found.Holds(world)) found.Find(world);
  std::vector<const Canvas*> canvases;
  for (const auto& c : found.canvases) canvases.push_back(c.first);
  std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
    return a->sortingOrder < b->sortingOrder;
  });
  // The safe rectangle in pixels; margins that would leave less than half the
  // screen are taken as a fault of whoever reported them and left out.
  Vec4 in = gSafeInsets;
  if (in.x + in.z > width * 0.5f) in.x = in.z = 0;
  if (in.y + in.w > height * 0.5f) in.y = in.w = 0;
  const float safeW = width - in.x - in.z, safeH = height - in.y - in.w;
  std::vector<UiElement> out;
  for (const Canvas* c : canvases) {
    float scale = c->ScaleFor(static_cast<int>(safeW), static_cast<int>(safeH));
    if (scale <= 0) continue;
    Vec4 screen(0, 0, width / scale, height / scale);
    Vec4 safe(in.x / scale, in.y / scale, safeW / scale, safeH / scale);
    Emit(c->gameObject(), screen * scale, scale, out);
    for (const Transform* child : c->gameObject()->transform()->Children()) {
      const GameObject* o = child->gameObject();
      if (!o->ActiveSelf() || o->IsDestroyed()) continue;
      const RectTransform* rt = o->GetComponent<RectTransform>();
      Vec4 parent = StretchedOver(o) ? screen : safe;
      Vec4 rect = rt ? rt->RectIn(parent) : parent;
      Emit(o, rect * scale, scale, out);
      Walk(child, rect, scale, out);
    }
  }
  return out;
}

}  // namespace engine
