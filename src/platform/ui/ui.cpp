// Canvas scaling, anchored rectangles and the slider's fill.
#include "platform/ui/ui.h"

#include <algorithm>

namespace engine {

// Works out canvas scale, rectangles and slider fill from plain fields, keeping no cached layout.
// SetValue writes the fill's anchorMax, which RectIn turns into a width when next asked. A 1920 x
// 1080 window on the default reference scales by min(1.78, 0.5625) = 0.5625; a reference without a
// positive size gives 1, avoiding a division by zero.
float Canvas::ScaleFor(int width, int height) const {
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  return std::min(width / referenceResolution.x, height / referenceResolution.y);
}

// With default fields in a 1080 x 1920 parent, both anchors meet at (540, 960) and the result is
// (490, 910, 100, 100).
Vec4 RectTransform::RectIn(Vec4 parentRect) const {
  Vec2 origin(parentRect.x, parentRect.y);
  Vec2 extent(parentRect.z, parentRect.w);
  Vec2 lo = origin + anchorMin * extent;
  Vec2 hi = origin + anchorMax * extent;
  Vec2 size = hi - lo + sizeDelta;
  // The pivot sits at the anchors' reference point plus the anchored position.
  Vec2 pivotAt = lo + (hi - lo) * pivot + anchoredPosition;
  Vec2 corner = pivotAt - size * pivot;
  return {corner.x, corner.y, size.x, size.y};
}

float Slider::NormalizedValue() const {
  // An empty or reversed range reads as 0 and avoids dividing by zero.
  if (maxValue <= minValue) return 0;
  return Clamp01((value_ - minValue) / (maxValue - minValue));
}

void Slider::SetValue(float v) {
  // The value is stored before the fill is looked up, so a slider without the child objects still
  // works as a number. A reversed range pins it to minValue.
  value_ = maxValue >= minValue ? Clamp(v, minValue, maxValue) : minValue;
  GameObject* o = gameObject();
  if (!o) return;
  Transform* area = o->transform()->Find("FillArea");
  Transform* fill = area ? area->Find("Fill") : nullptr;
  if (RectTransform* rect = fill ? fill->gameObject()->GetComponent<RectTransform>() : nullptr)
    rect->anchorMax.x = NormalizedValue();
}

}  // namespace engine
