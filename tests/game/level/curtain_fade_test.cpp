// Curtain fades, stepped frame by frame.
#include "game/level/curtain_fade.h"

#include "support/fixture.h"

#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives one curtain through a stepped game and judges it by the alpha of its image. The fixture
// loads a single object, steps once and keeps pointers to its fade and its image; tests call the
// first and read the second. The four colour channels start at different values, so a write to the
// wrong one shows.
constexpr const char* kCurtainScene = R"({"objects": [{"name": "Curtain", "components": [
    {"type": "RectTransform"}, {"type": "Image", "color": [0.2, 0.3, 0.4, 0.5]},
    {"type": "Curtain_Fade"}]}]})";

struct CurtainTest : ::testing::Test {
  CurtainTest() {
    f.Load(kCurtainScene);
    f.Step();
    curtain = f.Get<game::Curtain_Fade>("Curtain");
    image = f.Get<engine::Image>("Curtain");
  }
  // Alpha after each of `frames` frames.
  std::vector<float> Run(int frames) {
    // Entry i is the alpha after i + 1 frames, so alpha[17] belongs to the 18th frame.
    std::vector<float> out;
    for (int i = 0; i < frames; ++i) {
      f.Step();
      out.push_back(image->color.a);
    }
    return out;
  }
  testsupport::GameFixture f;
  game::Curtain_Fade* curtain = nullptr;
  engine::Image* image = nullptr;
};

TEST_F(CurtainTest, FadesRunFromTheirOwnStartAndEndExactlyOnTheirEnd) {
  struct Case {
    const char* name;
    bool out;
    // Set just before the call, which must overwrite it with `start`: a fade-out from opaque drops
    // from 1 to 0 at once, then climbs.
    float before;
    float start, end;
  };
  const Case cases[] = {{"fade-out from clear", true, 0.0f, 0.0f, 1.0f},
                        {"fade-out from opaque", true, 1.0f, 0.0f, 1.0f},
                        {"fade-in from opaque", false, 1.0f, 1.0f, 0.0f},
                        {"fade-in from clear", false, 0.0f, 1.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    image->color.a = c.before;
    if (c.out)
      curtain->FadeOut(0.3f);
    else
      curtain->FadeIn(0.3f);
    EXPECT_EQ(image->color.a, c.start);  // the first write happens inside the call
    // Six frames more than the fade needs, so it is over before the next case reuses the curtain.
    std::vector<float> alpha = Run(24);
    // 0.3 s is 18 frames: the end value is written exactly, and it stays.
    EXPECT_EQ(alpha[17], c.end);
    EXPECT_EQ(alpha.back(), c.end);
    // Nine frames are 0.15 s, half the fade: a jump straight to the end fails here.
    EXPECT_NE(alpha[8], c.start);
    EXPECT_NE(alpha[8], c.end);
    for (size_t i = 1; i < alpha.size(); ++i)
      EXPECT_TRUE(c.out ? alpha[i] >= alpha[i - 1] : alpha[i] <= alpha[i - 1]) << i;
    // Only the alpha changes.
    EXPECT_EQ(image->color.r, 0.2f);
    EXPECT_EQ(image->color.g, 0.3f);
    EXPECT_EQ(image->color.b, 0.4f);
  }
}

TEST_F(CurtainTest, FadeOutDuringFadeInJumpsToClearAndTurnsOpaque) {
  curtain->FadeIn(0.3f);
  Run(6);
  ASSERT_GT(image->color.a, 0.5f);
  curtain->FadeOut(0.3f);
  EXPECT_EQ(image->color.a, 0.0f);
  std::vector<float> alpha = Run(24);
  // A fade-in still writing beside the new fade would pull the alpha down again.
  for (size_t i = 1; i < alpha.size(); ++i) EXPECT_GE(alpha[i], alpha[i - 1]) << i;
  EXPECT_EQ(alpha.back(), 1.0f);
}

TEST_F(CurtainTest, MakeOpaqueAndTransparentAreImmediate) {
  curtain->MakeOpaque();
  EXPECT_EQ(image->color.a, 1.0f);
  curtain->MakeTransparent();
  EXPECT_EQ(image->color.a, 0.0f);
  EXPECT_EQ(image->color.r, 0.2f);
}

}  // namespace
