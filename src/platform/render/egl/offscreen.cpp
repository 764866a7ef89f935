// Offscreen rendering through EGL (see offscreen.h). The context draws into a 4x
// multisampled framebuffer that is resolved into a plain one before read-back, so
// screenshots have the same smooth edges as the window.
#include "platform/render/egl/offscreen.h"

#include "platform/render/gl/gl.h"
#include "platform/render/gl/png.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>

namespace engine {

// Owns an EGL context and the GL objects that turn a world into pixels. Create opens a State and
// hands it to the renderer; a State that fails half way is simply destroyed, as its destructor
// releases only what was made. Each Render makes the context current, fits the buffers to the
// size, draws multisampled, then resolves, reads back and flips the rows. RenderToPixels and
// RenderScreenshot go through one renderer kept for the process.
struct OffscreenRenderer::State {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;
  GLuint msaaFramebuffer = 0, msaaColor = 0, msaaDepth = 0;
  GLuint resolveFramebuffer = 0, resolveColor = 0;
  int width = 0, height = 0;
  std::unique_ptr<Renderer> renderer;

  ~State() {
    if (context != EGL_NO_CONTEXT) {
      // GL deletes act on the current context, and another renderer's may be current by now.
      eglMakeCurrent(display, surface, surface, context);
      // Reset here rather than left to the member's own destruction, which comes after this body,
      // when the context is already gone.
      renderer.reset();
      GLuint framebuffers[] = {msaaFramebuffer, resolveFramebuffer};
      GLuint renderbuffers[] = {msaaColor, msaaDepth, resolveColor};
      glDeleteFramebuffers(2, framebuffers);
      glDeleteRenderbuffers(3, renderbuffers);
      // A context that is still current is only marked for deletion, so it is released first.
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroyContext(display, context);
    }
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    // The display is one per process, shared by every renderer: terminating it would
    // end the others' contexts too (they would draw nothing), so the last one does it.
    if (display != EGL_NO_DISPLAY && --openDisplays == 0) eglTerminate(display);
  }

  // Counts the States whose display was opened: Open adds one right after OpenDisplay succeeds,
  // and the destructor takes one off under the same condition.
  static inline int openDisplays = 0;

  // Writes its message through `error` unchecked, so the pointer must not be null; Create passes a
  // string of its own.
  bool Open(std::string* error);
  void Resize(int w, int h);
};

namespace {

// Returns a display that is already initialized, or EGL_NO_DISPLAY. A surfaceless display that
// exists but fails to initialize falls through to the default one.
EGLDisplay OpenDisplay() {
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay) {
    EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
  }
  EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
  return EGL_NO_DISPLAY;
}

}  // namespace

bool OffscreenRenderer::State::Open(std::string* error) {
  display = OpenDisplay();
  if (display == EGL_NO_DISPLAY) {
    *error = "no EGL display (Mesa's surfaceless platform or a default display is needed)";
    return false;
  }
  // Counted before the steps that can still fail, since the destructor takes one off for every
  // State with a display.
  ++openDisplays;
  eglBindAPI(EGL_OPENGL_ES_API);
  // Neither depth nor samples are asked for: those belong to the framebuffers made in Resize, not
  // to the surface.
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE,    EGL_PBUFFER_BIT,
                                     EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
                                     EGL_RED_SIZE,        8,
                                     EGL_GREEN_SIZE,      8,
                                     EGL_BLUE_SIZE,       8,
                                     EGL_NONE};
  EGLConfig config;
  EGLint count = 0;
  // The call can succeed and still match nothing, hence the test of `count` as well.
  if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0) {
    *error = "no EGL configuration for OpenGL ES 3";
    return false;
  }
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                      EGL_NONE};
  context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT) {
    *error = "cannot create an OpenGL ES 3 context";
    return false;
  }
  // The frame goes to our own framebuffer; the tiny surface only makes the context
  // current where surfaceless contexts are not offered.
  const EGLint surfaceAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
  surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
  // A failed surface is not an error by itself: EGL_NO_SURFACE is passed on, and the call decides
  // whether the context can do without one.
  if (!eglMakeCurrent(display, surface, surface, context)) {
    *error = "cannot make the OpenGL ES 3 context current";
    return false;
  }
  // Only names are made here; storage and attachments come with the first Resize. The renderer can
  // keep the framebuffer's name because a change of size leaves it the same.
  glGenFramebuffers(1, &msaaFramebuffer);
  glGenFramebuffers(1, &resolveFramebuffer);
  glGenRenderbuffers(1, &msaaColor);
  glGenRenderbuffers(1, &msaaDepth);
  glGenRenderbuffers(1, &resolveColor);
  renderer = MakeGlRenderer(msaaFramebuffer);
  return true;
}

// Width and height start at 0 and Render refuses such sizes, so the first call always allocates.
// It leaves framebuffer 0 bound, so the caller has to bind its target afterwards.
void OffscreenRenderer::State::Resize(int w, int h) {
  if (w == width && h == height) return;
  width = w, height = h;
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // Colour and depth share this count, because a framebuffer whose attachments differ in samples
  // is incomplete.
  GLsizei samples = std::min(4, static_cast<int>(maxSamples));
  glBindRenderbuffer(GL_RENDERBUFFER, msaaColor);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, resolveColor);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

OffscreenRenderer::OffscreenRenderer(std::unique_ptr<State> state) : state_(std::move(state)) {}
OffscreenRenderer::~OffscreenRenderer() = default;

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::Create(std::string* error) {
  auto state = std::make_unique<State>();
  std::string message;
  if (!state->Open(&message)) {
    if (error) *error = message;
    return nullptr;
  }
  return std::unique_ptr<OffscreenRenderer>(new OffscreenRenderer(std::move(state)));
}

bool OffscreenRenderer::Render(World& world, int width, int height, std::vector<uint8_t>* rgba,
                               std::string* error) {
  State& s = *state_;
  // The upper bound also limits the read-back: 8192 x 8192 x 4 is 268435456 bytes, held twice
  // while the rows are flipped.
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
    if (error) *error = "bad picture size";
    return false;
  }
  eglMakeCurrent(s.display, s.surface, s.surface, s.context);
  s.Resize(width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, s.msaaFramebuffer);
  s.renderer->Render(world, width, height);
  // Without `rgba` the frame is only submitted, with no resolve and no wait for the GPU.
  if (!rgba) return true;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, s.msaaFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.resolveFramebuffer);
  // glReadPixels cannot read a multisampled framebuffer, so the samples are averaged into the
  // plain one first. Such a blit needs equal source and destination rectangles.
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, s.resolveFramebuffer);
  std::vector<uint8_t> bottomUp(static_cast<size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  const size_t row = static_cast<size_t>(width) * 4;
  rgba->resize(bottomUp.size());
  // GL returns the bottom row first: with a height of 3, output row 0 comes from row 2 and row 2
  // from row 0.
  for (int y = 0; y < height; ++y)
    std::copy_n(&bottomUp[(height - 1 - y) * row], row, &(*rgba)[y * row]);
  // Blending can leave any alpha in the target; the picture is made opaque.
  for (size_t i = 3; i < rgba->size(); i += 4) (*rgba)[i] = 255;
  return true;
}

bool RenderToPixels(World& world, int width, int height, std::vector<uint8_t>* rgba,
                    std::string* error) {
  // Declared before `shared`, whose initializer writes into it. Both are set once, so a failed
  // first attempt is not repeated: later calls return the same message.
  static std::string failure;
  static std::unique_ptr<OffscreenRenderer> shared = OffscreenRenderer::Create(&failure);
  if (!shared) {
    if (error) *error = failure;
    return false;
  }
  return shared->Render(world, width, height, rgba, error);
}

bool RenderScreenshot(World& world, int width, int height, const std::string& pngPath,
                      std::string* error) {
  std::vector<uint8_t> rgba;
  // The file is written only when the frame was rendered.
  return RenderToPixels(world, width, height, &rgba, error) &&
         gl::WritePng(pngPath, width, height, rgba, error);
}

}  // namespace engine
