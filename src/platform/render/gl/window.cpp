// The GLFW window (see window.h).
#include "platform/render/gl/window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdlib>

namespace engine {

namespace {

// Opens a GLFW window with an OpenGL ES 3 context and turns its mouse into a pointer in
// framebuffer pixels. Open starts GLFW, creates the window and polls once; after that, PollEvents
// refreshes the stored sizes and pointer, and the input source hands out that last snapshot
// whatever frame is asked for.
class WindowPointer : public InputSource {
 public:
  explicit WindowPointer(const Window* window) : window_(window) {}
  PointerState Sample(uint64_t /*frame*/) override { return window_->Pointer(); }

 private:
  // Not owned: the window must outlive every source made from it.
  const Window* window_;
};

void OnKey(GLFWwindow* w, int key, int /*scancode*/, int action, int /*mods*/) {
  // Raises the close flag only; the window lives on until its destructor runs.
  if (key == GLFW_KEY_ESCAPE && action == GLFW_PRESS) glfwSetWindowShouldClose(w, GLFW_TRUE);
}

GLFWwindow* Create(const WindowOptions& o, bool viaEgl) {
  // Hints persist between calls, so the second attempt starts from the defaults again.
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHint(GLFW_RESIZABLE, o.resizable ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_VISIBLE, o.visible ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_SAMPLES, o.samples);
#ifndef __EMSCRIPTEN__
  if (viaEgl) glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
#else
  (void)viaEgl;
#endif
  return glfwCreateWindow(o.width, o.height, o.title.c_str(), nullptr, nullptr);
}

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string* error) {
  if (!glfwInit()) {
    const char* display = std::getenv("DISPLAY");
    if (error)
      *error = (display && *display) ? std::string("cannot open the display ") + display
                                     : std::string("no display (DISPLAY is not set)");
    return nullptr;
  }
  // The native context API first; Mesa's EGL where GLX offers no ES 3 context.
  GLFWwindow* handle = Create(options, false);
  if (!handle) handle = Create(options, true);
  if (!handle) {
    if (error) *error = "cannot create a window with an OpenGL ES 3 context";
    // No Window exists yet whose destructor would shut GLFW down.
    glfwTerminate();
    return nullptr;
  }
  // The swap interval applies to the current context, so this comes first.
  glfwMakeContextCurrent(handle);
  glfwSwapInterval(options.vsync ? 1 : 0);
  glfwSetKeyCallback(handle, OnKey);
  std::unique_ptr<Window> w(new Window(handle));
  w->PollEvents();
  return w;
}

Window::Window(GLFWwindow* handle) : handle_(handle) {}

Window::~Window() {
  glfwDestroyWindow(handle_);
  // Shuts down GLFW as a whole, ending any other window too, so keep one Window at a time.
  glfwTerminate();
}

void Window::PollEvents() {
  glfwPollEvents();
  glfwGetFramebufferSize(handle_, &width_, &height_);
  int windowWidth = 0, windowHeight = 0;
  glfwGetWindowSize(handle_, &windowWidth, &windowHeight);
  double x = 0, y = 0;
  glfwGetCursorPos(handle_, &x, &y);
  // Cursor coordinates are screen units from the top left; the game wants pixels
  // from the bottom left.
  double sx = windowWidth > 0 ? static_cast<double>(width_) / windowWidth : 1;
  // A window of zero height gets factor 1 instead of a division by zero.
  double sy = windowHeight > 0 ? static_cast<double>(height_) / windowHeight : 1;
  // With a 540 x 960 window on a 1080 x 1920 framebuffer both factors are 2, so a cursor at (100,
  // 200) becomes (200, 1520).
  pointer_.position = {static_cast<float>(x * sx), static_cast<float>(height_ - y * sy)};
  pointer_.held = glfwGetMouseButton(handle_, GLFW_MOUSE_BUTTON_LEFT) == GLFW_PRESS;
}

bool Window::ShouldClose() const { return glfwWindowShouldClose(handle_); }
void Window::RequestClose() { glfwSetWindowShouldClose(handle_, GLFW_TRUE); }
void Window::SwapBuffers() { glfwSwapBuffers(handle_); }
double Window::Time() const { return glfwGetTime(); }

std::shared_ptr<InputSource> Window::PointerSource() {
  return std::make_shared<WindowPointer>(this);
}

}  // namespace engine
