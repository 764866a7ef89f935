// Whole levels of the small test level, played from the launch scene: the first
// touch, pick-ups by the radar along the track, the finish and the outcome, read
// back from the trace.
#include "finish_level.h"
#include "platform/services/services.h"

#include <gtest/gtest.h>

using finishtest::Json;
using finishtest::Level;
using finishtest::LevelRun;
using finishtest::LevelSetup;

namespace {

uint64_t SeedWithFirstDraw(bool above) {
  for (uint64_t seed = 1;; ++seed) {
    engine::Random r(seed);
    if ((r.Value() > 0.5f) == above) return seed;
  }
}

struct LevelCase {
  const char* name;
  int pieces;  // of a level total of 4: try above 2 pieces, success above 3
  bool drawAbove;
  std::vector<std::string> ending;  // the character's triggers after "ThrowOff"
  std::vector<engine::AnalyticsEvent> outcome;  // analytics after the level's Start
  engine::SceneLoadEvent nextLoad;
};

TEST(FullLevel, PlaysFromTheFirstTouchToTheOutcome) {
  const LevelCase cases[] = {
      {"success", 4, true, {"RunUp", "Jump", "Cheer"},
       {{"Complete", "Level 2", 0}, {"Start", "Level 2", 0}}, {2, "levels/level2.json"}},
      {"try that lands", 3, false, {"RunUp", "Jump", "Cheer"},
       {{"Complete", "Level 2", 0}, {"Start", "Level 2", 0}}, {2, "levels/level2.json"}},
      {"try that falls short", 3, true, {"RunUp", "Jump", "Fall", "Dead"},
       {{"Fail", "Level 1", 0}, {"Start", "Level 1", 0}}, {1, "levels/level1.json"}},
      {"too little", 2, true, {"Dissapoint"}, {{"Fail", "Level 1", 0}, {"Start", "Level 1", 0}},
       {1, "levels/level1.json"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LevelSetup setup{.totalQuantity = 4, .pieces = c.pieces, .onTrack = true};
    LevelRun run(std::vector<Json>{Level(setup), Level(setup)}, SeedWithFirstDraw(c.drawAbove));
    auto& f = run.f;
    f.trace().Clear();
    f.Press(540, 400);
    f.Step();
    f.Release();
    ASSERT_TRUE(f.StepUntil([&] { return f.Count(c.nextLoad) > 0; }, 60 * 20))
        << "no scene load";

    std::vector<std::string> triggers{"Empty"};
    triggers.insert(triggers.end(), c.pieces, "Keep");
    triggers.push_back("ThrowOff");
    triggers.insert(triggers.end(), c.ending.begin(), c.ending.end());
    EXPECT_EQ(f.Triggers("Player"), triggers);

    const bool jumped = c.ending.front() == "RunUp";
    const bool dead = c.ending.back() == "Dead";
    EXPECT_EQ(f.Count(engine::HapticsEvent{.ms = 20}), c.pieces + (jumped ? 1 : 0))
        << "one per pick-up, one for the platform's confetti pair";
    EXPECT_EQ(f.Count(engine::HapticsEvent{.ms = 200}), 1);
    EXPECT_EQ(f.Count(engine::HapticsEvent{.ms = 50}), dead ? 1 : 0);
    EXPECT_EQ(f.Payloads<engine::AnalyticsEvent>(), c.outcome);
    EXPECT_EQ(f.Count(c.nextLoad), 1);
  }
}

}  // namespace
