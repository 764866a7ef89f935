// Materials: the per-property texture transform.
#include "platform/render/render.h"

namespace engine {

Vec2 Material::GetTextureOffset(const std::string& property) const {
  auto it = textures.find(property);
  return it == textures.end() ? Vec2(0, 0) : it->second.offset;
}

ViewSettings& CurrentViewSettings() {
  static ViewSettings settings;
  return settings;
}

}  // namespace engine
