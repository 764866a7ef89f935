// Emblems drawn: a piece of each luggage colour, seen face on, shows its emblem in ink
// that stands out from its paint for every kind of colour vision, and shows plain paint
// when the player turns emblems off (skipped where no EGL display is to be had).
#include "support/colour_vision.h"
#include "support/fixture.h"

#include "platform/render/draw_list.h"
#include "platform/render/egl/offscreen.h"
#include "platform/render/gl/png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace engine;
using testsupport::Rgb;

constexpr int kWidth = 720, kHeight = 360;
const char* const kColours[] = {"Red", "Blue", "Green", "Yellow", "Purple", "Orange"};

std::string Scene() {
  std::string objects = R"({"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -6],
      "components": [{"type": "Camera", "fieldOfView": 30}]},
    {"name": "Sun", "rotation": [30, 20, 0], "components": [{"type": "DirectionalLight"}]})";
  for (int i = 0; i < 6; ++i) {
    objects += R"(, {"name": ")" + std::string(kColours[i]) + R"(", "position": [)" +
               std::to_string(-2.5 + i) + R"(, 0, 0], "components": [{"type": "MeshRenderer",
        "materials": [")" + kColours[i] + R"("], "parts": [{"shape": "box", "size": [0.8, 0.8, 0.2]}]}]})";
  }
  return R"({"objects": [)" + objects + "]}";
}

struct Face {
  Rgb ink, paint;  // the darkest and the brightest tenth of the face's pixels
};

// The middle of each piece's face, by luminance.
std::vector<Face> Faces(World& world, bool emblems) {
  CurrentViewSettings().emblems = emblems;
  std::vector<uint8_t> rgba;
  std::string error;
  bool drawn = RenderToPixels(world, kWidth, kHeight, &rgba, &error);
  CurrentViewSettings().emblems = true;
  if (!drawn) return {};
  gl::WritePng((std::filesystem::temp_directory_path() /
                (emblems ? "emblems_on.png" : "emblems_off.png")).string(),
               kWidth, kHeight, rgba, nullptr);
  FrameView v;
  CollectFrame(world, kWidth, kHeight, &v);
  std::vector<Face> faces;
  for (int i = 0; i < 6; ++i) {
    Vec4 clip = v.projection * v.view * Vec4(-2.5f + i, 0, -0.1f, 1);
    int cx = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * kWidth);
    int cy = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * kHeight);  // rows top first
    std::vector<Rgb> px;
    for (int y = cy - 20; y <= cy + 20; ++y)
      for (int x = cx - 20; x <= cx + 20; ++x) {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
        px.push_back({p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f});
      }
    std::sort(px.begin(), px.end(), [](Rgb a, Rgb b) {
      return testsupport::RelativeLuminance(a) < testsupport::RelativeLuminance(b);
    });
    faces.push_back({px[px.size() / 10], px[px.size() * 9 / 10]});
  }
  return faces;
}

TEST(RenderEmblems, EachColourShowsItsEmblemForEveryColourVisionAndNoneWhenOff) {
  testsupport::GameFixture f;
  f.Load(Scene());
  auto on = Faces(f.world(), true);
  if (on.empty()) GTEST_SKIP() << "no EGL display";
  auto off = Faces(f.world(), false);
  ASSERT_EQ(off.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(kColours[i]);
    EXPECT_LT(testsupport::ContrastRatio(off[i].ink, off[i].paint), 1.2f);
    EXPECT_GE(testsupport::ContrastRatio(on[i].ink, on[i].paint), 2.5f);
    for (auto d : testsupport::kDeficiencies) {
      EXPECT_GE(testsupport::ContrastRatio(testsupport::Simulate(on[i].ink, d),
                                           testsupport::Simulate(on[i].paint, d)),
                2.5f)
          << testsupport::Name(d);
    }
  }
}

}  // namespace
