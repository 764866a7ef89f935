// The animation controller: triggers, transitions, one-shot states, cross-fades and
// the graphs of the character and the dog, stepped at 1/60 s.
#include "platform/animation/animation.h"
#include "platform/data/data.h"
#include "platform/loop/loop.h"
#include "platform/services/services.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

std::shared_ptr<AnimationGraph> SmallGraph() {
  auto g = std::make_shared<AnimationGraph>();
  g->initial = "Idle";
  g->states["Idle"] = {"idle", true, 1, ""};
  g->states["Run"] = {"run", true, 1, ""};
  g->states["Hit"] = {"attacked", false, 1, "Run"};
  g->states["Win"] = {"cheer", true, 1, ""};
  g->transitions = {{"Idle", "Go", "Run"}, {"Run", "Hit", "Hit"}, {"*", "Go", "Win"},
                    {"*", "Cheer", "Win"}};
  return g;
}

class AnimatorTest : public ::testing::Test {
 protected:
  AnimatorTest() {
    EngineOptions o;
    o.assets = AR_ASSETS_DIR;
    engine = std::make_unique<Engine>(o);
    object = engine->world().CreateObject("Runner");
    animator = object->AddComponent<Animator>();
  }
  void Advance(float seconds) {
    for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5f); i < n; ++i)
      animator->Advance(kFrame);
  }
  std::vector<std::string> Traced() const {
    std::vector<std::string> out;
    for (const TraceEvent& e : engine->trace().Of<AnimationEvent>()) {
      EXPECT_EQ(e.object, "Runner");
      out.push_back(e.As<AnimationEvent>()->trigger);
    }
    return out;
  }

  std::unique_ptr<Engine> engine;
  GameObject* object = nullptr;
  Animator* animator = nullptr;
};

TEST_F(AnimatorTest, TriggersTakeTheFirstMatchingTransitionAndAreAllTraced) {
  animator->data = SmallGraph();
  EXPECT_EQ(animator->State(), "Idle");
  animator->SetTrigger("Go");  // the Idle transition comes before the "*" one
  EXPECT_EQ(animator->State(), "Run");
  animator->SetTrigger("Nope");  // unknown: traced, nothing moves
  EXPECT_EQ(animator->State(), "Run");
  animator->SetTrigger("Go");  // now only "*" matches
  EXPECT_EQ(animator->State(), "Win");
  animator->SetTrigger("Hit");  // no transition from Win: dropped, not kept for later
  animator->SetTrigger("Cheer");
  EXPECT_EQ(animator->State(), "Win");
  EXPECT_EQ(Traced(), (std::vector<std::string>{"Go", "Nope", "Go", "Hit", "Cheer"}));
}

TEST_F(AnimatorTest, WithoutGraphDataTriggersAreOnlyTraced) {
  animator->SetTrigger("Empty");
  animator->Advance(kFrame);
  EXPECT_EQ(animator->State(), "");
  EXPECT_EQ(animator->Pose("legL").rotation, Vec3(0));
  EXPECT_EQ(Traced(), std::vector<std::string>{"Empty"});
}

TEST_F(AnimatorTest, OneShotStateMovesOnWhenItsClipEndsAndTimeRestarts) {
  animator->data = SmallGraph();
  animator->SetTrigger("Go");
  Advance(1);
  EXPECT_NEAR(animator->StateTime(), 1, 1e-3f);
  animator->SetTrigger("Hit");
  EXPECT_EQ(animator->StateTime(), 0);
  Advance(ClipLength("attacked") - 0.1f);
  EXPECT_EQ(animator->State(), "Hit");
  Advance(0.15f);
  EXPECT_EQ(animator->State(), "Run");
}

TEST_F(AnimatorTest, ChangingStateFadesFromTheOldPoseToTheNew) {
  animator->data = SmallGraph();
  animator->SetTrigger("Go");
  Advance(0.1f);
  BonePose running = animator->Pose("armL");
  animator->SetTrigger("Cheer");
  EXPECT_NEAR(animator->Pose("armL").rotation.x, running.rotation.x, 1e-3f);
  animator->Advance(kFrame);
  float mid = animator->Pose("armL").rotation.x;
  float target = EvaluateClip("cheer", "armL", kFrame).rotation.x;
  EXPECT_LT(std::min(running.rotation.x, target), mid);
  EXPECT_GT(std::max(running.rotation.x, target), mid);
  Advance(0.5f);
  EXPECT_NEAR(animator->Pose("armL").rotation.x, EvaluateClip("cheer", "armL", animator->StateTime()).rotation.x, 1e-3f);
}

TEST(AnimationClips, LoopingClipsRepeatAndLegsAlternate) {
  for (const char* clip : {"run", "carry", "runup", "climb", "cheer", "fall", "dog_run"}) {
    SCOPED_TRACE(clip);
    float len = ClipLength(clip);
    for (const char* bone : {"legL", "armR", "root", "legFL", "tail"}) {
      BonePose a = EvaluateClip(clip, bone, 0.13f), b = EvaluateClip(clip, bone, 0.13f + len);
      EXPECT_NEAR(a.rotation.x, b.rotation.x, 1e-2f) << bone;
      EXPECT_NEAR(a.offset.y, b.offset.y, 1e-4f) << bone;
    }
  }
  float quarter = ClipLength("run") / 4;
  EXPECT_LT(EvaluateClip("run", "legL", quarter).rotation.x, -20);  // left leg forward
  EXPECT_GT(EvaluateClip("run", "legR", quarter).rotation.x, 20);   // right leg back
  EXPECT_LT(EvaluateClip("carry", "armL", 0).rotation.x, -150);      // arms up under the stack
  EXPECT_EQ(EvaluateClip("no such clip", "legL", 1).rotation, Vec3(0));
  EXPECT_EQ(EvaluateClip("run", "wing", 1).rotation, Vec3(0));
}

struct Walk {
  const char* graph;
  std::vector<std::pair<std::string, std::string>> steps;  // trigger, state after it
};

TEST_F(AnimatorTest, CharacterAndDogGraphsFollowTheRun) {
  const Walk walks[] = {
      {"character", {{"Empty", "Run"}, {"Keep", "Carry"}, {"Keep", "Carry"}, {"Attacked", "Attacked"},
                     {"Keep", "Attacked"}, {"ThrowOff", "Throw"}, {"Keep", "Throw"},
                     {"RunUp", "RunUp"}, {"Jump", "Jump"}, {"Cheer", "Cheer"}}},
      {"character", {{"Empty", "Run"}, {"Keep", "Carry"}, {"Stop", "Stop"}, {"Attacked", "Stop"}}},
      {"character", {{"Empty", "Run"}, {"Keep", "Carry"}, {"ThrowOff", "Throw"},
                     {"Dissapoint", "Disappointed"}}},
      {"character", {{"Keep", "Carry"}, {"ThrowOff", "Throw"}, {"RunUp", "RunUp"}, {"Jump", "Jump"},
                     {"Fall", "Fall"}, {"Dead", "Dead"}}},
      {"dog", {{"Attack", "Attack"}, {"Stay", "Stay"}, {"Attack", "Stay"}}},
      {"dog", {{"Stay", "Stay"}, {"Pace", "Pace"}}},
  };
  for (const Walk& w : walks) {
    auto graph = engine->scenes().Loader().Graph(w.graph);
    for (const auto& [name, state] : graph->states)
      EXPECT_NE(ClipLength(state.clip), 1.0f) << w.graph << " state " << name << ": no clip " << state.clip;
    Animator* a = object->AddComponent<Animator>();
    a->data = graph;
    EXPECT_EQ(a->State(), w.graph == std::string("dog") ? "Pace" : "Idle");
    for (const auto& [trigger, state] : w.steps) {
      a->SetTrigger(trigger);
      EXPECT_EQ(a->State(), state) << w.graph << " after " << trigger;
      a->Advance(kFrame);
    }
  }
}

TEST_F(AnimatorTest, AttackedCharacterGoesBackToCarrying) {
  animator->data = engine->scenes().Loader().Graph("character");
  animator->SetTrigger("Keep");
  animator->SetTrigger("Attacked");
  ASSERT_FALSE(animator->data->states.at("Attacked").next.empty())
      << "the graph loader must read a state's \"next\"";
  Advance(ClipLength("attacked") + 0.05f);
  EXPECT_EQ(animator->State(), "Carry");
}

}  // namespace
