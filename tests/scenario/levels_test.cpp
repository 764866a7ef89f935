// Every level of the build, played by the bot through the pointer: aiming at success
// it wins (the next scene loads), aiming at fail it loses (the same scene again), and
// the scene data checks clean.
#include "app/bot.h"
#include "app/runner.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

struct Outcome {
  std::string status;  // "Complete" or "Fail"
  int nextScene = -1;  // the scene loaded after the level ends
};

int SceneCount() {
  app::RunOptions o;
  o.assets = AR_ASSETS_DIR;
  o.memoryPrefs = true;
  return app::MakeGameEngine(o)->scenes().SceneCount();
}

Outcome Play(int scene, const std::string& aim) {
  app::RunOptions o;
  o.assets = AR_ASSETS_DIR;
  o.memoryPrefs = true;
  auto e = app::MakeGameEngine(o);
  e->prefs().SetInt("check", 1);
  e->prefs().SetInt("sceneIndex", scene);
  Outcome out;
  e->trace().keepEvents = false;
  app::Bot bot(*e, aim, 1);
  auto botSink = e->trace().sink;
  e->trace().sink = [&](const engine::TraceEvent& ev) {
    botSink(ev);
    auto* a = ev.As<engine::AnalyticsEvent>();
    if (a && out.status.empty() && a->status != "Start") out.status = a->status;
    auto* load = ev.As<engine::SceneLoadEvent>();
    if (load && !out.status.empty()) out.nextScene = load->index;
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
  if (scene >= SceneCount()) GTEST_SKIP() << "the build has no scene " << scene;
  int n = SceneCount();
  Outcome win = Play(scene, "success");
  EXPECT_EQ(win.status, "Complete");
  EXPECT_EQ(win.nextScene, scene + 1 == n ? 6 : scene + 1);
  Outcome loss = Play(scene, "fail");
  EXPECT_EQ(loss.status, "Fail");
  EXPECT_EQ(loss.nextScene, scene);
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, ::testing::Range(1, 13));

TEST(EveryLevel, TheBuildChecksClean) {
  app::RunOptions o;
  o.assets = AR_ASSETS_DIR;
  o.quiet = true;
  EXPECT_EQ(app::CheckScenes(o), 0);
}

}  // namespace
