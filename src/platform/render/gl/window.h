// The game's window on the desktop (and, built with emscripten, its canvas in the
// browser): a GLFW window with an OpenGL ES 3 / WebGL2 context, the mouse as the
// pointer, Escape to close.
//
//   std::string error;
//   auto window = engine::Window::Open({}, &error);    // null: error says why
//   engine.input().SetSource(window->PointerSource());
//   auto renderer = engine::MakeGlRenderer();          // after Open: needs the context
//   while (!window->ShouldClose()) {
//     window->PollEvents();
//     window->FeedScreenSize(engine.input());
//     engine.SetRenderer(renderer.get(), window->Width(), window->Height());
//     engine.Step(1 / 60.0f);
//     window->SwapBuffers();
//   }
#pragma once

#include "platform/input/input.h"

#include <memory>
#include <string>

struct GLFWwindow;

namespace engine {

struct WindowOptions {
  int width = 540;  // portrait, in screen coordinates
  int height = 960;
  std::string title = "Airport Runner";
  bool resizable = true;
  int samples = 4;       // multisampling of the frame
  bool vsync = true;     // swap at the display's rate
  bool visible = true;
};

class Window {
 public:
  // Null with one line in `error` when there is no display or no GLES 3 context.
  static std::unique_ptr<Window> Open(const WindowOptions& options, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void PollEvents();
  bool ShouldClose() const;
  void RequestClose();
  void SwapBuffers();
  // The frame's size in pixels (the framebuffer, which may exceed the window's
  // size on high-density screens).
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Seconds since the window opened.
  double Time() const;

  // The pointer as of the last PollEvents: primary (left) button, position in
  // framebuffer pixels with the origin at the bottom left.
  PointerState Pointer() const { return pointer_; }
  // A source for engine::Input that reads this window's pointer.
  std::shared_ptr<InputSource> PointerSource();
  void FeedScreenSize(Input& input) const { input.SetScreenSize(width_, height_); }

 private:
  explicit Window(GLFWwindow* handle);
  GLFWwindow* handle_;
  int width_ = 0, height_ = 0;
  PointerState pointer_;
};

}  // namespace engine
