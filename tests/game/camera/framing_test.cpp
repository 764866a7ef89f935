// What the player sees of the character and its stack: on every screen shape from 9:21
// to landscape, at every height band of the camera, with the character at either edge
// of the track, the character's bounds and the top piece's bounds project inside the
// picture and below the interface at the top of the screen. Every level of the build is
// checked with the tallest stacks its own luggage can make.
#include "support/game_at_scene.h"
#include "game/camera/main_camera.h"
#include "game/luggage/luggage.h"
#include "game/luggage/stack.h"
#include "platform/physics/physics.h"
#include "platform/render/draw_list.h"
#include "platform/ui/ui_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Screen {
  const char* name;
  int width, height;
};
constexpr Screen kScreens[] = {{"9:21", 1080, 2520},  {"19.5:9", 780, 1688},
                               {"9:16", 1080, 1920},  {"3:4", 1536, 2048},
                               {"16:9", 1920, 1080},  {"4:3", 2048, 1536}};
constexpr float kTrackEdge = 3.5f;  // the farthest the character steers from the centre
constexpr float kMargin = 0.01f;    // of the picture's size, kept clear at each border

// A box in world space as its eight corners.
std::vector<engine::Vec3> Corners(engine::Vec3 lo, engine::Vec3 hi) {
  std::vector<engine::Vec3> out;
  for (int i = 0; i < 8; ++i)
    out.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
  return out;
}

// The screen rectangle (pixels, origin bottom left) of a box; false if any corner is
// behind the camera.
bool Project(const engine::FrameView& view, int w, int h, const std::vector<engine::Vec3>& box,
             engine::Vec4* rect) {
  engine::Vec2 lo(1e9f), hi(-1e9f);
  for (engine::Vec3 p : box) {
    engine::Vec4 c = view.projection * view.view * engine::Vec4(p, 1);
    if (c.w <= 0) return false;
    engine::Vec2 px((c.x / c.w + 1) * 0.5f * w, (c.y / c.w + 1) * 0.5f * h);
    lo = glm::min(lo, px);
    hi = glm::max(hi, px);
  }
  *rect = {lo.x, lo.y, hi.x, hi.y};
  return true;
}

class Level {
 public:
  explicit Level(int scene) {
    engine_ = testsupport::GameAtScene(scene);
    for (int i = 0; i < 10 && !world().FindByName("Stack"); ++i) engine_->Step(1.0f / 60);
  }
  engine::World& world() { return engine_->world(); }
  int SceneCount() { return engine_->scenes().SceneCount(); }

  // The step heights of the level's luggage, tallest first.
  std::vector<float> PieceHeights() {
    std::vector<float> out;
    for (engine::GameObject* o : world().Objects())
      if (o->GetComponent<game::Luggage>())
        if (auto* box = o->GetComponent<engine::BoxCollider>()) out.push_back(box->size.y);
    std::sort(out.rbegin(), out.rend());
    return out;
  }

 private:
  std::unique_ptr<engine::Engine> engine_;
};

// The lowest edge of the interface shown while playing (the hint hidden, the banners
// still off screen), in pixels from the bottom.
float InterfaceBottom(engine::World& world, int w, int h) {
  float bottom = static_cast<float>(h);
  for (const engine::UiElement& e : engine::LayoutUi(world, w, h)) {
    bool onScreen = e.rect.y < h && e.rect.y + e.rect.w > 0 && e.rect.x < w &&
                    e.rect.x + e.rect.z > 0;
    if (onScreen && e.rect.y > h / 2) bottom = std::min(bottom, e.rect.y);
  }
  return bottom;
}

TEST(Framing, TheCharacterAndItsStackStayInThePictureAndBelowTheInterface) {
  Level first(1);
  const int scenes = first.SceneCount();
  ASSERT_GT(scenes, 1);
  for (int scene = 1; scene < scenes; ++scene) {
    SCOPED_TRACE("scene " + std::to_string(scene));
    Level level(scene);
    engine::World& world = level.world();
    engine::GameObject* player = world.FindWithTag("Player");
    engine::GameObject* cameraObject = world.FindByName("Main Camera");
    ASSERT_TRUE(player && cameraObject);
    auto* camera = cameraObject->GetComponent<game::MainCamera>();
    auto* stack = world.FindByName("Stack")->GetComponent<game::Stack>();
    auto* body = player->GetComponent<engine::Collider>();
    ASSERT_TRUE(camera && stack && body);
    world.FindByName("SlideToMove")->SetActive(false);

    // The camera picks its band before a piece joins, so each band carries one piece
    // more than its range: 13 pieces at the lowest, 18 at the middle, all at the top.
    std::vector<float> heights = level.PieceHeights();
    ASSERT_FALSE(heights.empty());
    struct Band {
      float cameraY;
      size_t pieces;
    };
    const Band bands[] = {{camera->posY0, 13}, {camera->posY1, 18},
                          {camera->posY2, heights.size()}};
    for (const Band& band : bands) {
      size_t n = std::min(band.pieces, heights.size());
      float pile = 0;
      for (size_t i = 0; i < n; ++i) pile += heights[i];
      for (float x : {-kTrackEdge, kTrackEdge}) {
        engine::Vec3 feet = player->transform()->Position();
        feet.x = x;
        player->transform()->SetPosition(feet);
        engine::Vec3 eye = cameraObject->transform()->Position();
        cameraObject->transform()->SetPosition({eye.x, band.cameraY, feet.z - 12});
        engine::Bounds b = body->WorldBounds();
        float top = feet.y + stack->FloorHeight() + pile;
        // The widest piece, its top at the pile's top.
        auto character = Corners(b.Min(), b.Max());
        auto piece = Corners({x - 0.55f, top - heights[n - 1], feet.z - 0.375f},
                             {x + 0.55f, top, feet.z + 0.375f});
        for (const Screen& s : kScreens) {
          SCOPED_TRACE(std::string(s.name) + " band y " + std::to_string(band.cameraY) +
                       " pieces " + std::to_string(n) + " x " + std::to_string(x));
          engine::FrameView view;
          engine::CollectFrame(world, s.width, s.height, &view);
          const float mx = kMargin * s.width, my = kMargin * s.height;
          const float hud = InterfaceBottom(world, s.width, s.height);
          for (const auto* box : {&character, &piece}) {
            engine::Vec4 r;
            ASSERT_TRUE(Project(view, s.width, s.height, *box, &r));
            EXPECT_GE(r.x, mx);
            EXPECT_LE(r.z, s.width - mx);
            EXPECT_GE(r.y, my);
            EXPECT_LE(r.w, hud - my);
          }
        }
      }
    }
  }
}

}  // namespace
