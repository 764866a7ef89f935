// Walks the canvases of a world into a flat draw list (see ui_layout.h).
#include "platform/ui/ui_layout.h"

#include "platform/render/render.h"

#include <algorithm>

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

}  // namespace

std::vector<UiElement> LayoutUi(const World& world, int width, int height) {
  std::vector<const Canvas*> canvases;
  for (const GameObject* o : world.Objects()) {
    if (o->IsDestroyed() || !o->ActiveInHierarchy()) continue;
    const Canvas* c = o->GetComponent<Canvas>();
    // A canvas inside another is laid out as part of the outer one.
    if (c && !UnderAnotherCanvas(o)) canvases.push_back(c);
  }
  std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
    return a->sortingOrder < b->sortingOrder;
  });
  std::vector<UiElement> out;
  for (const Canvas* c : canvases) {
    float scale = c->ScaleFor(width, height);
    if (scale <= 0) continue;
    Vec4 screen(0, 0, width / scale, height / scale);
    Emit(c->gameObject(), screen * scale, scale, out);
    Walk(c->gameObject()->transform(), screen, scale, out);
  }
  return out;
}

}  // namespace engine
