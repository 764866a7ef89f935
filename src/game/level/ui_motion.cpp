// Motion for the interface's looks (see ui_motion.h).
#include "game/level/ui_motion.h"

#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>

namespace game {

void UI_Motion::Awake() {
  rect = NeedOwn<engine::RectTransform>("rect");
  if (engine::Transform* parent = transform()->Parent())
    parentRect = parent->gameObject()->GetComponent<engine::RectTransform>();
  restPosition = rect->anchoredPosition;
  restSize = rect->sizeDelta;
  if (popDelay >= 0) rect->sizeDelta = {0, 0};
}

void UI_Motion::Update() {
  const float dt = DeltaTime();
  if (swingX != 0 && swingPeriod > 0) {
    swingTime += dt;
    const float phase = 2 * engine::kPi * swingTime / swingPeriod;
    rect->anchoredPosition.x = restPosition.x + swingX * std::sin(phase);
  }
  if (popDelay < 0) return;
  if (popClock < 0) {
    if (!parentRect || std::fabs(parentRect->anchoredPosition.y) > popNear) return;
    popClock = 0;
  }
  popClock += dt;
  const float t = engine::Clamp01((popClock - popDelay) / std::max(popTime, 1e-3f));
  // Grows past its size by a fifth, then settles back: a pop rather than a fade.
  const float grow = t < 0.7f ? 1.2f * t / 0.7f : 1.2f - 0.2f * (t - 0.7f) / 0.3f;
  rect->sizeDelta = restSize * grow;
}

}  // namespace game
