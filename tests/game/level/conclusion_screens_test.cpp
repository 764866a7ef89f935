// Banners and confetti, stepped frame by frame.
#include "game/level/conclusion_screens.h"

#include "support/fixture.h"

#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The banners wait on opposite sides, at y 1200 and -900, so they slide in opposite directions,
// and their x of 40 and -40 shows whether a slide leaves x alone. The confetti quantity of 6
// matches the six effects below it.
constexpr const char* kScreensScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "UI_ConclusionBanners"}],
   "children": [
     {"name": "Win", "components": [{"type": "RectTransform", "anchoredPosition": [40, 1200]}]},
     {"name": "Loose", "components": [{"type": "RectTransform", "anchoredPosition": [-40, -900]}]},
     {"name": "Slider", "components": [{"type": "RectTransform"}, {"type": "Slider"}]}]},
  {"name": "Burst", "components": [{"type": "Confetti", "confettiQuantity": 6}],
   "children": [
     {"name": "C0", "components": [{"type": "ParticleSystem"}]},
     {"name": "C1", "components": [{"type": "ParticleSystem"}]},
     {"name": "C2", "components": [{"type": "ParticleSystem"}]},
     {"name": "C3", "components": [{"type": "ParticleSystem"}]},
     {"name": "C4", "components": [{"type": "ParticleSystem"}]},
     {"name": "C5", "components": [{"type": "ParticleSystem"}]}]}]})";

struct ScreensTest : ::testing::Test {
  ScreensTest() {
    f.Load(kScreensScene);
    // One frame runs the first-frame steps before the components are used, and clearing the trace
    // afterwards leaves only what the test itself causes.
    f.Step();
    banners = f.Get<game::UI_ConclusionBanners>("Canvas");
    confetti = f.Get<game::Confetti>("Burst");
    f.trace().Clear();
  }
  engine::Vec2 Banner(const char* name) {
    auto* banner = f.Find("Canvas")->transform()->Find(name)->gameObject();
    return banner->GetComponent<engine::RectTransform>()->anchoredPosition;
  }
  // (seconds since `t0`, effect) of every burst played.
  std::vector<std::pair<double, std::string>> Bursts(double t0) {
    std::vector<std::pair<double, std::string>> out;
    // Other operations of the particle effects are skipped. The order of the trace is kept, so the
    // tests can compare sequences.
    for (auto& e : f.Events<engine::ParticleEvent>())
      if (e.As<engine::ParticleEvent>()->op == "play") out.emplace_back(e.time - t0, e.object);
    return out;
  }
  testsupport::GameFixture f;
  game::UI_ConclusionBanners* banners = nullptr;
  game::Confetti* confetti = nullptr;
};

TEST_F(ScreensTest, WinBannerSlidesToJustShortOfZeroAndHidesTheSlider) {
  banners->Win();
  // Checked before any frame is stepped: the slider has to go within the call itself.
  EXPECT_FALSE(f.Find("Canvas")->transform()->Find("Slider")->gameObject()->ActiveSelf());
  float last = Banner("Win").y;
  EXPECT_EQ(last, 1200.0f);  // the first write is the start value
  f.Step(30);
  // The slide takes one second, so a frame moves the banner 1200 / 60 = 20 units; the tolerance of
  // 25 allows for one frame either way.
  EXPECT_NEAR(Banner("Win").y, 600.0f, 25.0f);  // about halfway after half a second
  f.Step(60);
  const engine::Vec2 rest = Banner("Win");
  // The slide stops before its end value is written, so the banner rests slightly above 0 rather
  // than on it.
  EXPECT_GT(rest.y, 0.0f);
  EXPECT_LE(rest.y, 1200.0f / 60 + 0.01f);  // one frame's slide short of 0
  EXPECT_EQ(rest.x, 40.0f);
  EXPECT_EQ(Banner("Loose"), engine::Vec2(-40, -900));  // the other banner waits
}

TEST_F(ScreensTest, BothBannersSlideWhenBothAreCalledAndWinRestartsFromWhereItIs) {
  banners->Win();
  banners->Loose();
  f.Step(30);
  const float winHalfway = Banner("Win").y;
  EXPECT_LT(winHalfway, 700.0f);
  EXPECT_GT(Banner("Loose").y, -500.0f);
  banners->Win();
  // The restart takes the current height, about 600, as its new start and does not jump back to
  // 1200.
  EXPECT_EQ(Banner("Win").y, winHalfway);
  f.Step(30);
  // The restarted slide covers half of what was left, not of the whole way.
  EXPECT_NEAR(Banner("Win").y, winHalfway / 2, 20.0f);
  f.Step(60);
  EXPECT_GT(Banner("Win").y, 0.0f);
  // The last gap shrinks with the distance: about 600 / 60 = 10 units after the restart, against
  // 900 / 60 = 15 for the other banner, which ran its whole way undisturbed.
  EXPECT_LT(Banner("Win").y, 12.0f);
  EXPECT_LT(Banner("Loose").y, 0.0f);
  EXPECT_GT(Banner("Loose").y, -16.0f);
}

TEST_F(ScreensTest, PairsGoOffAtOnceAndEveryThreeTenths) {
  const double t0 = f.engine().Time();
  confetti->Activate(true);
  // Runs well past the last pair at 0.6 s, so the size check below would also catch bursts beyond
  // the sixth.
  f.StepSeconds(1.5);
  using B = std::pair<double, std::string>;
  const std::vector<B> expected = {{0.0, "C0"}, {0.0, "C1"}, {0.3, "C2"},
                                   {0.3, "C3"}, {0.6, "C4"}, {0.6, "C5"}};
  auto bursts = Bursts(t0);
  ASSERT_EQ(bursts.size(), expected.size());
  for (size_t i = 0; i < bursts.size(); ++i) {
    EXPECT_EQ(bursts[i].second, expected[i].second);
    EXPECT_NEAR(bursts[i].first, expected[i].first, 1e-3) << expected[i].second;
  }
  // One vibration per pair, not per effect.
  EXPECT_EQ(f.Count(engine::HapticsEvent{.ms = 20}), 3);
}

TEST_F(ScreensTest, SinglesStartAfterHalfASecondOneAFrame) {
  const double t0 = f.engine().Time();
  confetti->Activate(false);
  // Just short of the half second, to show that nothing goes off early.
  f.StepSeconds(0.45);
  EXPECT_TRUE(Bursts(t0).empty());
  f.StepSeconds(1);
  auto bursts = Bursts(t0);
  ASSERT_EQ(bursts.size(), 6u);
  for (size_t i = 0; i < bursts.size(); ++i) {
    EXPECT_EQ(bursts[i].second, "C" + std::to_string(i));
    // At 60 frames per second the effects are 1/60 s apart, so the last, C5, plays at 0.5 + 5 /
    // 60, about 0.583 s.
    EXPECT_NEAR(bursts[i].first, 0.5 + i / 60.0, 1e-3);
  }
  // Here each effect vibrates by itself, so six in place of the three for pairs.
  EXPECT_EQ(f.Count(engine::HapticsEvent{.ms = 20}), 6);
}

TEST_F(ScreensTest, ASecondActivateStartsOverFromTheFirstEffect) {
  const double t0 = f.engine().Time();
  confetti->Activate(true);
  f.StepSeconds(0.35);  // (0, 1) and (2, 3) have gone off
  const double t1 = f.engine().Time();
  // Called between the second pair at 0.3 s and the third at 0.6 s, while the first sequence is
  // still waiting.
  confetti->Activate(true);
  f.StepSeconds(1.5);
  std::vector<std::string> order;
  for (auto& [t, name] : Bursts(t0)) order.push_back(name);
  // C4 and C5 appear once only: the second call ends the first sequence, which would otherwise
  // have played them as well.
  EXPECT_EQ(order, (std::vector<std::string>{"C0", "C1", "C2", "C3", "C0", "C1", "C2", "C3",
                                             "C4", "C5"}));
  // Index 4 is the restarted C0, which goes off at the moment of the second call, with no wait
  // left over from the first.
  EXPECT_NEAR(Bursts(t0)[4].first, t1 - t0, 1e-6);
}

}  // namespace
