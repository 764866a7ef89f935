// The renderer of headless runs: draws nothing.
#include "platform/render/render.h"

namespace engine {

namespace {

class NullRenderer : public Renderer {
 public:
  void Render(World& /*world*/, int /*width*/, int /*height*/) override {}
};

}  // namespace

std::unique_ptr<Renderer> MakeNullRenderer() { return std::make_unique<NullRenderer>(); }

}  // namespace engine
