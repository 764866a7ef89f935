// The OpenGL ES 3 / WebGL2 renderer: the 3D pass, then the interface over it.
#include "platform/render/draw_list.h"
#include "platform/render/gl/scene_pass.h"
#include "platform/render/gl/ui_pass.h"

#include <vector>

namespace engine {

namespace {

class GlRenderer : public Renderer {
 public:
  explicit GlRenderer(GLuint target) : target_(target) {}
  void Render(World& world, int width, int height) override {
    if (width <= 0 || height <= 0) return;
    CollectFrame(world, width, height, &view_);
    // The scene pass binds the target itself (after its shadow map); the interface
    // draws into what it left bound.
    if (view_.hasCamera) {
      scene_.Draw(view_, width, height, target_);
    } else {
      glBindFramebuffer(GL_FRAMEBUFFER, target_);
      glViewport(0, 0, width, height);
      glClearColor(0.55f, 0.75f, 0.95f, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    DrawInterface(world, width, height, target_);
  }

 private:
  // The interface in its order; an inset camera's picture is drawn where it comes, over
  // what lies below it and under what follows (a fade curtain covers it).
  void DrawInterface(World& world, int width, int height, GLuint target) {
    std::vector<UiElement> elements = LayoutUi(world, width, height);
    size_t first = 0;
    for (size_t i = 0; i < elements.size(); ++i) {
      const UiElement& e = elements[i];
      if (!e.camera || !view_.hasCamera) continue;
      // Only the part of the rectangle on screen.
      Vec2 lo = glm::max(Vec2(e.rect.x, e.rect.y), Vec2(0)),
           hi = glm::min(Vec2(e.rect.x + e.rect.z, e.rect.y + e.rect.w), Vec2(width, height));
      if (hi.x - lo.x < 2 || hi.y - lo.y < 2) continue;
      if (!CollectInset(world, *e.camera, static_cast<int>(e.rect.z), static_cast<int>(e.rect.w),
                        view_, &inset_))
        continue;
      ui_.Draw(elements, first, i, width, height);
      first = i + 1;
      // The picture keeps the whole rectangle's framing; the part off screen is cut.
      scene_.Draw(inset_, e.rect, target);
      glViewport(0, 0, width, height);
    }
    ui_.Draw(elements, first, elements.size(), width, height);
  }

  GLuint target_;
  FrameView view_, inset_;
  gl::ScenePass scene_;
  gl::UiPass ui_;
};

}  // namespace

std::unique_ptr<Renderer> MakeGlRenderer(unsigned target) {
  return std::make_unique<GlRenderer>(target);
}

}  // namespace engine
