// Motion for the interface's looks: the hint's hand slides to and fro, the win's stars
// pop in one by one. Presentation only: it moves its own rectangle and decides nothing.
#pragma once

#include "platform/scene/scene.h"

namespace engine {
class RectTransform;
}

namespace game {

// On an interface object. Each motion is off until the scene gives it a value.
class UI_Motion : public engine::Behaviour {
  ENGINE_COMPONENT(UI_Motion)

 public:
  // Slides left and right by this many canvas units about where the scene put it,
  // one full swing every `swingPeriod` seconds.
  float swingX = 0;
  float swingPeriod = 1.4f;
  // Waits at zero size until its parent rectangle has come within `popNear` canvas
  // units of its resting height (anchored y 0, where the banners slide to), then
  // after `popDelay` seconds grows to its size in `popTime` seconds, overshooting a
  // little. A negative delay means no pop.
  float popDelay = -1;
  float popNear = 30;
  float popTime = 0.28f;

  void Awake() override;
  void Update() override;

 private:
  engine::RectTransform* rect = nullptr;
  engine::RectTransform* parentRect = nullptr;
  engine::Vec2 restPosition{0, 0};
  engine::Vec2 restSize{0, 0};
  float swingTime = 0;
  float popClock = -1;  // seconds since the parent arrived; negative until then
};

}  // namespace game
