// Interface objects for tests: an object with a RectTransform anchored at one point
// of its parent, placed and sized in canvas pixels.
//
//   GameObject* label = testsupport::AddUi(world, "Label", canvas->transform(),
//                                          {0.5f, 1}, {0, -40}, {300, 60});
#pragma once

#include "platform/scene/scene.h"
#include "platform/ui/ui.h"

namespace testsupport {

inline engine::GameObject* AddUi(engine::World& w, const char* name, engine::Transform* parent,
                                 engine::Vec2 anchor, engine::Vec2 position, engine::Vec2 size) {
  engine::GameObject* o = w.CreateObject(name, parent);
  auto* rt = o->AddComponent<engine::RectTransform>();
  rt->anchorMin = rt->anchorMax = anchor;
  rt->anchoredPosition = position;
  rt->sizeDelta = size;
  return o;
}

}  // namespace testsupport
