// The character's and the dog's clips, and their graphs in assets/animation played
// through a run, stepped at 1/60 s.
#include "platform/animation/animation.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

using namespace engine;
using testsupport::kFrame;

namespace {

// The members are built in the order they stand, and `object` is made in the world of `f`, so `f`
// must stay declared before it.
struct GameClips : ::testing::Test {
  testsupport::GameFixture f;
  const ClipRegistry& clips = ClipRegistry::Get();
  GameObject* object = f.world().CreateObject("Runner");
  // Adds a further Animator to the one Runner at each call; a caller that plays several graphs
  // must use the pointer it got back, as a lookup by type could find an earlier one.
  Animator* Play(const std::string& graph) {
    Animator* a = object->AddComponent<Animator>();
    a->data = f.engine().scenes().Loader().Graph(graph);
    return a;
  }
};

TEST_F(GameClips, LoopingClipsRepeatAndLegsAlternate) {
  for (const char* clip : {"run", "carry", "runup", "climb", "cheer", "fall", "dog_run"}) {
    SCOPED_TRACE(clip);
    float len = clips.Length(clip);
    // The list mixes bones of the two-legged and the four-legged figure, so one loop serves the
    // clips of both.
    for (const char* bone : {"legL", "armR", "root", "legFL", "tail"}) {
      // The same moment one full length later must give the same pose, within a looser tolerance
      // for rotation than for offset.
      BonePose a = clips.Evaluate(clip, bone, 0.13f), b = clips.Evaluate(clip, bone, 0.13f + len);
      EXPECT_NEAR(a.rotation.x, b.rotation.x, 1e-2f) << bone;
      EXPECT_NEAR(a.offset.y, b.offset.y, 1e-4f) << bone;
    }
  }
  // A negative x rotation swings a hanging limb forward, so -20 and 20 put the legs on opposite
  // sides, and -150 lifts an arm nearly overhead.
  float quarter = clips.Length("run") / 4;
  EXPECT_LT(clips.Evaluate("run", "legL", quarter).rotation.x, -20);  // left leg forward
  EXPECT_GT(clips.Evaluate("run", "legR", quarter).rotation.x, 20);   // right leg back
  EXPECT_LT(clips.Evaluate("carry", "armL", 0).rotation.x, -150);     // arms up under the stack
}

TEST_F(GameClips, LimbsHangFromTheirTopAndTheRestTurnAboutTheirLowerEnd) {
  for (const char* bone : {"armL", "armR", "legL", "legR", "legFL", "legFR", "legBL", "legBR"})
    EXPECT_EQ(clips.JointOf(bone), BoneJoint::Top) << bone;
  for (const char* bone : {"body", "head", "tail"})
    EXPECT_EQ(clips.JointOf(bone), BoneJoint::Bottom) << bone;
}

struct Walk {
  const char* graph;
  // A step that names the state already held expects the trigger to leave it there, as "Keep" does
  // during "Attacked".
  std::vector<std::pair<std::string, std::string>> steps;  // trigger, state after it
};

TEST_F(GameClips, CharacterAndDogGraphsFollowTheRun) {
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
    Animator* a = Play(w.graph);
    // Checks every state of the graph, including those that no walk enters.
    for (const auto& [name, state] : a->data->states)
      EXPECT_TRUE(clips.Has(state.clip)) << w.graph << " state " << name << ": no clip " << state.clip;
    // `graph` is a char pointer; the std::string makes this compare the text and not the
    // addresses.
    EXPECT_EQ(a->State(), w.graph == std::string("dog") ? "Pace" : "Idle");
    for (const auto& [trigger, state] : w.steps) {
      a->SetTrigger(trigger);
      // Read before any time passes, so a trigger has to change the state at once; the single
      // frame after it lets the next trigger arrive in a running state.
      EXPECT_EQ(a->State(), state) << w.graph << " after " << trigger;
      a->Advance(kFrame);
    }
  }
}

TEST_F(GameClips, AttackedCharacterGoesBackToCarrying) {
  Animator* a = Play("character");
  a->SetTrigger("Keep");
  a->SetTrigger("Attacked");
  ASSERT_FALSE(a->data->states.at("Attacked").next.empty())
      << "the graph loader must read a state's \"next\"";
  // Runs 0.05 s past the clip's end, about three frames, with no further trigger, so only the
  // state's "next" can lead back to "Carry".
  for (int i = 0, n = static_cast<int>((clips.Length("attacked") + 0.05f) / kFrame); i < n; ++i)
    a->Advance(kFrame);
  EXPECT_EQ(a->State(), "Carry");
}

}  // namespace
