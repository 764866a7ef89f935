// The OpenGL ES 3 / WebGL2 renderer: the 3D pass, then the interface over it.
#include "platform/render/draw_list.h"
#include "platform/render/gl/scene_pass.h"
#include "platform/render/gl/ui_pass.h"

namespace engine {

namespace {

class GlRenderer : public Renderer {
 public:
  void Render(World& world, int width, int height) override {
    if (width <= 0 || height <= 0) return;
    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    CollectFrame(world, width, height, &view_);
    if (view_.hasCamera) {
      scene_.Draw(view_, width, height, static_cast<GLuint>(target));
    } else {
      glViewport(0, 0, width, height);
      glClearColor(0.55f, 0.75f, 0.95f, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    ui_.Draw(LayoutUi(world, width, height), width, height);
  }

 private:
  FrameView view_;
  gl::ScenePass scene_;
  gl::UiPass ui_;
};

}  // namespace

std::unique_ptr<Renderer> MakeGlRenderer() { return std::make_unique<GlRenderer>(); }

}  // namespace engine
