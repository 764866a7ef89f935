// The bot's trace on every level, won and lost, is the same byte for byte whether the
// physics remembers what changed between steps (still colliders re-read only when
// written, bodies' parts only when the hierarchy changes, the ray index kept up to
// date piece by piece) or re-reads everything every step. A change the world fails
// to notice shows up here as a different trace. Comparing two runs of the same build
// keeps the test true when the levels are regenerated.
#include "app/bot.h"
#include "app/runner.h"
#include "platform/physics/physics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The run scripts/traces.sh records: fixed seed, one level, at most 120 seconds.
std::vector<std::string> Trace(int scene, const std::string& aim, bool rereadAll) {
  app::RunOptions o;
  o.assets = AR_ASSETS_DIR;
  o.memoryPrefs = true;
  o.seed = 7;
  auto e = app::MakeGameEngine(o);
  e->physics().rereadAll = rereadAll;
  std::vector<std::string> lines;
  e->trace().sink = [&](const engine::TraceEvent& ev) { lines.push_back(engine::Trace::ToJson(ev)); };
  e->trace().keepEvents = false;
  e->prefs().SetInt("check", 1);
  e->prefs().SetInt("sceneIndex", scene);
  app::Bot bot(*e, aim, o.seed);
  const float frame = 1.0f / 60;
  for (int f = 0; f < 120 * 60 && bot.FinishedLevels() < 1; ++f) {
    bot.BeforeFrame();
    e->Step(frame);
  }
  return lines;
}

TEST(TraceIdentity, EveryLevelPlaysTheSameWithAndWithoutThePhysicsMemory) {
  app::RunOptions o;
  o.assets = AR_ASSETS_DIR;
  o.memoryPrefs = true;
  const int scenes = app::MakeGameEngine(o)->scenes().SceneCount();
  ASSERT_GT(scenes, 1);
  for (int scene = 1; scene < scenes; ++scene) {
    for (const char* aim : {"success", "fail"}) {
      std::vector<std::string> fast = Trace(scene, aim, false);
      std::vector<std::string> full = Trace(scene, aim, true);
      ASSERT_GT(fast.size(), 10u) << "scene " << scene << " " << aim;
      size_t n = std::min(fast.size(), full.size()), at = 0;
      while (at < n && fast[at] == full[at]) ++at;
      EXPECT_EQ(fast.size(), full.size()) << "scene " << scene << " " << aim;
      if (at < n)
        ADD_FAILURE() << "scene " << scene << " " << aim << ": first difference at line "
                      << at + 1 << "\n  remembering: " << fast[at] << "\n  re-reading:  "
                      << full[at];
    }
  }
}

}  // namespace
