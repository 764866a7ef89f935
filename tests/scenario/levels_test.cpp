// Every level of the build, played by the bot through the pointer: aiming at success
// it wins (the next scene loads, after the last one scene 6), aiming at fail it loses
// (the same scene again), each time 2.3 s after the outcome is recorded; and the
// scene data checks clean. One CTest test per level, so that ctest -j plays them side
// by side.
#include "app/bot.h"
#include "support/game_at_scene.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

struct Outcome {
  std::string status;  // "Complete" or "Fail"
  int nextScene = -1;  // the scene loaded after the level ends
  double change = -1;  // seconds from the outcome to that load
};

// The build's scene count, read from its list (the tests are made before any engine).
int SceneCount() {
  static const int count = [] {
    std::ifstream f(std::string(AR_ASSETS_DIR) + "/build.json");
    return static_cast<int>(engine::Json::parse(f).at("scenes").size());
  }();
  return count;
}

Outcome Play(int scene, const std::string& aim) {
  auto e = testsupport::GameAtScene(scene);
  Outcome out;
  double outcomeAt = 0;
  e->trace().keepEvents = false;
  app::Bot bot(*e, aim, 1);
  auto botSink = e->trace().sink;
  e->trace().sink = [&](const engine::TraceEvent& ev) {
    botSink(ev);
    if (auto* a = ev.As<engine::AnalyticsEvent>(); a && out.status.empty() && a->status != "Start") {
      out.status = a->status;
      outcomeAt = ev.time;
    }
    if (auto* load = ev.As<engine::SceneLoadEvent>(); load && !out.status.empty()) {
      out.nextScene = load->index;
      out.change = ev.time - outcomeAt;
    }
  };
  for (int f = 0; f < 60 * 150 && out.nextScene < 0; ++f) {
    bot.BeforeFrame();
    e->Step(1.0f / 60);
  }
  return out;
}

class EveryLevel : public ::testing::TestWithParam<int> {};

TEST_P(EveryLevel, TheBotWinsWhenItAimsAtSuccessAndLosesWhenItAimsAtFail) {
  int scene = GetParam();
  int n = SceneCount();
  Outcome win = Play(scene, "success");
  EXPECT_EQ(win.status, "Complete");
  EXPECT_EQ(win.nextScene, scene + 1 == n ? 6 : scene + 1);
  EXPECT_NEAR(win.change, 2.3, 0.02);
  Outcome loss = Play(scene, "fail");
  EXPECT_EQ(loss.status, "Fail");
  EXPECT_EQ(loss.nextScene, scene);
  EXPECT_NEAR(loss.change, 2.3, 0.02);
}

// The campaign has at least 60 levels after the launch scene.
TEST(EveryLevel, TheCampaignHasSixtyLevelsOrMore) { EXPECT_GE(SceneCount() - 1, 60); }

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, ::testing::Range(1, SceneCount()));

TEST(EveryLevel, TheBuildChecksClean) {
  app::RunOptions o;
  o.assets = AR_ASSETS_DIR;
  o.quiet = true;
  EXPECT_EQ(app::CheckScenes(o), 0);
}

}  // namespace
