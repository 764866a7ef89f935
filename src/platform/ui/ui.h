// User interface: a screen-space canvas with a reference resolution of 1080 x 1920
// (portrait), scaled to the window; anchored rectangles, images, text and sliders.
//
// A UI object is a GameObject with a RectTransform; its Transform is not used for
// placement. Positions are in canvas units, origin at the anchor point.
#pragma once

#include "platform/scene/scene.h"

#include <string>

namespace engine {

class Canvas : public Component {
  ENGINE_COMPONENT(Canvas)
  Vec2 referenceResolution{1080, 1920};
  // Canvases are drawn in rising order (ties in creation order): a fade curtain
  // that must cover the game's own interface sits higher.
  int sortingOrder = 0;
  // Scale from canvas units to pixels for a screen of this size: the smaller of the
  // width and height ratios, so the whole portrait layout always fits (a screen
  // taller than the reference matches by width, a wider one by height).
  float ScaleFor(int width, int height) const;
};

class RectTransform : public Component {
  ENGINE_COMPONENT(RectTransform)
  Vec2 anchorMin{0.5f, 0.5f};  // fractions of the parent rectangle
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};  // pivot relative to the anchors, canvas units
  Vec2 sizeDelta{100, 100};     // size beyond the anchors' span, canvas units
  Vec2 pivot{0.5f, 0.5f};

  // The rectangle in the parent's rectangle (x, y, width, height), canvas units.
  Vec4 RectIn(Vec4 parentRect) const;
};

class Image : public Component {
  ENGINE_COMPONENT(Image)
  Color color{1, 1, 1, 1};
  std::string sprite;  // "" plain, "rounded", "circle"
};

class Text : public Component {
  ENGINE_COMPONENT(Text)
  std::string text;
  float fontSize = 64;  // canvas units
  Color color{1, 1, 1, 1};
  int alignment = 0;  // -1 left, 0 centre, 1 right
  // A soft drop shadow under the letters; fully transparent draws none.
  Color shadowColor{0, 0, 0, 0};
};

// A horizontal slider. Its fill is the RectTransform of the child "FillArea"/"Fill";
// its anchorMax.x follows the normalised value.
class Slider : public Component {
  ENGINE_COMPONENT(Slider)
  float minValue = 0;
  float maxValue = 1;

  float Value() const { return value_; }
  // Clamped to [minValue, maxValue]; moves the fill.
  void SetValue(float v);
  float NormalizedValue() const;

 private:
  float value_ = 0;
};

}  // namespace engine
