// Builds without the GL renderer (the sanitizer preset) have no offscreen pictures.
#include "platform/render/render.h"

namespace engine {

bool RenderScreenshot(World&, int, int, const std::string&, std::string* error) {
  if (error) *error = "this build has no renderer";
  return false;
}

std::unique_ptr<Renderer> MakeGlRenderer(unsigned) { return MakeNullRenderer(); }

}  // namespace engine
