// A look-up the hazards share: a renderer's material by slot. A missing renderer or slot is bad scene data and throws
// engine::SceneError naming the class, the object and the field.
#pragma once

#include "platform/render/render.h"
#include "platform/scene/scene.h"

#include <string_view>

namespace game::hazards {

// The own copy of material `index` (0 to 2) of the renderer on `object`.
inline engine::Material* NeedMaterial(const engine::Behaviour& owner, engine::GameObject* object,
                                      int index, const char* field) {
  static const char* const kSlot[] = {"material 0", "material 1", "material 2", "material"};
  auto* renderer = owner.Need<engine::MeshRenderer>(object, field);
  engine::Material* material = renderer->GetMaterial(index);
  if (!material) owner.FailMissing(object, kSlot[index >= 0 && index < 3 ? index : 3], field);
  return material;
}

}  // namespace game::hazards
