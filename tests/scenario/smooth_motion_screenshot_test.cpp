// Smooth motion on a shipped level, drawn offscreen at the frame loop's render stage:
// frames come every 1/60 s and physics steps every 0.02 s, yet every drawn frame of a
// straight run moves on from the one before by about as much as the others; and a
// drawn run plays exactly as a headless one. Skipped where no EGL display is to be had.
#include "app/bot.h"
#include "support/game_at_scene.h"
#include "platform/data/data.h"
#include "platform/input/input.h"
#include "platform/render/egl/offscreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The engine's render stage, drawn offscreen; keeps the pixels when asked to.
class OffscreenStage : public engine::Renderer {
 public:
  void Render(engine::World& world, int width, int height) override {
    pixels.clear();
    ok = engine::RenderToPixels(world, width, height, keep ? &pixels : nullptr, &error) && ok;
  }
  bool keep = false;
  bool ok = true;
  std::string error;
  std::vector<uint8_t> pixels;
};

std::unique_ptr<engine::Engine> Level(int scene) { return testsupport::GameAtScene(scene); }

bool HaveOffscreenGl() {
  std::string error;
  return engine::OffscreenRenderer::Create(&error) != nullptr;
}

int ChangedPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int n = 0;
  for (size_t i = 0; i + 3 < a.size(); i += 4)
    n += std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 6;
  return n;
}

TEST(SmoothMotion, EveryDrawnFrameOfARunMovesOnAboutAsMuchAsTheOthers) {
  if (!HaveOffscreenGl()) GTEST_SKIP() << "no offscreen GL here";
  auto e = Level(1);
  // Pressed and held, never moved: a straight run down the middle, drawn from its
  // third second on (a drawn frame costs some 70 ms in software).
  for (int f = 0; f < 150; ++f) {
    if (f == 10) e->input().Set({true, {540, 800}});
    e->Step(kFrame);
  }
  OffscreenStage stage;
  stage.keep = true;
  e->SetRenderer(&stage, 135, 240);
  std::vector<std::vector<uint8_t>> frames;
  for (int f = 0; f < 12; ++f) {
    e->Step(kFrame);
    ASSERT_TRUE(stage.ok) << stage.error;
    frames.push_back(stage.pixels);
  }
  std::vector<int> changes;
  for (size_t i = 1; i < frames.size(); ++i) changes.push_back(ChangedPixels(frames[i - 1], frames[i]));
  std::vector<int> sorted = changes;
  std::sort(sorted.begin(), sorted.end());
  const int median = sorted[sorted.size() / 2];
  std::string all;
  for (int c : changes) all += std::to_string(c) + " ";
  SCOPED_TRACE("pixels changed from frame to frame: " + all);
  EXPECT_GT(median, 200);
  for (size_t i = 0; i < changes.size(); ++i) {
    EXPECT_GT(changes[i], 0) << "frame " << i + 1 << " repeats the one before";
    EXPECT_GE(changes[i] * 2, median) << "frame " << i + 1;
  }
}

// Everything a run records: the trace, and a snapshot of the world at the end. The
// bot plays the first level's start: the first touch, steering, pick-ups and the
// camera's height shifts. The screen size is the same either way (the pointer is in
// pixels); only the drawing differs.
std::string PlayRecorded(bool drawn) {
  auto e = Level(1);
  OffscreenStage stage;
  e->SetRenderer(drawn ? &stage : nullptr, 72, 128);
  std::string record;
  app::Bot bot(*e, "success", 3);
  auto botSink = e->trace().sink;
  e->trace().keepEvents = false;
  e->trace().sink = [&](const engine::TraceEvent& ev) {
    botSink(ev);
    record += engine::Trace::ToJson(ev) + "\n";
  };
  for (int f = 0; f < 150; ++f) {
    bot.BeforeFrame();
    e->Step(kFrame);
  }
  EXPECT_TRUE(stage.ok) << stage.error;
  return record + engine::SnapshotWorld(e->world()).dump() + "\n";
}

TEST(SmoothMotion, ADrawnRunPlaysExactlyAsAHeadlessOne) {
  if (!HaveOffscreenGl()) GTEST_SKIP() << "no offscreen GL here";
  const std::string headless = PlayRecorded(false);
  const std::string drawn = PlayRecorded(true);
  ASSERT_GT(headless.size(), 5000u);
  EXPECT_TRUE(drawn == headless) << "the drawn run differs from the headless one";
}

}  // namespace
