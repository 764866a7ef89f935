// The interface pass keeps each element's quads from frame to frame and sends only
// what changed to the GPU. Whatever changed between frames, a renderer that drew the
// frames before must draw the picture a fresh renderer draws (skipped where no EGL
// display is to be had).
#include "platform/loop/loop.h"
#include "platform/render/egl/offscreen.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "support/ui_objects.h"
#include "platform/ui/ui_layout.h"

#include <gtest/gtest.h>

#include <functional>

using namespace engine;

namespace {

using testsupport::AddUi;

// Draws one interface scene with a renderer kept through a chain of changes and, after each
// change, with a renderer made just for that step. The kept one may carry quads over from earlier
// frames, while the new one has nothing to carry, so equal bytes show that nothing stale was left
// behind. Each picture is also compared with the step before, where the bytes must differ.
size_t DifferingBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Unequal sizes count as wholly different, which also keeps the loop inside both buffers. Going
  // from 270 by 480 to 240 by 520 at four bytes a pixel compares 518400 with 499200 bytes and
  // gives 518400.
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

TEST(RenderUiPass, EveryChangeBetweenFramesShowsAsAFreshRendererDrawsIt) {
  std::string error;
  auto kept = OffscreenRenderer::Create(&error);
  if (!kept) GTEST_SKIP() << "no offscreen GL here: " << error;

  Engine engine;
  World& w = engine.world();
  GameObject* cam = w.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<Camera>();
  GameObject* canvas = w.CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  GameObject* panel = AddUi(w, "Panel", canvas->transform(), {0.5f, 1}, {0, -200}, {800, 220});
  Image* panelImage = panel->AddComponent<Image>();
  panelImage->color = {1, 0.8f, 0.1f, 1};
  panelImage->sprite = "rounded";
  Text* title = AddUi(w, "Title", panel->transform(), {0.5f, 0.5f}, {0, 0}, {760, 200})
                    ->AddComponent<Text>();
  title->text = "LEVEL 9";
  title->fontSize = 110;
  title->color = {0.1f, 0.15f, 0.4f, 1};
  GameObject* badge = AddUi(w, "Badge", canvas->transform(), {0.5f, 0.5f}, {0, 0}, {300, 300});
  Image* badgeImage = badge->AddComponent<Image>();
  badgeImage->color = {0.2f, 0.6f, 0.9f, 1};
  GameObject* fill = AddUi(w, "Fill", canvas->transform(), {0, 0}, {0, 120}, {0, 60});
  RectTransform* fillRect = fill->GetComponent<RectTransform>();
  // The bar has no width of its own, so the spread of its anchors makes it: 0.3 of 270 pixels is
  // 81, and the later change to 0.8 makes it 216.
  fillRect->anchorMax = {0.3f, 0};
  fill->AddComponent<Image>()->color = {0.2f, 0.9f, 0.3f, 1};
  GameObject* score = AddUi(w, "Score", canvas->transform(), {0.5f, 0}, {0, 400}, {900, 160});
  Text* scoreText = score->AddComponent<Text>();
  scoreText->text = "70";
  scoreText->fontSize = 90;
  scoreText->shadowColor = {0, 0, 0, 0.5f};

  // Not const, because one of the cases changes them through its capture and the renders after it
  // must use the new size.
  int width = 270, height = 480;
  std::vector<uint8_t> before;
  // This frame fills what the renderer keeps and is the picture the first case must differ from.
  ASSERT_TRUE(kept->Render(w, width, height, &before, &error)) << error;

  // Each change on top of the ones before; every one must show in the picture.
  struct Case {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"a label grows longer (the quads after it move)", [&] { title->text = "LEVEL 10"; }},
      {"a label's colour alone", [&] { title->color = {0.7f, 0.1f, 0.1f, 1}; }},
      {"a bar's fill moves", [&] { fillRect->anchorMax.x = 0.8f; }},
      {"a shape changes", [&] { badgeImage->sprite = "circle"; }},
      {"an image turns transparent", [&] { panelImage->color.a = 0; }},
      {"an element is hidden", [&] { badge->SetActive(false); }},
      {"a label is emptied", [&] { title->text = ""; }},
      {"larger text asked for", [&] { CurrentViewSettings().largeText = true; }},
      {"a label comes back shorter", [&] { title->text = "GO"; }},
      {"a text is destroyed", [&] { w.Destroy(scoreText); }},
      {"the screen's safe margins", [&] { SetScreenSafeInsets({0, 30, 0, 60}); }},
      {"the screen's size", [&] { width = 240, height = 520; }},
      {"an element is shown again", [&] { badge->SetActive(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    std::vector<uint8_t> got, want;
    ASSERT_TRUE(kept->Render(w, width, height, &got, &error)) << error;
    // Made after the change and inside the loop, so that it has drawn no earlier state.
    auto fresh = OffscreenRenderer::Create(&error);
    ASSERT_TRUE(fresh && fresh->Render(w, width, height, &want, &error)) << error;
    EXPECT_NE(DifferingBytes(got, before), 0u) << "the change does not show: the case is empty";
    EXPECT_EQ(DifferingBytes(got, want), 0u) << "bytes unlike a fresh renderer's";
    before = std::move(got);
  }
  // These settings live outside the engine and would otherwise carry over into later tests of the
  // same process.
  CurrentViewSettings().largeText = false;
  SetScreenSafeInsets({0, 0, 0, 0});
}

}  // namespace
