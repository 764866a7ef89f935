// The desktop window: opens with a GLES 3 context, draws a frame, closes on request
// (skipped without a display; run under xvfb-run to include it).
#include "platform/loop/loop.h"
#include "platform/render/gl/gl.h"
#include "platform/render/gl/window.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace engine;

namespace {

TEST(RenderWindow, DrawsFramesAndClosesOnRequest) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  WindowOptions options;
  options.width = 90;
  options.height = 160;
  options.visible = false;
  std::string error;
  auto window = Window::Open(options, &error);
  ASSERT_TRUE(window) << error;
  EXPECT_EQ(window->Width(), 90);
  EXPECT_EQ(window->Height(), 160);

  Engine engine;
  engine.input().SetSource(window->PointerSource());
  // Nothing but a full-screen orange image: the frame must come out orange.
  GameObject* canvas = engine.world().CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  GameObject* cover = engine.world().CreateObject("Cover", canvas->transform());
  auto* rt = cover->AddComponent<RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->sizeDelta = {0, 0};
  cover->AddComponent<Image>()->color = {1, 0.5f, 0, 1};
  auto renderer = MakeGlRenderer();
  for (int frame = 0; frame < 3 && !window->ShouldClose(); ++frame) {
    window->PollEvents();
    window->FeedScreenSize(engine.input());
    engine.SetRenderer(renderer.get(), window->Width(), window->Height());
    engine.Step(1 / 60.0f);
    unsigned char pixel[4] = {0, 0, 0, 0};
    glReadPixels(45, 80, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_NEAR(pixel[1], 128, 2);
    EXPECT_EQ(pixel[2], 0);
    window->SwapBuffers();
  }
  EXPECT_EQ(engine.input().ScreenWidth(), 90);
  EXPECT_FALSE(engine.input().PrimaryHeld());
  window->RequestClose();
  EXPECT_TRUE(window->ShouldClose());
}

}  // namespace
