// Interface motion: the hint's hand swings about where the scene put it, and a star
// stays at zero size until its banner has arrived, then pops to its own size.
#include "support/fixture.h"

#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const char* kScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
    {"name": "Hand", "components": [
      {"type": "RectTransform", "anchoredPosition": [70, -50], "sizeDelta": [10, 10]},
      {"type": "UI_Motion", "swingX": 200, "swingPeriod": 1.6}]},
    {"name": "Banner", "components": [
      {"type": "RectTransform", "anchoredPosition": [0, 1500], "sizeDelta": [900, 560]}],
     "children": [
      {"name": "Star", "components": [
        {"type": "RectTransform", "sizeDelta": [100, 100]},
        {"type": "UI_Motion", "popDelay": 0.2}]}]}]}]})";

TEST(UiMotion, TheHandSwingsAboutItsPlaceAndTheStarPopsOnceTheBannerIsIn) {
  testsupport::GameFixture f;
  f.Load(kScene);
  auto* hand = f.Get<engine::RectTransform>("Hand");
  auto* banner = f.Get<engine::RectTransform>("Banner");
  auto* star = f.Get<engine::RectTransform>("Star");
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 120; ++i) {
    f.Step();
    lo = std::min(lo, hand->anchoredPosition.x);
    hi = std::max(hi, hand->anchoredPosition.x);
    EXPECT_FLOAT_EQ(hand->anchoredPosition.y, -50);
    ASSERT_EQ(star->sizeDelta.x, 0) << "the banner is still off screen";
  }
  EXPECT_NEAR(lo, 70 - 200, 5);
  EXPECT_NEAR(hi, 70 + 200, 5);

  banner->anchoredPosition.y = 2;  // slid in, resting slightly short of 0
  f.StepSeconds(0.15);
  EXPECT_EQ(star->sizeDelta.x, 0) << "waits its delay";
  f.StepSeconds(0.3);
  EXPECT_GT(star->sizeDelta.x, 100) << "overshoots";
  f.StepSeconds(0.5);
  EXPECT_FLOAT_EQ(star->sizeDelta.x, 100);
  EXPECT_FLOAT_EQ(star->sizeDelta.y, 100);
}

}  // namespace
