// The character's animation switches and the outcomes they end in, played in the
// small test level started from the real launch scene.
#include "game/player/player_states.h"

#include "game/level/level_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

enum class Ends { No, Won, Lost };

struct StateCase {
  const char* trigger;
  void (game::Player_States::*op)();
  std::vector<engine::HapticsEvent> vibration;  // at the call
  Ends ends;
};

float BannerY(leveltest::LevelRun& run, const char* name) {
  auto* banner = run.Find("Canvas")->transform()->Find(name)->gameObject();
  return banner->GetComponent<engine::RectTransform>()->anchoredPosition.y;
}

TEST(PlayerStates, EachOperationFiresItsTriggerAndTheOutcomesEndTheLevel) {
  using S = game::Player_States;
  const std::vector<engine::HapticsEvent> none, v200{{.ms = 200}}, v50{{.ms = 50}};
  const StateCase cases[] = {
      {"Empty", &S::RunEmpty, none, Ends::No},    {"Keep", &S::Refresh, none, Ends::No},
      {"ThrowOff", &S::ThrowOff, none, Ends::No}, {"RunUp", &S::RunUp, none, Ends::No},
      {"Jump", &S::Jump, none, Ends::No},         {"Attacked", &S::Attacked, none, Ends::No},
      {"Fall", &S::Fall, v200, Ends::No},         {"Cheer", &S::Cheer, v200, Ends::Won},
      {"Dissapoint", &S::Dissapoint, v200, Ends::Lost},
      {"Stop", &S::Stop, v200, Ends::Lost},       {"Dead", &S::Dead, v50, Ends::Lost},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.trigger);
    leveltest::LevelRun run({{"check", 1}, {"level", 3}, {"sceneIndex", 3}});
    run.Launch();
    run.trace().Clear();
    auto* states = run.Get<S>("Player");
    (states->*c.op)();

    EXPECT_EQ(run.Triggers(), std::vector<std::string>{c.trigger});
    EXPECT_EQ(run.Payloads<engine::HapticsEvent>(), c.vibration);
    std::vector<engine::AnalyticsEvent> analytics;
    if (c.ends == Ends::Won) analytics = {{"Complete", "Level 4", 0}, {"Start", "Level 4", 0}};
    if (c.ends == Ends::Lost) analytics = {{"Fail", "Level 3", 0}, {"Start", "Level 3", 0}};
    EXPECT_EQ(run.Progression(), analytics);

    run.StepSeconds(1.2);
    // The banner of the outcome has slid in; the other one has not moved.
    EXPECT_EQ(BannerY(run, "Win") < 30, c.ends == Ends::Won);
    EXPECT_EQ(BannerY(run, "Loose") > -30, c.ends == Ends::Lost);
    // Only a win throws the camera's confetti, one effect a frame from 0.5 s.
    EXPECT_EQ(run.Count(engine::ParticleEvent{"play"}), c.ends == Ends::Won ? 6 : 0);
    EXPECT_EQ(run.Count(engine::HapticsEvent{.ms = 20}), c.ends == Ends::Won ? 6 : 0);

    run.StepSeconds(1.2);
    std::vector<int> loads;
    for (auto& load : run.Payloads<engine::SceneLoadEvent>()) loads.push_back(load.index);
    std::vector<int> expected;
    if (c.ends == Ends::Won) expected = {4};
    if (c.ends == Ends::Lost) expected = {3};
    EXPECT_EQ(loads, expected);
  }
}

TEST(PlayerStates, SetUpInitialisesHaptics) {
  leveltest::LevelRun run;
  run.Launch();
  // Once for the camera's confetti, once for the character's states.
  EXPECT_EQ(run.Count(engine::HapticsEvent{.op = "init"}), 2);
}

}  // namespace
