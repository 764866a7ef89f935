// Offscreen rendering of a tiny scene: what the picture must show, checked at known
// pixels (skipped where no EGL display is to be had).
#include "platform/loop/loop.h"
#include "platform/render/draw_list.h"
#include "platform/render/egl/offscreen.h"
#include "platform/render/gl/resources.h"
#include "platform/render/gl/png.h"
#include "platform/ui/ui.h"
#include "support/ui_objects.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

using namespace engine;

namespace {

constexpr int kWidth = 270, kHeight = 480;

struct Rgb {
  int r, g, b;
  int Luma() const { return (r * 3 + g * 6 + b) / 10; }
};

class Picture {
 public:
  Picture(std::vector<uint8_t> rgba, int w, int h) : rgba_(std::move(rgba)), w_(w), h_(h) {}
  // (x, y) in pixels from the bottom left, as the engine counts.
  Rgb At(int x, int y) const {
    const uint8_t* p = &rgba_[((h_ - 1 - y) * w_ + x) * 4];
    return {p[0], p[1], p[2]};
  }
  Rgb At(Vec2 p) const { return At(static_cast<int>(p.x), static_cast<int>(p.y)); }
  int Count(Vec4 rect, bool (*test)(Rgb)) const {
    int n = 0;
    for (int y = static_cast<int>(rect.y); y < rect.y + rect.w; ++y)
      for (int x = static_cast<int>(rect.x); x < rect.x + rect.z; ++x) n += test(At(x, y));
    return n;
  }

 private:
  std::vector<uint8_t> rgba_;
  int w_, h_;
};

// Pixels where two pictures of the same size differ.
int Differing(const Picture& a, const Picture& b, int w, int h) {
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Rgb p = a.At(x, y), q = b.At(x, y);
      n += p.r != q.r || p.g != q.g || p.b != q.b;
    }
  return n;
}

GameObject* AddPart(World& w, const char* name, Primitive shape, Vec3 size, Vec3 position,
                    Color color, bool transparent = false, const char* texture = "") {
  GameObject* o = w.CreateObject(name);
  o->transform()->SetPosition(position);
  auto* r = o->AddComponent<MeshRenderer>();
  r->parts.push_back({shape, size});
  r->materials.push_back({name, color, texture, transparent, {}});
  return o;
}

using testsupport::AddUi;

class RenderScreenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    World& w = engine.world();
    GameObject* cam = w.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>()->fieldOfView = 60;
    cam->transform()->SetPosition({0, 6, -9});
    cam->transform()->SetEulerAngles({28, 0, 0});
    GameObject* sun = w.CreateObject("Sun");
    sun->AddComponent<DirectionalLight>();
    sun->transform()->SetEulerAngles({40, -50, 0});

    ground = AddPart(w, "Ground", Primitive::Plane, {30, 0, 60}, {0, 0, 10}, {0.78f, 0.8f, 0.84f, 1});
    box = AddPart(w, "Red", Primitive::Box, {1.6f, 1.6f, 1.6f}, {2, 0.8f, 0},
                  {0.9f, 0.15f, 0.15f, 1});
    AddPart(w, "Glass", Primitive::Sphere, {1.4f, 1.4f, 1.4f}, {-2.2f, 0.7f, 0},
            {0.2f, 0.5f, 1, 0.45f}, true);
    belt = AddPart(w, "Belt", Primitive::Box, {1.6f, 0.2f, 6}, {-2.2f, 0.1f, 4.5f},
                   {0.5f, 0.55f, 0.6f, 1}, false, "belt");
    belt->GetComponent<MeshRenderer>()->materials[0].SetTextureOffset("_MainTex", {0, 0.3f});

    GameObject* burst = w.CreateObject("Confetti");
    burst->transform()->SetPosition({0, 2.5f, 2});
    confetti = burst->AddComponent<ParticleSystem>();

    GameObject* canvas = w.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* panel = AddUi(w, "Panel", canvas->transform(), {0.5f, 1}, {0, -200}, {800, 220});
    panel->AddComponent<Image>()->color = {1, 0.8f, 0.1f, 1};
    panel->GetComponent<Image>()->sprite = "rounded";
    GameObject* label = AddUi(w, "Label", panel->transform(), {0.5f, 0.5f}, {0, 0}, {760, 200});
    text = label->AddComponent<Text>();
    text->text = "LEVEL 12";
    text->fontSize = 120;
    text->color = {0.1f, 0.15f, 0.4f, 1};

    GameObject* slider = AddUi(w, "Slider", canvas->transform(), {0.5f, 0}, {0, 200}, {800, 60});
    slider->AddComponent<Image>()->color = {0.15f, 0.15f, 0.2f, 1};
    GameObject* area = AddUi(w, "FillArea", slider->transform(), {0, 0}, {0, 0}, {0, 0});
    auto* areaRect = area->GetComponent<RectTransform>();
    areaRect->anchorMax = {1, 1};
    GameObject* fill = AddUi(w, "Fill", area->transform(), {0, 0}, {0, 0}, {0, 0});
    fill->GetComponent<RectTransform>()->anchorMax = {0, 1};
    fill->AddComponent<Image>()->color = {0.2f, 0.9f, 0.3f, 1};
    auto* s = slider->AddComponent<Slider>();
    s->maxValue = 10;
    s->SetValue(5);
  }

  // Renders, keeps a PNG beside the test for a look, and returns the pixels.
  std::optional<Picture> Shoot(const std::string& name) {
    std::vector<uint8_t> rgba;
    std::string error;
    if (!RenderToPixels(engine.world(), kWidth, kHeight, &rgba, &error)) return std::nullopt;
    std::string path = (std::filesystem::temp_directory_path() / name).string();
    gl::WritePng(path, kWidth, kHeight, rgba, nullptr);
    return Picture(std::move(rgba), kWidth, kHeight);
  }

  // The world drawn by a renderer made for the purpose, that drew nothing before;
  // nothing when no second context is to be had.
  std::optional<Picture> FreshShot(std::string* error) {
    auto fresh = OffscreenRenderer::Create(error);
    std::vector<uint8_t> rgba;
    if (!fresh || !fresh->Render(engine.world(), kWidth, kHeight, &rgba, error))
      return std::nullopt;
    return Picture(std::move(rgba), kWidth, kHeight);
  }

  // Where a world point lands on the picture.
  Vec2 Project(Vec3 p) {
    FrameView v;
    CollectFrame(engine.world(), kWidth, kHeight, &v);
    Vec4 clip = v.projection * v.view * Vec4(p, 1);
    Vec2 ndc = Vec2(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * kWidth, (ndc.y * 0.5f + 0.5f) * kHeight};
  }

  Engine engine;
  GameObject* ground = nullptr;
  GameObject* box = nullptr;
  GameObject* belt = nullptr;
  ParticleSystem* confetti = nullptr;
  Text* text = nullptr;
};

#define SHOOT_OR_SKIP(var, name)                                         \
  auto var = Shoot(name);                                                \
  if (!var) GTEST_SKIP() << "no offscreen GL here";

TEST_F(RenderScreenshot, LitShadowedPrimitivesAndTheInterface) {
  SHOOT_OR_SKIP(pic, "render_scene.png");

  // The red box stands right of centre: the world reads left-handed on screen.
  Vec2 red = Project({2, 0.8f, 0});
  EXPECT_GT(red.x, kWidth / 2);
  Rgb boxColor = pic->At(red);
  EXPECT_GT(boxColor.r, 120);
  EXPECT_LT(boxColor.g, boxColor.r / 2);

  // The box's shadow falls away from the sun onto the ground, darker than open ground.
  Vec3 toGround = box->transform()->Position();
  Vec3 sunDir = QuatFromEuler({40, -50, 0}) * Vec3(0, 0, 1);
  Vec3 shadowPoint = toGround + sunDir * (toGround.y / -sunDir.y) * 1.4f;
  Rgb shadow = pic->At(Project(shadowPoint));
  Rgb lit = pic->At(Project({-4, 0, -2}));
  EXPECT_LT(shadow.Luma() + 30, lit.Luma()) << "shadow " << shadow.Luma() << " lit " << lit.Luma();

  // The glass sphere lets the ground through, tinted blue.
  Rgb glass = pic->At(Project({-2.2f, 0.7f, 0}));
  EXPECT_GT(glass.b, glass.r + 20);
  EXPECT_GT(glass.r, 60);

  // The yellow panel at the top, with dark text in its middle.
  float scale = static_cast<float>(kHeight) / 1920;
  Rgb panel = pic->At(static_cast<int>(kWidth / 2 - 380 * scale), static_cast<int>(kHeight - 200 * scale));
  EXPECT_GT(panel.r, 200);
  EXPECT_GT(panel.g, 160);
  EXPECT_LT(panel.b, 80);
  Vec4 textBox(kWidth / 2 - 300 * scale, kHeight - 260 * scale, 600 * scale, 120 * scale);
  int ink = pic->Count(textBox, [](Rgb c) { return c.b > c.r + 40 && c.r < 100; });
  int paper = pic->Count(textBox, [](Rgb c) { return c.r > 200 && c.b < 80; });
  EXPECT_GT(ink, 150);
  EXPECT_GT(paper, 150);

  // The slider at half: fill on the left half, the track's own colour on the right.
  int sliderY = static_cast<int>(200 * scale);
  Rgb left = pic->At(static_cast<int>(kWidth / 2 - 200 * scale), sliderY);
  Rgb right = pic->At(static_cast<int>(kWidth / 2 + 200 * scale), sliderY);
  EXPECT_GT(left.g, 180);
  EXPECT_LT(right.g, 60);
}

TEST_F(RenderScreenshot, ConfettiAndScrollingTextureShowUp) {
  SHOOT_OR_SKIP(before, "render_before.png");
  confetti->Play();
  for (int i = 0; i < 20; ++i) confetti->Simulate(1 / 60.0f);
  belt->GetComponent<MeshRenderer>()->materials[0].SetTextureOffset("_MainTex", {0, 0.36f});
  SHOOT_OR_SKIP(after, "render_confetti.png");

  // Confetti pieces in the burst's area that were not there before.
  Vec2 centre = Project({0, 3.5f, 2});
  Vec4 area(centre.x - 60, centre.y - 60, 120, 120);
  int changed = 0;
  for (int y = static_cast<int>(area.y); y < area.y + area.w; ++y)
    for (int x = static_cast<int>(area.x); x < area.x + area.z; ++x) {
      Rgb a = before->At(x, y), b = after->At(x, y);
      changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60;
    }
  EXPECT_GT(changed, 40);

  // The belt's stripes moved with the texture offset.
  Vec2 top = Project({-2.2f, 0.2f, 4.5f});
  int moved = 0;
  for (int dy = -15; dy <= 15; ++dy) {
    Rgb a = before->At(static_cast<int>(top.x), static_cast<int>(top.y) + dy);
    Rgb b = after->At(static_cast<int>(top.x), static_cast<int>(top.y) + dy);
    moved += std::abs(a.Luma() - b.Luma()) > 12;
  }
  EXPECT_GT(moved, 2);
}

// A renderer keeps what it worked out in earlier frames (where each mesh's instances
// lie in its instance buffer, which parts use which mesh and texture). Whatever the
// frames before were, the picture must be the one a fresh renderer draws.
TEST_F(RenderScreenshot, EarlierFramesLeaveNoTraceInThePicture) {
  World& w = engine.world();
  // First frame: two hundred crates, so that the instance buffer lays out a large region.
  std::vector<GameObject*> crates;
  for (int i = 0; i < 200; ++i) {
    crates.push_back(AddPart(w, "Crate", Primitive::Box, {0.3f, 0.3f, 0.3f},
                             {-4.5f + (i % 20) * 0.45f, 0.15f, 6 + (i / 20) * 0.6f},
                             {0.3f, 0.7f, 0.3f, 1}));
  }
  SHOOT_OR_SKIP(crowded, "render_crowded.png");
  // Then the crates gone (the regions are laid out afresh), the red box moved, and more
  // red boxes than its region held (it moves to a larger one), some of them checkered
  // (one mesh drawn in two batches).
  for (GameObject* c : crates) c->SetActive(false);
  box->transform()->SetPosition({2.5f, 0.8f, 1});
  for (int i = 0; i < 5; ++i) {
    AddPart(w, "Red", Primitive::Box, {1.6f, 1.6f, 1.6f}, {-3.0f + i * 1.8f, 0.8f, 8},
            {0.9f, 0.15f, 0.15f, 1}, false, i % 2 ? "checker" : "");
  }
  SHOOT_OR_SKIP(changed, "render_changed.png");
  SHOOT_OR_SKIP(again, "render_again.png");

  std::string error;
  auto want = FreshShot(&error);
  if (!want) GTEST_SKIP() << "no second offscreen context: " << error;

  struct Case {
    const char* name;
    const Picture& picture;
  };
  for (const Case& c :
       {Case{"the frame after the crates", *changed}, Case{"the frame after that", *again}}) {
    EXPECT_EQ(Differing(c.picture, *want, kWidth, kHeight), 0)
        << c.name << ": pixels unlike a fresh renderer's";
  }
  // The crates did show in the first frame: the case is not empty.
  EXPECT_GT(crowded->Count({0, 0, kWidth, kHeight},
                           [](Rgb c) { return c.g > c.r + 60 && c.g > c.b + 60; }), 200);
}

// The shadow pass leaves out what lies wholly beyond the shadow map. A mesh drawn both
// far down the track and near the camera is one batch: the near part's shadow stays.
TEST_F(RenderScreenshot, ACasterKeepsItsShadowBesideTwinsBeyondTheShadowMap) {
  World& w = engine.world();
  // Twins of the red box far ahead, then the box again near: the twins lead the batch.
  box->SetActive(false);
  for (int i = 0; i < 3; ++i)
    AddPart(w, "Far red", Primitive::Box, {1.6f, 1.6f, 1.6f}, {-4.0f + i * 4, 0.8f, 150},
            {0.9f, 0.15f, 0.15f, 1});
  Vec3 at = box->transform()->Position();
  AddPart(w, "Near red", Primitive::Box, {1.6f, 1.6f, 1.6f}, at, {0.9f, 0.15f, 0.15f, 1});
  SHOOT_OR_SKIP(pic, "render_far_twins.png");
  Vec3 sunDir = QuatFromEuler({40, -50, 0}) * Vec3(0, 0, 1);
  Rgb shadow = pic->At(Project(at + sunDir * (at.y / -sunDir.y) * 1.4f));
  Rgb lit = pic->At(Project({-4, 0, -2}));
  EXPECT_LT(shadow.Luma() + 30, lit.Luma()) << "shadow " << shadow.Luma() << " lit " << lit.Luma();
}

// The shadow map draws the casting batches of one mesh that follow one another as one
// draw. Two meshes, each in two textures (the checker made first, so it sorts first):
// the first's casters side by side in the order, the second's with a box that casts no
// shadow between them.
TEST_F(RenderScreenshot, ACastersBatchesDrawnTogetherLeaveOutTheBoxesThatCastNone) {
  World& w = engine.world();
  for (const char* name : {"Red", "Glass", "Belt"}) w.FindByName(name)->SetActive(false);
  struct Crate {
    Vec3 at;
    float size;
    const char* texture;
    bool casts;
  };
  const Crate crates[] = {{{-1.9f, 0.5f, -1.5f}, 1, "checker", true},
                          {{1.9f, 0.5f, -1.5f}, 1, "stripes", true},
                          {{-1.9f, 0.5f, 1.5f}, 1, "checker", false},
                          {{1.9f, 0.5f, 1.5f}, 0.9f, "checker", true},
                          {{-1.9f, 0.5f, 4.5f}, 0.9f, "stripes", false},
                          {{1.9f, 0.5f, 4.5f}, 0.9f, "stripes", true}};
  for (const Crate& c : crates) {
    GameObject* o = AddPart(w, "Crate", Primitive::Box, Vec3(c.size), c.at,
                            {0.9f, 0.9f, 0.9f, 1}, false, c.texture);
    o->GetComponent<MeshRenderer>()->castShadows = c.casts;
  }
  SHOOT_OR_SKIP(pic, "render_casters_together.png");
  // The sun comes from the right and behind: each shadow reaches out to the box's left.
  for (const Crate& c : crates) {
    Vec3 foot(c.at.x, 0, c.at.z);
    int shade = pic->At(Project(foot + Vec3(-0.8f, 0, 0.2f))).Luma();
    int lit = pic->At(Project(foot + Vec3(0.8f, 0, 0))).Luma();
    if (c.casts)
      EXPECT_LT(shade + 30, lit) << c.texture << " caster at " << c.at.x << ", " << c.at.z;
    else
      EXPECT_GT(shade + 10, lit) << c.texture << " non-caster at " << c.at.x << ", " << c.at.z;
  }
}

// A renderer lays a text out again only when it changed: after each change below, the
// picture is the one a fresh renderer draws.
TEST_F(RenderScreenshot, ATextChangedSinceTheLastFrameShowsAsAFreshRendererDrawsIt) {
  RectTransform* rect = text->gameObject()->GetComponent<RectTransform>();
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"the words", [&] { text->text = "LEVEL 13"; }},
      {"the size", [&] { text->fontSize = 90; }},
      {"the alignment", [&] { text->alignment = -1; }},
      {"the place", [&] { rect->anchoredPosition = {30, -20}; }},
      {"larger text chosen", [&] { CurrentViewSettings().largeText = true; }},
  };
  SHOOT_OR_SKIP(first, "render_text_first.png");
  for (const Change& c : changes) {
    c.apply();
    SHOOT_OR_SKIP(got, "render_text_changed.png");
    std::string error;
    auto want = FreshShot(&error);
    if (!want) GTEST_SKIP() << "no second offscreen context: " << error;
    EXPECT_EQ(Differing(*got, *want, kWidth, kHeight), 0)
        << c.what << ": pixels unlike a fresh renderer's";
  }
  CurrentViewSettings().largeText = false;
}

// Renderers share the process's EGL display: one going away must not end the others'.
TEST_F(RenderScreenshot, ARendererDrawsOnAfterAnotherIsGone) {
  std::string error;
  auto kept = OffscreenRenderer::Create(&error);
  if (!kept) GTEST_SKIP() << "no offscreen context: " << error;
  std::vector<uint8_t> before, after;
  ASSERT_TRUE(kept->Render(engine.world(), kWidth, kHeight, &before, &error)) << error;
  OffscreenRenderer::Create(&error).reset();
  ASSERT_TRUE(kept->Render(engine.world(), kWidth, kHeight, &after, &error)) << error;
  EXPECT_TRUE(before == after) << "the picture changed once another renderer was gone";
}

// Where two surfaces coincide, the one drawn first shows. The draw order must not hang
// on where a renderer's meshes happen to lie in memory or which it met first: a
// renderer that built the meshes in the other order draws the same picture.
TEST_F(RenderScreenshot, CoincidingSurfacesShowTheSameWhicheverMeshCameFirst) {
  World& w = engine.world();
  // A mat lying in the ground's own plane, with a mesh of its own.
  AddPart(w, "Mat", Primitive::Plane, {6, 0, 6}, {0, 0, 3}, {0.1f, 0.2f, 0.9f, 1});

  std::string error;
  auto fresh = OffscreenRenderer::Create(&error);
  auto other = fresh ? OffscreenRenderer::Create(&error) : nullptr;
  if (!other) GTEST_SKIP() << "no offscreen context: " << error;
  std::vector<uint8_t> want, got;
  ASSERT_TRUE(fresh->Render(w, kWidth, kHeight, &want, &error)) << error;
  ground->SetActive(false);  // the other renderer meets the mat's mesh first
  ASSERT_TRUE(other->Render(w, kWidth, kHeight, nullptr, &error)) << error;
  ground->SetActive(true);
  ASSERT_TRUE(other->Render(w, kWidth, kHeight, &got, &error)) << error;

  Picture a(want, kWidth, kHeight), b(got, kWidth, kHeight);
  EXPECT_EQ(Differing(a, b, kWidth, kHeight), 0)
      << "pixels differ with the order the meshes were built in";
}

// A renderer keeps the meshes of what it draws, not of every part it ever drew: level
// after level of parts it has not met before leaves it holding about one level's meshes,
// and a part whose mesh it freed draws as it did when it shows again.
TEST_F(RenderScreenshot, MeshesOfPartsGoneAreFreedAndDrawTheSameWhenBuiltAgain) {
  World& w = engine.world();
  constexpr int kCrates = 300;
  auto crates = [&](int round) {
    std::vector<GameObject*> out;
    for (int i = 0; i < kCrates; ++i) {
      float size = 0.3f + (round * kCrates + i) * 1e-4f;  // a mesh of its own
      out.push_back(AddPart(w, "Crate", Primitive::Box, {size, size, size},
                            {-4.5f + (i % 20) * 0.45f, 0.15f, 4 + (i / 20) * 0.6f},
                            {0.3f, 0.7f, 0.3f, 1}));
    }
    return out;
  };
  std::vector<GameObject*> first = crates(0);
  SHOOT_OR_SKIP(before, "render_meshes_first.png");
  const size_t alive = gl::GpuMeshesAlive();
  for (GameObject* c : first) c->SetActive(false);
  for (int round = 1; round <= 4; ++round) {
    std::vector<GameObject*> level = crates(round);
    SHOOT_OR_SKIP(pic, "render_meshes_level.png");
    for (GameObject* c : level) c->SetActive(false);
  }
  EXPECT_LE(gl::GpuMeshesAlive(), alive + kCrates + 16) << "meshes of parts long gone are kept";

  for (GameObject* c : first) c->SetActive(true);
  SHOOT_OR_SKIP(again, "render_meshes_again.png");
  std::string error;
  auto want = FreshShot(&error);
  if (!want) GTEST_SKIP() << "no second offscreen context: " << error;
  EXPECT_EQ(Differing(*again, *want, kWidth, kHeight), 0)
      << "pixels unlike a fresh renderer's once the meshes are built again";
  EXPECT_GT(before->Count({0, 0, kWidth, kHeight},
                          [](Rgb c) { return c.g > c.r + 60 && c.g > c.b + 60; }), 200);
}

}  // namespace
