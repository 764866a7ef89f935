// Interface maths: canvas scale, anchored rectangles, the slider's fill, and the
// order and visibility of what gets drawn.
#include "platform/loop/loop.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_layout.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

// Rectangles are packed as x and y of the lower left corner, then width in z and height in w. The
// tolerance leaves room for expected values rounded to four decimals, such as 227.2917.
void ExpectRect(Vec4 got, Vec4 want) {
  EXPECT_NEAR(got.x, want.x, 1e-3f);
  EXPECT_NEAR(got.y, want.y, 1e-3f);
  EXPECT_NEAR(got.z, want.z, 1e-3f);
  EXPECT_NEAR(got.w, want.w, 1e-3f);
}

// The scale is the smaller of width / 1080 and height / 1920, so neither side overflows: 720x1920
// gives min(0.667, 1) = 0.667, and 1920x1080 gives min(1.78, 0.5625) = 0.5625.
TEST(UiLayout, CanvasScaleKeepsThePortraitLayoutOnScreen) {
  Canvas c;
  struct Case {
    int w, h;
    float scale;
  } cases[] = {
      {1080, 1920, 1},     {540, 960, 0.5f},   // the reference and half of it
      {1080, 2400, 1},     {720, 1920, 2.0f / 3},  // taller than 9:16: by width
      {1920, 1080, 0.5625f},                   // a landscape desktop: by height
  };
  for (const Case& k : cases) EXPECT_NEAR(c.ScaleFor(k.w, k.h), k.scale, 1e-5f) << k.w << "x" << k.h;
}

// Size is the anchor span times the parent's size plus sizeDelta; the pivot is the point of the
// rectangle that lands on the anchor plus the offset. For the top anchored case, the anchor is at
// y = 50 + 2000 = 2050, the offset takes it to 1750, and half the height of 200 below that gives a
// bottom edge of 1650.
TEST(UiLayout, RectFollowsAnchorsPivotAndPosition) {
  const Vec4 parent(100, 50, 1000, 2000);
  struct Case {
    const char* name;
    Vec2 anchorMin, anchorMax, position, size, pivot;
    Vec4 want;
  } cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {0.5f, 0.5f},
       {500, 1000, 200, 100}},
      {"top anchored, moved down", {0.5f, 1}, {0.5f, 1}, {0, -300}, {400, 200}, {0.5f, 0.5f},
       {400, 1650, 400, 200}},
      {"stretched with a margin", {0, 0}, {1, 1}, {0, 0}, {-40, -40}, {0.5f, 0.5f},
       {120, 70, 960, 1960}},
      {"left half fill", {0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f}, {100, 50, 500, 2000}},
      {"pivot at the bottom left", {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {100, 100}, {0, 0},
       {610, 1070, 100, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A bare component with no object or world is enough here, since the result depends on these
    // five fields and the parent rectangle passed in.
    RectTransform rt;
    rt.anchorMin = c.anchorMin;
    rt.anchorMax = c.anchorMax;
    rt.anchoredPosition = c.position;
    rt.sizeDelta = c.size;
    rt.pivot = c.pivot;
    ExpectRect(rt.RectIn(parent), c.want);
  }
}

// GoogleTest builds a new fixture for each test, so every scene starts with its own engine and
// world.
class UiScene : public ::testing::Test {
 protected:
  // With sizeDelta at zero the rectangle is exactly the span between its anchors. Equal anchors
  // therefore give an empty rectangle until the test sets a size.
  GameObject* Add(const char* name, Transform* parent, Vec2 anchorMin, Vec2 anchorMax) {
    GameObject* o = engine.world().CreateObject(name, parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->sizeDelta = {0, 0};
    return o;
  }
  Engine engine;
};

TEST_F(UiScene, SliderValueClampsAndMovesTheFill) {
  GameObject* slider = Add("Slider", nullptr, {0, 0}, {1, 1});
  GameObject* area = Add("FillArea", slider->transform(), {0, 0}, {1, 1});
  GameObject* fill = Add("Fill", area->transform(), {0, 0}, {0, 1});
  auto* s = slider->AddComponent<Slider>();
  auto* fillRect = fill->GetComponent<RectTransform>();
  s->minValue = 2;
  s->maxValue = 12;
  // With a range of 2 to 12 the fraction is (value - 2) / 10, so 4.5 gives 0.25, and 40 and -3
  // clamp to the ends. The order matters: the last row leaves the fill at 0.25, which the check
  // after the loop relies on.
  struct Case {
    float set, value, fraction;
  } cases[] = {{7, 7, 0.5f}, {12, 12, 1}, {40, 12, 1}, {-3, 2, 0}, {4.5f, 4.5f, 0.25f}};
  for (const Case& c : cases) {
    s->SetValue(c.set);
    EXPECT_FLOAT_EQ(s->Value(), c.value) << c.set;
    EXPECT_FLOAT_EQ(s->NormalizedValue(), c.fraction) << c.set;
    EXPECT_FLOAT_EQ(fillRect->anchorMax.x, c.fraction) << c.set;
  }
  // The fill is found below the area only: a direct child named "Fill" is not it.
  fill->transform()->SetParent(slider->transform());
  // The value goes to the maximum, which would move a connected fill to 1; staying at 0.25 shows
  // that the slider no longer reaches it.
  s->SetValue(12);
  EXPECT_FLOAT_EQ(fillRect->anchorMax.x, 0.25f);
}

TEST_F(UiScene, SliderWithoutFillOrRangeStillHoldsItsValue) {
  GameObject* slider = Add("Slider", nullptr, {0, 0}, {1, 1});
  auto* s = slider->AddComponent<Slider>();
  // Minimum and maximum are now equal, so 3 clamps to 0 and the fraction must come out as 0
  // instead of a division by zero.
  s->maxValue = 0;  // an empty range before the finish sets it
  s->SetValue(3);
  EXPECT_FLOAT_EQ(s->Value(), 0);
  EXPECT_FLOAT_EQ(s->NormalizedValue(), 0);
  s->maxValue = 10;
  s->SetValue(3);
  EXPECT_FLOAT_EQ(s->NormalizedValue(), 0.3f);
}

TEST_F(UiScene, LayoutDrawsShownTreesInOrderAndCanvasesBySortingOrder) {
  World& w = engine.world();
  GameObject* curtain = w.CreateObject("Curtain");
  // The curtain is created before the other canvas, so only its higher sorting order can put it
  // last in the output.
  curtain->AddComponent<Canvas>()->sortingOrder = 5;
  GameObject* cover = Add("Cover", curtain->transform(), {0, 0}, {1, 1});
  cover->AddComponent<Image>();

  GameObject* canvas = w.CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  GameObject* banner = Add("Win", canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f});
  banner->GetComponent<RectTransform>()->sizeDelta = {200, 100};
  banner->AddComponent<Image>();
  GameObject* label = Add("Label", banner->transform(), {0, 0}, {1, 1});
  label->AddComponent<Text>()->text = "WIN";
  GameObject* hidden = Add("Loose", canvas->transform(), {0, 0}, {1, 1});
  hidden->AddComponent<Image>();
  Add("Inside", hidden->transform(), {0, 0}, {1, 1})->AddComponent<Image>();
  // Hiding the parent must also drop "Inside", whose own flag is still on; otherwise the count
  // below would exceed three.
  hidden->SetActive(false);

  std::vector<UiElement> out = LayoutUi(w, 540, 960);
  ASSERT_EQ(out.size(), 3u);
  // The game's canvas first, its banner and then the banner's text; the curtain last.
  EXPECT_EQ(out[0].image, banner->GetComponent<Image>());
  // At scale 0.5 the 200x100 banner becomes 100x50, centred on (270, 480): 270 - 50 = 220 and 480
  // - 25 = 455.
  ExpectRect(out[0].rect, {220, 455, 100, 50});
  EXPECT_EQ(out[1].text, label->GetComponent<Text>());
  ExpectRect(out[1].rect, out[0].rect);
  EXPECT_EQ(out[2].image, cover->GetComponent<Image>());
  ExpectRect(out[2].rect, {0, 0, 540, 960});
  EXPECT_FLOAT_EQ(out[2].scale, 0.5f);

  canvas->SetActive(false);
  EXPECT_EQ(LayoutUi(w, 540, 960).size(), 1u);
}

// A notch and a home bar: the interface fits in what is left and keeps out of them,
// while a stretched background still fills the screen; margins that would leave
// less than half the screen, or are not numbers, are ignored.
TEST_F(UiScene, LayoutKeepsClearOfTheScreensUnsafeMargins) {
  World& w = engine.world();
  GameObject* canvas = w.CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  Add("Backdrop", canvas->transform(), {0, 0}, {1, 1})->AddComponent<Image>();
  GameObject* badge = Add("Badge", canvas->transform(), {0.5f, 1}, {0.5f, 1});
  badge->GetComponent<RectTransform>()->sizeDelta = {200, 100};
  // A pivot on the top edge makes the badge hang down from the top of the usable area, so its
  // rectangle shows both the shift and the new scale.
  badge->GetComponent<RectTransform>()->pivot = {0.5f, 1};
  badge->AddComponent<Image>();
  // For the notch row, 960 - 40 - 100 leaves 820 of height, so the scale is 820 / 1920 = 0.427.
  // The badge is then 42.7 high and its bottom is at 860 - 42.7 = 817.3. Two margins of 300 leave
  // 360, less than half of 960, so that row matches the one without margins.
  struct Case {
    const char* name;
    Vec4 insets;  // left, bottom, right, top
    float scale;
    Vec4 badge;
  } cases[] = {
      {"none", {0, 0, 0, 0}, 0.5f, {220, 910, 100, 50}},
      {"notch and home bar", {0, 40, 0, 100}, 0.4270833f, {227.2917f, 817.2917f, 85.4167f, 42.7083f}},
      {"rounded sides", {30, 0, 30, 0}, 0.4444444f, {225.5556f, 915.5556f, 88.8889f, 44.4444f}},
      {"more than half", {0, 300, 0, 300}, 0.5f, {220, 910, 100, 50}},
      {"not a number", {0, 0, 0, std::nanf("")}, 0.5f, {220, 910, 100, 50}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetScreenSafeInsets(k.insets);
    std::vector<UiElement> out = LayoutUi(w, 540, 960);
    ASSERT_EQ(out.size(), 2u);
    ExpectRect(out[0].rect, {0, 0, 540, 960});
    EXPECT_NEAR(out[1].scale, k.scale, 1e-5f);
    ExpectRect(out[1].rect, k.badge);
  }
  // The insets are set through a free function, not on this fixture's engine, so they are put back
  // to zero for tests that run later in the same process.
  SetScreenSafeInsets({0, 0, 0, 0});
}

}  // namespace

// Layouts one after another keep up with canvases made, given, hidden, moved under
// another canvas and destroyed (and reclaimed) between them.
TEST_F(UiScene, LayoutsOneAfterAnotherSeeEveryChangeOfTheCanvases) {
  World& w = engine.world();
  auto canvasWithImage = [&](const char* name) {
    GameObject* c = w.CreateObject(name);
    c->AddComponent<Canvas>();
    Add("Image", c->transform(), {0, 0}, {1, 1})->AddComponent<Image>();
    return c;
  };
  // Each image sits directly under its canvas object, so the name of the image's parent tells
  // which canvas it came from, in drawing order.
  auto images = [&] {
    std::vector<std::string> names;
    for (const UiElement& e : LayoutUi(w, 540, 960))
      names.push_back(e.image->gameObject()->transform()->Parent()->gameObject()->Name());
    return names;
  };
  using Names = std::vector<std::string>;
  GameObject* a = canvasWithImage("A");
  EXPECT_EQ(images(), Names{"A"});
  GameObject* b = canvasWithImage("B");
  EXPECT_EQ(images(), (Names{"A", "B"})) << "a canvas made";
  b->GetComponent<Canvas>()->sortingOrder = -1;
  EXPECT_EQ(images(), (Names{"B", "A"})) << "its order changed";
  b->SetActive(false);
  EXPECT_EQ(images(), Names{"A"}) << "a canvas hidden";
  b->SetActive(true);
  // B still has sorting order -1, yet comes after A's own image: a nested canvas takes its place
  // in the tree order.
  b->transform()->SetParent(a->transform());
  EXPECT_EQ(images(), (Names{"A", "B"})) << "moved under another: laid out as part of it";
  // Only the component is destroyed. Object A stays as B's parent, but its image has no canvas
  // above it any more and drops out.
  w.Destroy(a->GetComponent<Canvas>());
  b->GetComponent<Canvas>()->sortingOrder = 0;
  EXPECT_EQ(images(), Names{"B"}) << "the outer canvas gone, the inner stands alone";
  GameObject* plain = w.CreateObject("C");
  Add("Image", plain->transform(), {0, 0}, {1, 1})->AddComponent<Image>();
  EXPECT_EQ(images(), Names{"B"});
  plain->AddComponent<Canvas>();
  EXPECT_EQ(images(), (Names{"B", "C"})) << "an object given a canvas";
  w.Destroy(plain);
  // Stepping ends the frame and frees the objects, so a canvas list kept from the previous layout
  // would now hold dangling pointers.
  engine.Step(1.0f / 60);  // the destroyed objects are freed
  EXPECT_EQ(images(), Names{"B"}) << "a canvas destroyed";
}
