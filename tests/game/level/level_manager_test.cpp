// Launch, progress and level changes, read from the trace of a stepped game.
#include "game/level/level_manager.h"

#include "game/level/level_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using leveltest::LevelRun;
using Prefs = std::map<std::string, int>;

struct LaunchCase {
  const char* name;
  Prefs before;
  int scene;           // the level scene loaded at launch
  engine::AnalyticsEvent start;
  Prefs after;
};

TEST(LevelManagerLaunch, ReadsOrWipesProgressAndLoadsTheSceneToPlay) {
  const LaunchCase cases[] = {
      {"first run", {}, 1, {"Start", "Level 1", 0}, {{"check", 1}}},
      {"no marker: everything goes", {{"level", 9}, {"sceneIndex", 4}, {"volume", 3}},
       1, {"Start", "Level 1", 0}, {{"check", 1}}},
      {"negative marker", {{"check", -2}, {"level", 5}}, 1, {"Start", "Level 1", 0}, {{"check", 1}}},
      {"resume", {{"check", 1}, {"level", 4}, {"sceneIndex", 3}, {"volume", 3}}, 3,
       {"Start", "Level 4", 0}, {{"check", 1}, {"level", 4}, {"sceneIndex", 3}, {"volume", 3}}},
      {"marker only", {{"check", 2}}, 1, {"Start", "Level 1", 0}, {{"check", 2}}},
      {"stored index N wraps to 6", {{"check", 1}, {"level", 12}, {"sceneIndex", 8}}, 6,
       {"Start", "Level 12", 0}, {{"check", 1}, {"level", 12}, {"sceneIndex", 6}}},
      {"index beyond the build goes on from 6", {{"check", 1}, {"sceneIndex", 11}}, 6,
       {"Start", "Level 1", 0}, {{"check", 1}, {"sceneIndex", 6}}},
      {"index of the launch scene starts over", {{"check", 1}, {"sceneIndex", 0}}, 1,
       {"Start", "Level 1", 0}, {{"check", 1}, {"sceneIndex", 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LevelRun run(c.before);
    run.Launch();
    EXPECT_EQ(run.ActiveScene(), c.scene);
    EXPECT_EQ(run.Progression(), std::vector<engine::AnalyticsEvent>{c.start});
    EXPECT_EQ(run.engine().prefs().Values(), c.after);
    EXPECT_EQ(run.engine().TargetFrameRate(), 60);
    // The manager and the curtain outlive the load; the curtain is clear, no fade.
    ASSERT_NE(run.Find("Manager"), nullptr);
    ASSERT_NE(run.Find("Curtain"), nullptr);
    EXPECT_EQ(run.Curtain(), 0.0f);
    run.StepSeconds(1);
    EXPECT_EQ(run.Curtain(), 0.0f);
    EXPECT_EQ(run.SceneEvents(), 4u);  // launch and one level, nothing more
  }
}

TEST(LevelManagerLaunch, WrapIsStoredBeforeTheLoadIsRequested) {
  LevelRun run({{"check", 1}, {"sceneIndex", 8}});
  run.Launch();
  const auto& events = run.trace().Events();
  int set = -1, request = -1;
  for (int i = 0; i < static_cast<int>(events.size()); ++i) {
    if (events[i].As<engine::PrefsEvent>() &&
        *events[i].As<engine::PrefsEvent>() == engine::PrefsEvent{.key = "sceneIndex", .value = 6})
      set = i;
    if (events[i].As<engine::SceneRequestEvent>() &&
        events[i].As<engine::SceneRequestEvent>()->index == 6)
      request = i;
  }
  ASSERT_GE(set, 0);
  EXPECT_LT(set, request);
}

// A level change seen through the trace: when the target scene is requested and put
// in place, and the curtain over that time.
struct Change {
  double requestAt = -1;
  double loadedAt = -1;
  int loaded = -1;
  std::vector<std::pair<double, float>> curtain;  // (time, alpha) as each frame draws it
};

Change Follow(LevelRun& run, double seconds) {
  Change c;
  const size_t before = run.trace().Events().size();
  // Routines of the frame have run and nothing else writes before the frame is drawn.
  run.engine().onStage = [&](const char* stage) {
    if (std::string(stage) == "routines") c.curtain.emplace_back(run.Now(), run.Curtain());
  };
  run.StepSeconds(seconds);
  run.engine().onStage = nullptr;
  const auto& events = run.trace().Events();
  for (size_t i = before; i < events.size(); ++i) {
    if (events[i].Is<engine::SceneRequestEvent>()) c.requestAt = events[i].time;
    if (auto* load = events[i].As<engine::SceneLoadEvent>()) {
      c.loadedAt = events[i].time;
      c.loaded = load->index;
    }
  }
  return c;
}

// The curtain as drawn by the last frame at or before `t`.
float CurtainAt(const Change& c, double t) {
  float alpha = -1;
  for (auto& [time, a] : c.curtain)
    if (time < t + 1e-6) alpha = a;
  return alpha;
}

TEST(LevelManagerChange, WinAdvancesProgressAndLoadsTheNextSceneBehindTheCurtain) {
  LevelRun run;
  run.Launch();
  run.trace().Clear();
  const double t0 = run.Now();
  run.Get<game::Manager_LevelManager>("Manager")->NextLevel();

  EXPECT_EQ(run.Pref("level"), 2);
  EXPECT_EQ(run.Pref("sceneIndex"), 2);
  EXPECT_EQ(run.Progression(),
            (std::vector<engine::AnalyticsEvent>{{"Complete", "Level 2", 0}, {"Start", "Level 2", 0}}));

  Change c = Follow(run, 3);
  EXPECT_EQ(c.loaded, 2);
  EXPECT_NEAR(c.requestAt - t0, 2.3, 1e-3);
  EXPECT_NEAR(c.loadedAt - c.requestAt, 1.0 / 60, 1e-4);  // in place from the next frame
  EXPECT_EQ(CurtainAt(c, t0 + 1.99), 0.0f);
  EXPECT_GT(CurtainAt(c, t0 + 2.15), 0.0f);
  EXPECT_LT(CurtainAt(c, t0 + 2.15), 1.0f);
  EXPECT_EQ(CurtainAt(c, t0 + 2.3), 1.0f);
  EXPECT_GT(CurtainAt(c, t0 + 2.45), 0.0f);
  EXPECT_EQ(CurtainAt(c, t0 + 2.6), 0.0f);
  // Up to opaque, then down to clear, never back.
  float peak = 0;
  for (auto& [t, a] : c.curtain) {
    if (t <= t0 + 2.3 + 1e-6) {
      EXPECT_GE(a, peak) << "at " << t - t0;
      peak = a;
    } else {
      EXPECT_LE(a, peak) << "at " << t - t0;
      peak = a;
    }
  }
  // The same manager and curtain carry on in the new scene.
  EXPECT_EQ(run.Progression().size(), 2u);
  EXPECT_EQ(run.ActiveScene(), 2);
}

TEST(LevelManagerChange, LossReloadsTheSameSceneAndLeavesProgressAlone) {
  LevelRun run({{"check", 1}, {"level", 7}, {"sceneIndex", 4}});
  run.Launch();
  run.trace().Clear();
  const double t0 = run.Now();
  run.Get<game::Manager_LevelManager>("Manager")->RestartLevel();
  EXPECT_EQ(run.Progression(),
            (std::vector<engine::AnalyticsEvent>{{"Fail", "Level 7", 0}, {"Start", "Level 7", 0}}));
  Change c = Follow(run, 3);
  EXPECT_EQ(c.loaded, 4);
  EXPECT_NEAR(c.requestAt - t0, 2.3, 1e-3);
  EXPECT_TRUE(run.Events<engine::PrefsEvent>().empty());
  EXPECT_EQ(run.Pref("level"), 7);
  EXPECT_EQ(run.Pref("sceneIndex"), 4);
}

TEST(LevelManagerChange, WinningTheLastSceneWrapsToSix) {
  LevelRun run({{"check", 1}, {"level", 20}, {"sceneIndex", LevelRun::kSceneCount - 1}});
  run.Launch();
  run.Get<game::Manager_LevelManager>("Manager")->NextLevel();
  EXPECT_EQ(run.Pref("sceneIndex"), 6);
  EXPECT_EQ(run.Pref("level"), 21);
  EXPECT_EQ(Follow(run, 2.5).loaded, 6);
  // And on from 6 in order again.
  run.Get<game::Manager_LevelManager>("Manager")->NextLevel();
  EXPECT_EQ(Follow(run, 2.5).loaded, 7);
}

TEST(LevelManagerChange, ASecondRequestDropsTheFirst) {
  struct Case {
    const char* name;
    double secondAfter;  // seconds between the two NextLevel calls
  };
  for (Case k : {Case{"while waiting", 1.0}, Case{"during the fade-out", 2.15}}) {
    SCOPED_TRACE(k.name);
    LevelRun run;
    run.Launch();
    auto* manager = run.Get<game::Manager_LevelManager>("Manager");
    manager->NextLevel();
    Change first = Follow(run, k.secondAfter);
    EXPECT_EQ(first.requestAt, -1);
    const float curtainAtSecond = run.Curtain();
    run.trace().Clear();
    const double t1 = run.Now();
    manager->NextLevel();
    EXPECT_EQ(run.Pref("level"), 3);
    EXPECT_EQ(run.Pref("sceneIndex"), 3);
    EXPECT_EQ(run.Progression(),
              (std::vector<engine::AnalyticsEvent>{{"Complete", "Level 3", 0}, {"Start", "Level 3", 0}}));

    Change c = Follow(run, 3);
    EXPECT_EQ(c.loaded, 3);
    EXPECT_NEAR(c.requestAt - t1, 2.3, 1e-3);
    EXPECT_EQ(run.SceneEvents(), 2u);  // one request, one load
    if (curtainAtSecond > 0) {
      // The fade that had begun belongs to the curtain: it runs on to opaque and the
      // curtain stays so through the new wait; the new fade-out starts from clear.
      EXPECT_EQ(CurtainAt(c, t1 + 1.0), 1.0f);
      EXPECT_EQ(CurtainAt(c, t1 + 1.99), 1.0f);
      EXPECT_LT(CurtainAt(c, t1 + 2.0 + 1e-3), 0.1f);
    } else {
      EXPECT_EQ(CurtainAt(c, t1 + 1.99), 0.0f);
    }
    EXPECT_EQ(CurtainAt(c, t1 + 2.3), 1.0f);
    EXPECT_EQ(CurtainAt(c, t1 + 2.6), 0.0f);
  }
}

}  // namespace
